// Per-world application state that game code drives: the quitting event and the quit request,
// the audio listener's pause, the emulated safe area, typed preference queries and the
// approximate comparison.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ApplicationEvents.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"

namespace {

class QuitProbe : public engine::Component {
 public:
  // Borrowed from the test, which must set it before quitting is announced; OnAppQuit does not
  // check for null.
  std::vector<std::string>* order = nullptr;
  void OnAppQuit() override { order->push_back("OnAppQuit"); }
};

TEST(ApplicationEvents, QuittingIsRaisedOnceAfterOnAppQuit) {
  engine::World world(engine::WorldOptions{.logEcho = false});
  // While the scope lives, the static Current() accessors resolve to this world.
  engine::World::Scope scope(world);
  engine::Application app(world);
  std::vector<std::string> order;
  world.GetScene().CreateEntity("probe").Add<QuitProbe>().order = &order;
  engine::ApplicationEvents::Current().Quitting.Subscribe([&] { order.push_back("Quitting"); });
  app.Frame(1.0 / 60.0);

  app.NotifyQuit();
  app.NotifyQuit();
  // Announcing the quit twice calls the component hook twice but raises the event once, and the
  // hook comes before the event.
  EXPECT_EQ(order, (std::vector<std::string>{"OnAppQuit", "Quitting", "OnAppQuit"}));
  EXPECT_TRUE(engine::ApplicationEvents::Current().HasQuit());
}

// The exception must not leave NotifyQuit: it becomes one logged error, and the step that saves
// the preferences still runs.
TEST(ApplicationEvents, AThrowingQuittingHandlerStillLetsThePreferencesBeSaved) {
  engine::World world(engine::WorldOptions{.logEcho = false});
  engine::World::Scope scope(world);
  engine::Application app(world);
  int errors = 0;
  world.GetLog().MessageReceived.Subscribe([&](const std::string&, const std::string&, engine::LogType type) {
    if (type == engine::LogType::Error) ++errors;
  });
  engine::ApplicationEvents::Current().Quitting.Subscribe([] { throw std::runtime_error("boom"); });
  // Makes the preferences dirty, so the clean state checked after the quit shows that they were
  // saved.
  world.GetPrefs().SetInt("k", 1);
  app.NotifyQuit();
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(world.GetPrefs().Dirty());
}

TEST(ApplicationEvents, QuitRequestsAndListenerPauseArePerWorld) {
  engine::World a(engine::WorldOptions{.logEcho = false});
  engine::World b(engine::WorldOptions{.logEcho = false});
  {
    // The static calls act on world a only inside this block. Afterwards the state of both worlds
    // is read through their slots, which needs no scope.
    engine::World::Scope scope(a);
    engine::Application::RequestQuit();
    engine::AudioListener::Current().SetPaused(true);
  }
  EXPECT_TRUE(a.Slot<engine::ApplicationEvents>().QuitRequested());
  EXPECT_TRUE(a.Slot<engine::AudioListener::State>().IsPaused());
  EXPECT_FALSE(b.Slot<engine::ApplicationEvents>().QuitRequested());
  EXPECT_FALSE(b.Slot<engine::AudioListener::State>().IsPaused());
}

TEST(ScreenTests, AnEmulatedSafeAreaWinsOverTheReportedOneAndStaysOnScreen) {
  engine::Screen screen;
  screen.SetSize(2400, 1080);
  screen.SetSafeArea({0, 0, 2300, 1080});
  screen.SetEmulatedSafeArea({100, 0, 2300, 1080});
  // 100 + 2300 is exactly the screen width of 2400, so nothing is cut yet.
  EXPECT_EQ(screen.SafeArea(), (engine::ScreenRect{100, 0, 2300, 1080}));
  screen.SetSize(1280, 720);  // the window shrank: the area is cut to it
  // The left edge stays at 100, which leaves 1280 - 100 = 1180 of width, and the height drops to
  // 720.
  EXPECT_EQ(screen.SafeArea(), (engine::ScreenRect{100, 0, 1180, 720}));
  screen.ClearEmulatedSafeArea();
  // The reported area comes back as it was set, still 2300 wide on a 1280 screen: only the
  // emulated one is cut to the window.
  EXPECT_EQ(screen.SafeArea(), (engine::ScreenRect{0, 0, 2300, 1080}));
}

TEST(PrefsTests, KindOfTellsAWrongKindFromAMissingKey) {
  engine::Prefs prefs;
  prefs.SetInt("i", 1);
  prefs.SetFloat("f", 0.5f);
  prefs.SetString("s", "text");
  EXPECT_EQ(prefs.KindOf("i"), engine::PrefKind::Int);
  EXPECT_EQ(prefs.KindOf("f"), engine::PrefKind::Float);
  EXPECT_EQ(prefs.KindOf("s"), engine::PrefKind::String);
  EXPECT_EQ(prefs.KindOf("none"), engine::PrefKind::Missing);
  // The typed getter cannot tell these apart; KindOf can.
  EXPECT_EQ(prefs.GetFloat("s", 7.0f), prefs.GetFloat("none", 7.0f));
}

TEST(MathTests, ApproximatelyAllowsOneMillionthOrATinyFloor) {
  EXPECT_TRUE(engine::Approximately(0.5f, 0.5f + 1e-8f));
  // The tolerance grows with the values: a millionth of 1000 is 0.001, and the difference is about
  // 0.0005. Around 0.5 it is only 0.0000005, so the 0.0001 in the next check is too much.
  EXPECT_TRUE(engine::Approximately(1000.0f, 1000.0005f));
  EXPECT_FALSE(engine::Approximately(0.5f, 0.5001f));
  EXPECT_TRUE(engine::Approximately(0.0f, 0.0f));
  // Next to zero the relative part vanishes, and the floor must be smaller than 1e-30 for this to
  // be refused.
  EXPECT_FALSE(engine::Approximately(0.0f, 1e-30f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Every ordered comparison with NaN is false, so NaN does not even match itself.
  EXPECT_FALSE(engine::Approximately(nan, nan));
}

}  // namespace
