// The main menu and the kit gallery rendered offscreen (software GL is enough) at a desktop
// window and at a phone in landscape with a 100-pixel left inset, saved for review as
// <build>/screenshots/<screen>-<W>x<H>.png and checked where the layout puts things.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/UiRect.h"
#include "game/scenes/KitGalleryScene.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/shell/PendingOnlineRequest.h"
#include "game/ui/MainMenuController.h"
#include "game/ui/ProductionUi.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

using testsupport::Picture;
using testsupport::Load;
using testsupport::Near;
using testsupport::Describe;
using testsupport::CountIn;
using testsupport::Shot;
using testsupport::ShotName;
using testsupport::ShotStem;

// A window of the shot's size showing one scene, driven frame by frame.
struct ScreenShot {
  // The world must outlive the application, and both must outlive the platform and driver built on
  // them. Declaration order gives this, since members are destroyed from the last to the first.
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  std::unique_ptr<testsupport::UiDriver> driver;
  Shot shot;

  ScreenShot(const Shot& s, std::string_view scene) : shot(s) {
    engine::World::Scope scope(world);
    platform = std::make_unique<engine::Platform>(
        app, engine::PlatformOptions{.headless = false, .width = s.width, .height = s.height});
    // On failure the platform is reset and the constructor returns before the driver exists. The
    // object then tests false, and the tests stop at ASSERT_TRUE(s) before any call that needs the
    // driver.
    if (!platform->Open()) {
      ADD_FAILURE() << "no window under the offscreen driver: " << platform->LastError();
      platform.reset();
      return;
    }
    // Emulated before the scene loads, so the layout starts from the inset instead of moving to it
    // later.
    if (testsupport::EmulatesSafeArea(s)) world.Slot<engine::Screen>().SetEmulatedSafeArea(testsupport::SafeArea(s));
    driver = std::make_unique<testsupport::UiDriver>(app);
    // Load takes a scene by name, so registration has to come first. The tests here load the menu
    // or the gallery; the arena is registered beside them with autoplay on and its view off.
    MainMenuScene::Register(world.Scenes());
    KitGalleryScene::Register(world.Scenes());
    PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true, .view = false});
    EXPECT_TRUE(world.Scenes().Load(scene));
    // Twelve frames, a fifth of a second of game time, run before anything is measured or saved.
    Frames(12);
  }
  ~ScreenShot() {
    // The platform is null when the window failed to open, so there is nothing to close then.
    if (platform) platform->Close();
  }
  explicit operator bool() const { return platform != nullptr; }
  void Frames(int n) {
    engine::World::Scope scope(world);
    for (int i = 0; i < n; ++i) app.Frame(1.0 / 60.0);
  }
  // An unknown path gives a zero-sized box at the origin. Colour counts over it find nothing, so
  // the checks that ask for a minimum count fail instead of passing on a missing control.
  engine::UiBox Box(std::string_view path) {
    engine::World::Scope scope(world);
    engine::Entity* e = driver->Find(path);
    const auto* rect = e ? e->Find<engine::UiRect>() : nullptr;
    return rect ? rect->ScreenBox() : engine::UiBox{};
  }
  // True only when the PNG was written, could be loaded again and has the shot's exact size. Boxes
  // are in window pixels and are used directly as picture coordinates, so another size would put
  // each probe in the wrong place.
  bool Save(const std::string& name, Picture& picture) {
    engine::World::Scope scope(world);
    const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/" + name + ".png";
    if (!engine::Screenshot(world, path)) return false;
    std::printf("screenshot: %s\n", path.c_str());
    return Load(path, picture) && picture.width == shot.width && picture.height == shot.height;
  }
};

// Nothing but the background in the inset: the first 100 columns.
void ExpectEmptyInset(const Picture& picture) {
  int foreign = 0;
  // Every second row is enough to find a stray control and halves the work; all 100 columns are
  // read. The tolerance of 3 allows for small rounding in the colours.
  for (int y = 0; y < picture.height; y += 2) {
    for (int x = 0; x < 100; ++x) foreign += !Near(picture.At(x, y), ProductionUi::Background, 3);
  }
  EXPECT_EQ(foreign, 0) << "pixels other than the background inside the 100-pixel inset";
}

class MenuShot : public testing::TestWithParam<Shot> {};

TEST_P(MenuShot, PlayIsAnAccentButtonWhereTheLayoutPutsItAndTheInsetStaysEmpty) {
  const Shot shot = GetParam();
  ScreenShot s(shot, MainMenuScene::Name);
  ASSERT_TRUE(s);
  Picture picture;
  ASSERT_TRUE(s.Save(ShotStem("main-menu", shot), picture));

  // The layout's own figures: the canvas scaled by the geometric mean of the reference, the
  // menu centred in the safe area.
  const float left = shot.notch;
  // Worked for 1280 by 720: the scale is sqrt(0.667 * 0.667) = 0.667, so PLAY is 306.7 wide and
  // centred at (900, 456.7). For 2400 by 1080 with the notch of 100 the scale is sqrt(1.25 * 1) =
  // 1.118, the width 514.3 and the centre about (1686, 702.1).
  const float areaWidth = float(shot.width) - left;
  const engine::UiBox play = s.Box(MainMenuScene::PlayButtonPath);
  const float canvasScale = std::sqrt((float(shot.width) / 1920.0f) * (float(shot.height) / 1080.0f));
  EXPECT_NEAR(play.width, 460.0f * canvasScale, 1.0f);
  EXPECT_NEAR(play.Center().x, left + areaWidth / 2.0f + 390.0f * canvasScale, 1.0f);
  EXPECT_NEAR(play.Center().y, float(shot.height) / 2.0f + 145.0f * canvasScale, 1.0f);

  // A solid Accent fill around the label, the label itself in the background colour.
  const unsigned char* edge = picture.At(int(play.x + 8.0f), int(play.Center().y));
  // Eight pixels in from the left edge at mid height is past the border of the button and before
  // its label, so the probe reads plain fill. The other button checks use the same point.
  EXPECT_TRUE(Near(edge, ProductionUi::Accent)) << "PLAY's fill at its left edge is " << Describe(edge);
  const int fill = CountIn(picture, play, ProductionUi::Accent);
  const int text = CountIn(picture, play, ProductionUi::Background, 24);
  const float area = play.width * play.height;
  // The label and the smoothed edges take some of the area, so three quarters is asked for instead
  // of all of it.
  EXPECT_GT(float(fill), 0.75f * area);
  EXPECT_GT(text, 50) << "the PLAY label in the background colour";

  const engine::UiBox quit = s.Box(MainMenuScene::QuitButtonPath);
  EXPECT_TRUE(Near(picture.At(int(quit.x + 8.0f), int(quit.Center().y)), ProductionUi::Surface));
  EXPECT_GT(CountIn(picture, quit, ProductionUi::Ink, 30), 30) << "the QUIT label in ink";

  const engine::UiBox brand = s.Box(std::string(MainMenuScene::HomePath) + "/Brand");
  // Text is smoothed against what lies behind it, so its colours are matched with a wider
  // tolerance than a fill. The minimum counts show that glyphs were drawn without depending on
  // their exact shapes.
  EXPECT_GT(CountIn(picture, brand, ProductionUi::Accent, 20), 2000) << "the brand in Accent";
  const engine::UiBox tagline = s.Box(std::string(MainMenuScene::HomePath) + "/Tagline");
  EXPECT_GT(CountIn(picture, tagline, ProductionUi::Muted, 30), 200) << "the tagline in Muted";

  if (shot.notch > 0) {
    ExpectEmptyInset(picture);
    // The empty inset alone would also pass if the brand were not drawn there for another reason;
    // this ties its box to the safe area.
    EXPECT_GE(brand.x, shot.notch);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuShot, testing::Values(Shot{1280, 720}, Shot{2400, 1080, 100.0f}),
                         ShotName);

// Home and Play (idle, and while an earlier connection is still finishing): drawn where the
// layout puts them, every control inside the safe area, no text overflowing its rectangle.
class MenuScreensShot : public testing::TestWithParam<Shot> {};

TEST_P(MenuScreensShot, HomeAndPlayFitTheSafeAreaAndDrawTheirButtons) {
  const Shot shot = GetParam();
  ScreenShot s(shot, MainMenuScene::Name);
  ASSERT_TRUE(s);
  // Held for the whole test because the driver is called directly here. The methods of ScreenShot
  // open their own scope inside it.
  engine::World::Scope scope(s.world);
  testsupport::UiDriver& driver = *s.driver;
  EXPECT_TRUE(testsupport::ControlsInsideSafeArea(driver, "Canvas"));
  EXPECT_TRUE(testsupport::LabelsFitTheirRects(driver, "Canvas"));
  // F3 is pressed twice: the first press brings up the developer entry so that the fuller menu is
  // checked too, the second takes it away again before PLAY is clicked.
  driver.PressKey(engine::Key::F3);
  EXPECT_TRUE(testsupport::ControlsInsideSafeArea(driver, "Canvas")) << "with the developer entry";
  driver.PressKey(engine::Key::F3);

  ASSERT_TRUE(driver.Click(MainMenuScene::PlayButtonPath));
  // The click is followed by two frames so that the Play page is up and laid out before it is
  // saved.
  s.Frames(2);
  Picture play;
  ASSERT_TRUE(s.Save(ShotStem("main-menu-play", shot), play));
  EXPECT_TRUE(testsupport::ControlsInsideSafeArea(driver, "Canvas"));
  EXPECT_TRUE(testsupport::LabelsFitTheirRects(driver, "Canvas"));
  const engine::UiBox title = s.Box(std::string(MainMenuScene::PlayPath) + "/Title");
  EXPECT_GT(CountIn(play, title, ProductionUi::Accent, 20), 300) << "the PLAY title in Accent";
  // The boxes of QUICK PLAY and of the status line are measured once here and used again on the
  // pending picture, which relies on neither of them moving.
  const engine::UiBox quick = s.Box(MainMenuScene::QuickPlayButtonPath);
  EXPECT_TRUE(Near(play.At(int(quick.x + 8.0f), int(quick.Center().y)), ProductionUi::Accent));
  EXPECT_GT(CountIn(play, quick, ProductionUi::Background, 24), 100) << "QUICK PLAY's two lines";
  for (std::string_view path : {MainMenuScene::PrivateRoomButtonPath, MainMenuScene::OfflineButtonPath,
                                MainMenuScene::PlayBackPath}) {
    const engine::UiBox box = s.Box(path);
    EXPECT_TRUE(Near(play.At(int(box.x + 8.0f), int(box.Center().y)), ProductionUi::Surface)) << path;
    EXPECT_GT(CountIn(play, box, ProductionUi::Ink, 30), 30) << path;
  }
  const engine::UiBox status = s.Box(MainMenuScene::ServiceStatusPath);
  // The tolerance of 60 is wide on purpose: with an expected count of zero it makes the check
  // stricter, since even faint smoothed ink would be counted.
  EXPECT_EQ(CountIn(play, status, ProductionUi::Ink, 60), 0) << "no status while nothing is pending";
  if (shot.notch > 0) ExpectEmptyInset(play);

  // From here the menu is told that an earlier request is still pending, and two frames let it
  // react. The page itself stays open, so the two pictures differ by this state alone.
  PendingOnlineRequest::SetSource([] { return true; });
  s.Frames(2);
  Picture pending;
  ASSERT_TRUE(s.Save(ShotStem("main-menu-play-pending", shot), pending));
  EXPECT_EQ(driver.Text(MainMenuScene::ServiceStatusPath), MainMenuController::PendingServiceText);
  EXPECT_TRUE(testsupport::LabelsFitTheirRects(driver, "Canvas"));
  EXPECT_GT(CountIn(pending, status, ProductionUi::Ink, 40), 100) << "the status line";
  // The same point read as Accent on the idle page. Here it must differ by more than 4, which
  // proves the look changed without fixing the exact faded colour.
  const unsigned char* faded = pending.At(int(quick.x + 8.0f), int(quick.Center().y));
  EXPECT_FALSE(Near(faded, ProductionUi::Accent, 4)) << "QUICK PLAY disabled looks disabled: " << Describe(faded);
  if (shot.notch > 0) ExpectEmptyInset(pending);
  // The source is set on the class and not on this test's world, so it would still answer true in
  // the next test if it were left in place.
  PendingOnlineRequest::ClearSource();
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuScreensShot, testing::Values(Shot{1280, 720}, Shot{2400, 1080, 100.0f}),
                         ShotName);

class GalleryShot : public testing::TestWithParam<Shot> {};

TEST_P(GalleryShot, EveryControlDrawsAndTheModalCoversThemAll) {
  const Shot shot = GetParam();
  ScreenShot s(shot, KitGalleryScene::Name);
  ASSERT_TRUE(s);
  Picture picture;
  ASSERT_TRUE(s.Save(ShotStem("kit-gallery", shot), picture));
  // Common prefix of the controls in the gallery. It ends in a slash, so names are appended to it
  // as they are.
  const std::string g = "Canvas/SafeArea/Gallery/Columns/";

  const engine::UiBox primary = s.Box(g + "PrimaryButton");
  EXPECT_TRUE(Near(picture.At(int(primary.x + 8.0f), int(primary.Center().y)), ProductionUi::Accent));
  const engine::UiBox secondary = s.Box(g + "SecondaryButton");
  const unsigned char* surface = picture.At(int(secondary.x + 8.0f), int(secondary.Center().y));
  EXPECT_TRUE(Near(surface, ProductionUi::Surface)) << Describe(surface);
  // The disabled button is visibly not the secondary one.
  const engine::UiBox disabled = s.Box(g + "DisabledButton");
  const unsigned char* faded = picture.At(int(disabled.x + 8.0f), int(disabled.Center().y));
  // A negative check with a tolerance of only 2: a looser one would call a slightly faded fill
  // equal to Surface and fail a button that does look different.
  EXPECT_FALSE(Near(faded, ProductionUi::Surface, 2)) << "disabled looks like enabled: " << Describe(faded);
  EXPECT_GT(CountIn(picture, s.Box(g + "IconButton/SpellIcon"), {1.0f, 0.66f, 0.2f, 1.0f}, 60), 40)
      << "the icon's orange";

  // Radial fills: nothing of 0, a quarter (top-right) of ¼, the right half of ½, all of 1.
  struct Fill {
    // The expected state of a radial fill at one probe per quadrant. The quarters are listed
    // clockwise from the top right, the order in which the fill grows.
    const char* name;
    bool topRight, bottomRight, bottomLeft, topLeft;
  };
  for (const Fill& f : {Fill{"Fill0", false, false, false, false}, Fill{"Fill1", true, false, false, false},
                        Fill{"Fill2", true, true, false, false}, Fill{"Fill3", true, true, true, true}}) {
    const engine::UiBox b = s.Box(g + f.name);
    const engine::Vec2 c = b.Center();
    // The probes sit on the diagonals, 0.22 of the width from the centre on each axis, or 0.31 of
    // it in a straight line. That is well inside a disc of radius 0.5 and away from the axes,
    // where a quarter's edge runs. Positive dy is up.
    const float d = b.width * 0.22f;
    const struct {
      float dx, dy;
      bool gold;
    } probes[] = {{d, d, f.topRight}, {d, -d, f.bottomRight}, {-d, -d, f.bottomLeft}, {-d, d, f.topLeft}};
    for (const auto& p : probes) {
      const unsigned char* px = picture.At(int(c.x + p.dx), int(c.y + p.dy));
      // Comparing for equality tests both ways: Fill1 must be gold at the top right and must not
      // be gold at the other three, so an overfull fill fails just as an empty one does.
      EXPECT_EQ(Near(px, ProductionUi::Gold, 20), p.gold) << f.name << " at (" << p.dx << ", " << p.dy << "): " << Describe(px);
    }
  }
  EXPECT_GT(CountIn(picture, s.Box(g + "RichText"), ProductionUi::Gold, 30), 20) << "the gold words";
  EXPECT_GT(CountIn(picture, s.Box(g + "RichText"), ProductionUi::Accent, 30), 20) << "the accent words";
  EXPECT_GT(CountIn(picture, s.Box(g + "Slider/Fill"), ProductionUi::Accent), 50);
  if (shot.notch > 0) ExpectEmptyInset(picture);

  // The modal: over everything, its card in the middle.
  {
    // The scope is needed for the direct call to the driver and ends with it; Frames, Save and Box
    // open their own.
    engine::World::Scope scope(s.world);
    EXPECT_TRUE(s.driver->Click(g + "OpenModalButton"));
  }
  s.Frames(3);
  Picture modal;
  ASSERT_TRUE(s.Save(ShotStem("kit-gallery-modal", shot), modal));
  // The point where the primary button showed Accent before now reads as background, so the modal
  // hides the controls beneath it and not just the space around its card.
  EXPECT_TRUE(Near(modal.At(int(primary.x + 8.0f), int(primary.Center().y)), ProductionUi::Background));
  const engine::UiBox close = s.Box("Canvas/GalleryModal/SafeArea/Card/CloseButton");
  EXPECT_TRUE(Near(modal.At(int(close.x + 8.0f), int(close.Center().y)), ProductionUi::Accent));
}

INSTANTIATE_TEST_SUITE_P(Screens, GalleryShot, testing::Values(Shot{1280, 720}, Shot{2400, 1080, 100.0f}),
                         ShotName);

}  // namespace
}  // namespace game
