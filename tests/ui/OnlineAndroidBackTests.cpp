// The shared back-button reader: a press is seen until someone consumes it, only in its own
// frame and its own world; a tap inside one frame is a press.
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/ui/OnlineAndroidBack.h"

namespace {

using game::OnlineAndroidBack;

// Records, during each frame, what it reads and whether it takes the press.
class Reader : public engine::Component {
 public:
  void OnFrame() override {
    saw = OnlineAndroidBack::WasPressedThisFrame();
    if (takes && OnlineAndroidBack::TryConsume()) ++taken;
  }
  bool takes = true;
  bool saw = false;
  int taken = 0;
};

struct BackWorld {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  BackWorld() { engine::Input::Install(app); }
  Reader& AddReader(bool takes) {
    Reader& r = world.GetScene().CreateEntity("Reader").Add<Reader>();
    r.takes = takes;
    return r;
  }
  void Tap() { world.Slot<engine::Input>().Tap(engine::Key::Escape); }
  void Frame() { app.Frame(1.0 / 60.0); }
};

TEST(OnlineAndroidBack, TheFirstReaderThatConsumesTakesThePressAndLaterReadersSeeNone) {
  BackWorld w;
  Reader& looker = w.AddReader(false);
  Reader& first = w.AddReader(true);
  Reader& second = w.AddReader(true);
  w.Frame();
  EXPECT_FALSE(looker.saw);
  w.Tap();
  w.Frame();
  EXPECT_TRUE(looker.saw) << "looking does not consume";
  EXPECT_EQ(first.taken, 1);
  EXPECT_FALSE(second.saw);
  EXPECT_EQ(second.taken, 0);
  w.Frame();
  EXPECT_FALSE(looker.saw) << "the press belongs to its frame only";
  EXPECT_EQ(first.taken + second.taken, 1);
  w.Tap();
  w.Frame();
  EXPECT_EQ(first.taken, 2) << "a new press in a later frame is seen again";
}

TEST(OnlineAndroidBack, EachWorldConsumesItsOwnPress) {
  BackWorld a;
  Reader& readerA = a.AddReader(true);
  BackWorld b;
  Reader& readerB = b.AddReader(true);
  for (BackWorld* w : {&a, &b}) {
    engine::World::Scope scope(w->world);
    w->Tap();
    w->Frame();  // both worlds on the same frame number
  }
  EXPECT_EQ(readerA.taken, 1);
  EXPECT_EQ(readerB.taken, 1);
}

TEST(OnlineAndroidBack, NothingIsPressedOutsideAFrameWithoutInput) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope(world);
  EXPECT_FALSE(OnlineAndroidBack::WasPressedThisFrame());
  EXPECT_FALSE(OnlineAndroidBack::TryConsume());
}

}  // namespace
