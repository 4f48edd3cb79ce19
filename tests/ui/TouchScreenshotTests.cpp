// The touch layout of "PrototypeArena" rendered offscreen (the platform set to Android): at a
// desktop window, at a 2340 × 1080 phone halved with a notch inset, and in a tall window. Saved
// for review as <build>/screenshots/touch-layout-<W>x<H>.png and checked from the rectangles:
// every control inside the safe area, none overlapping another, their labels drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/platform/RunningPlatform.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/UiRect.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/ui/ProductionUi.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

using testsupport::Inside;
using testsupport::Load;
using testsupport::Overlap;
using testsupport::Picture;
using testsupport::Shot;
using testsupport::ShotName;

// Near-white pixels (the ink of the labels) inside a box.
int BrightIn(const Picture& picture, const engine::UiBox& box) {
  // The box is clipped to the picture first, so a label partly outside the window is counted for
  // its visible part, and a box wholly outside, or an empty one, gives 0.
  int count = 0;
  const int x0 = std::max(0, int(box.x)), x1 = std::min(picture.width, int(box.x + box.width));
  const int y0 = std::max(0, int(box.y)), y1 = std::min(picture.height, int(box.y + box.height));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = picture.At(x, y);
      // All three channels must pass, so saturated colours do not count as ink: (255, 200, 60)
      // fails on blue. The bool adds 0 or 1.
      count += (p[0] > 190 && p[1] > 190 && p[2] > 190);
    }
  }
  return count;
}

// A window taller than wide, a phone held upright.
bool Tall(const Shot& shot) { return shot.height > shot.width; }

// Owns a whole running game for one picture. The members refer to those above them (app to world,
// platform and driver to app), so their order matters: destruction runs in reverse and the world
// goes last.
struct ArenaShot {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  std::unique_ptr<testsupport::UiDriver> driver;

  explicit ArenaShot(const Shot& s) {
    engine::World::Scope scope(world);
    platform = std::make_unique<engine::Platform>(
        app, engine::PlatformOptions{.headless = false, .width = s.width, .height = s.height});
    // A constructor cannot use ASSERT, so failure is recorded and the platform dropped, which
    // makes operator bool false. The driver is then still null, and Box or Shown would dereference
    // it; a test must check the object before using it.
    if (!platform->Open()) {
      ADD_FAILURE() << "no window under the offscreen driver: " << platform->LastError();
      platform.reset();
      return;
    }
    // The safe area and the Android flag are set before the scene loads, so that its first frame
    // already sees them.
    if (testsupport::EmulatesSafeArea(s)) world.Slot<engine::Screen>().SetEmulatedSafeArea(testsupport::SafeArea(s));
    world.Slot<engine::RunningPlatform>().SetAndroid(true);
    driver = std::make_unique<testsupport::UiDriver>(app);
    MatchModeSelection::Select(GameMode::OrvelleSurvival);
    PrototypeArenaScene::Register(world.Scenes(), {});
    EXPECT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
    // Into the round: the slots read READY.
    for (int i = 0; i < 400; ++i) {
      app.Frame(1.0 / 60.0);
      auto* round = world.GetScene().FindFirst<RoundManager>();
      // At least 62 frames run even when the round is Playing sooner, and at most 400, about 6.7
      // seconds of game time.
      if (round && round->State() == RoundState::Playing && i > 60) break;
    }
    Frames(4);
  }
  ~ArenaShot() {
    if (platform) platform->Close();
  }
  explicit operator bool() const { return platform != nullptr; }
  void Frames(int n) {
    engine::World::Scope scope(world);
    for (int i = 0; i < n; ++i) app.Frame(1.0 / 60.0);
  }
  // A path that finds no entity, or an entity without a UiRect, gives an empty box at the origin
  // rather than a crash.
  engine::UiBox Box(std::string_view path) {
    engine::World::Scope scope(world);
    engine::Entity* e = driver->Find(path);
    const auto* rect = e ? e->Find<engine::UiRect>() : nullptr;
    return rect ? rect->ScreenBox() : engine::UiBox{};
  }
  bool Shown(std::string_view path) {
    engine::World::Scope scope(world);
    return driver->IsShown(path);
  }
  engine::ScreenRect SafeArea() {
    engine::World::Scope scope(world);
    return world.Slot<engine::Screen>().SafeArea();
  }
  // The picture is read back from the PNG just written, so the checks see what a reviewer sees. A
  // failed write, an unreadable file or a size other than the shot's gives false.
  bool Save(const std::string& name, Picture& picture, const Shot& shot) {
    engine::World::Scope scope(world);
    const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/" + name + ".png";
    if (!engine::Screenshot(world, path)) return false;
    std::printf("screenshot: %s\n", path.c_str());
    return Load(path, picture) && picture.width == shot.width && picture.height == shot.height;
  }
};

constexpr const char* Root = "HUD/SafeArea/TouchHUD";

class TouchLayoutShot : public testing::TestWithParam<Shot> {};

TEST_P(TouchLayoutShot, ControlsLieInsideTheSafeAreaApartAndDrawTheirLabels) {
  const Shot shot = GetParam();
  ArenaShot s(shot);
  ASSERT_TRUE(s);
  Picture picture;
  ASSERT_TRUE(s.Save(testsupport::ShotStem("touch-layout", shot), picture, shot));

  std::vector<std::string> controls = {std::string(Root) + "/MoveStick"};
  for (int slot = 0; slot < 4; ++slot) controls.push_back(std::string(Root) + "/AimButton" + std::to_string(slot));
  controls.push_back("HUD/SafeArea/PauseLayer/PauseButton");  // MENU
  // The vitals panel is checked in the wide layouts alone; the tall window is also measured
  // against its full size instead of the safe area.
  if (!Tall(shot)) controls.push_back("HUD/SafeArea/LocalVitals");

  const engine::ScreenRect area = Tall(shot) ? engine::ScreenRect{0.0f, 0.0f, float(shot.width), float(shot.height)}
                                             : s.SafeArea();
  std::vector<engine::UiBox> boxes;
  for (const std::string& path : controls) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(s.Shown(path));
    const engine::UiBox box = s.Box(path);
    // An empty box from a wrong path would lie inside the area and overlap nothing, so the minimum
    // width is what catches it.
    EXPECT_GT(box.width, 20.0f);
    EXPECT_TRUE(Inside(box, area)) << box.x << "," << box.y << " " << box.width << "x" << box.height;
    boxes.push_back(box);
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // Starting at i + 1 compares each pair once and no box with itself: seven controls in a wide
    // window make 21 pairs, six in a tall one make 15.
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << controls[i] << " overlaps " << controls[j];
    }
  }
  // A tall window is checked for placement only; the ink counts below apply to the wide layouts.
  if (Tall(shot)) return;
  for (int slot = 0; slot < 4; ++slot) {
    const engine::UiBox label = s.Box(std::string(Root) + "/AimButton" + std::to_string(slot) + "/Label");
    EXPECT_GT(BrightIn(picture, label), 20) << "the label of slot " << slot;
  }
  EXPECT_GT(BrightIn(picture, s.Box("HUD/SafeArea/LocalVitals/Impact")), 20) << "the impact line";
}

// The two-number shots leave the safe area at its default; 540 by 1170 is the one for which Tall
// is true.
INSTANTIATE_TEST_SUITE_P(
    Screens, TouchLayoutShot,
    testing::Values(Shot{1280, 720},
                    // A 2340 × 1080 phone halved: the notch on the left, rounded corners on the
                    // right, the home bar at the bottom.
                    Shot{.width = 1170, .height = 540, .safe = {60.0f, 16.0f, 1080.0f, 524.0f}}, Shot{540, 1170}),
    ShotName);

}  // namespace
}  // namespace game
