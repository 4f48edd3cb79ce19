// The settings panel rendered offscreen over a menu background: at a desktop window, at a phone
// in landscape with a 100-pixel left inset, and at the same phone with a bottom inset too, where
// the panel shrinks to fit. Saved as <build>/screenshots/<screen>-<W>x<H>.png and checked where
// the layout puts things.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/UiRect.h"
#include "game/scenes/ScreenCanvas.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SettingsPanelBuilder.h"
#include "game/ui/SettingsPanelController.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

constexpr const char* PreviewScene = "SettingsPanelPreview";
constexpr const char* Content = "Canvas/SettingsPanel/SafeArea/Content/";

using testsupport::Picture;
using testsupport::Near;
using testsupport::CountIn;
using testsupport::Inside;
using testsupport::Shot;

// Pixels other than the background in a screen region.
int ForeignIn(const Picture& picture, const engine::UiBox& box) {
  const int all = int(std::max(0.0f, std::min(box.width, float(picture.width) - box.x))) *
                  int(std::max(0.0f, std::min(box.height, float(picture.height) - box.y)));
  return all - CountIn(picture, box, ProductionUi::Background, 3);
}

// A menu screen behind the panel, as the scenes that use it have one.
void BuildPreview(engine::Scene& scene) {
  const ScreenCanvas screen = BuildScreenCanvas(scene);
  ProductionUi::Label(*screen.safeArea, "Brand", "ORVELLE\nSKORRUN", {-340.0f, 100.0f}, {620.0f, 240.0f}, 76.0f)
      .SetColor(ProductionUi::Accent);
  // Above the panel's title, clear of its controls: only the cover may be drawn there.
  ProductionUi::Button(*screen.safeArea, "SettingsButton", "SETTINGS", {560.0f, 380.0f}, {460.0f, 90.0f});
  SettingsPanelBuilder::Build(*screen.safeArea);
}

// The panel's picture at a shot's size, saved under the screen's name.
struct PanelCase {
  const char* name;
  Shot shot;
};

void PrintTo(const PanelCase& c, std::ostream* out) {
  *out << c.name << "-";
  PrintTo(c.shot, out);
}

struct PanelShot {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  std::unique_ptr<testsupport::UiDriver> driver;
  SettingsPanelController* panel = nullptr;

  explicit PanelShot(const Shot& s) {
    engine::World::Scope scope(world);
    platform = std::make_unique<engine::Platform>(
        app, engine::PlatformOptions{.headless = false, .width = s.width, .height = s.height});
    if (!platform->Open()) {
      ADD_FAILURE() << "no window under the offscreen driver: " << platform->LastError();
      platform.reset();
      return;
    }
    if (testsupport::EmulatesSafeArea(s)) world.Slot<engine::Screen>().SetEmulatedSafeArea(testsupport::SafeArea(s));
    driver = std::make_unique<testsupport::UiDriver>(app);
    world.Scenes().Register(PreviewScene, &BuildPreview);
    EXPECT_TRUE(world.Scenes().Load(PreviewScene));
    Frames(3);
    panel = world.GetScene().FindFirst<SettingsPanelController>(true);
    if (panel) panel->Show();
    Frames(6);
  }
  ~PanelShot() {
    if (platform) platform->Close();
  }
  explicit operator bool() const { return platform && panel; }
  void Frames(int n) {
    engine::World::Scope scope(world);
    for (int i = 0; i < n; ++i) app.Frame(1.0 / 60.0);
  }
  engine::UiBox Box(const std::string& path) {
    engine::World::Scope scope(world);
    engine::Entity* e = driver->Find(path);
    const auto* rect = e ? e->Find<engine::UiRect>() : nullptr;
    return rect ? rect->ScreenBox() : engine::UiBox{};
  }
  bool Save(const std::string& name, const Shot& shot, Picture& picture) {
    engine::World::Scope scope(world);
    const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/" + name + ".png";
    if (!engine::Screenshot(world, path)) return false;
    std::printf("screenshot: %s\n", path.c_str());
    return testsupport::Load(path, picture) && picture.width == shot.width && picture.height == shot.height;
  }
};

// A phone in landscape with a 100-pixel left inset, and the same phone with a bottom inset too.
constexpr Shot LeftInset{.width = 2400, .height = 1080, .notch = 100.0f};
constexpr Shot BothInsets{.width = 2400, .height = 1080, .safe = {100.0f, 120.0f, 2300.0f, 960.0f}};

class SettingsShot : public testing::TestWithParam<PanelCase> {};

TEST_P(SettingsShot, ThePanelCoversTheMenuItsControlsDrawInsideTheSafeArea) {
  const Shot shot = GetParam().shot;
  PanelShot s(shot);
  ASSERT_TRUE(s);
  Picture picture;
  ASSERT_TRUE(s.Save(testsupport::ShotStem(GetParam().name, shot), shot, picture));
  const engine::ScreenRect safe = testsupport::SafeArea(shot);

  // The menu below is covered: where its SETTINGS button was there is only the background.
  const engine::UiBox menuButton = s.Box("Canvas/SafeArea/SettingsButton");
  EXPECT_EQ(CountIn(picture, menuButton, ProductionUi::Surface, 4), 0);

  // The title in Accent; the close button a Surface fill with its label in Ink.
  EXPECT_GT(CountIn(picture, s.Box(std::string(Content) + "Title"), ProductionUi::Accent, 24), 300);
  const engine::UiBox close = s.Box(std::string(Content) + "CloseButton");
  EXPECT_GT(float(CountIn(picture, close, ProductionUi::Surface)), 0.6f * close.width * close.height);
  EXPECT_GT(CountIn(picture, close, ProductionUi::Ink, 30), 30) << "the CLOSE label";
  // The volumes' fills (all full by default) and the three checkmarks in Accent, labels in Ink.
  for (const char* row : {"MasterVolume", "SfxVolume", "MusicVolume"}) {
    const engine::UiBox fill = s.Box(std::string(Content) + row + "/Slider/Fill");
    EXPECT_GT(float(CountIn(picture, fill, ProductionUi::Accent)), 0.5f * fill.width * fill.height) << row;
    EXPECT_GT(CountIn(picture, s.Box(std::string(Content) + row + "/Label"), ProductionUi::Ink, 40), 100) << row;
  }
  for (const char* row : {"MusicEnabled", "HapticsEnabled", "CameraShakeEnabled"}) {
    const engine::UiBox check = s.Box(std::string(Content) + row + "/Box/Checkmark");
    EXPECT_GT(float(CountIn(picture, check, ProductionUi::Accent)), 0.6f * check.width * check.height) << row;
  }

  // Every control inside the safe area, and nothing but the background outside it.
  for (const char* name : {"Title", "MasterVolume", "SfxVolume", "MusicVolume", "MusicEnabled", "HapticsEnabled",
                           "CameraShakeEnabled", "CloseButton"}) {
    const engine::UiBox b = s.Box(std::string(Content) + name);
    EXPECT_TRUE(Inside(b, safe)) << name << " at (" << b.x << ", " << b.y << ") " << b.width << " x " << b.height;
  }
  EXPECT_EQ(ForeignIn(picture, {0.0f, 0.0f, safe.x, float(shot.height)}), 0) << "left inset";
  EXPECT_EQ(ForeignIn(picture, {0.0f, 0.0f, float(shot.width), safe.y}), 0) << "bottom inset";
  EXPECT_GT(close.y, safe.y + 4.0f) << "the close button ends inside the screen";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SettingsShot,
    testing::Values(PanelCase{"settings-panel", Shot{1280, 720}}, PanelCase{"settings-panel", LeftInset},
                    PanelCase{"settings-panel-fit", BothInsets}),
    [](const testing::TestParamInfo<PanelCase>& info) {
      return std::string(info.index == 2 ? "Fit" : "Plain") + testsupport::SizeName(info.param.shot);
    });

// The fitted panel at the phone with both insets is smaller than the one with the left inset
// only, and the plain 1280 × 720 one is at full size.
TEST(SettingsShotScale, TheFitShrinksOnlyWhatDoesNotFit) {
  float scales[3];
  const Shot shots[] = {Shot{1280, 720}, LeftInset, BothInsets};
  for (int i = 0; i < 3; ++i) {
    PanelShot s(shots[i]);
    ASSERT_TRUE(s);
    scales[i] = s.panel->ContentScale();
  }
  EXPECT_FLOAT_EQ(scales[0], 1.0f);
  EXPECT_LT(scales[1], 1.0f);
  EXPECT_LT(scales[2], scales[1]);
  std::printf("content scale: 1280x720 %.3f, 2400x1080 inset %.3f, with bottom inset %.3f\n", scales[0], scales[1],
              scales[2]);
}

}  // namespace
}  // namespace game
