// The mode picker in each mode and the loadout picker rendered offscreen over a bare screen
// scene, at a desktop window and at a phone in landscape with a 100-pixel left inset; saved as
// <build>/screenshots/<screen>-<W>x<H>.png, checked pixel by pixel and for a layout that keeps
// every control inside the safe area and every label's text inside its rectangle.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/scenes/ScreenCanvas.h"
#include "game/ui/GameModePicker.h"
#include "game/ui/LoadoutPicker.h"
#include "game/ui/ProductionUi.h"
#include "game/spells/LoadoutPreference.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

// Each test opens a picker on a real but offscreen window, lets a few frames run, writes the frame
// to a PNG and reads that file back, then checks colours at the places where the layout says the
// controls are. Stage holds the whole engine for one picture size, and its boxes are in the same
// pixels as the saved picture, which is why Save insists on an exact size match. The order is
// fixed: open the picker inside a World::Scope, run Frames so that layout and drawing catch up,
// then Save, then sample. Stage's own methods enter the scope themselves, but direct picker calls
// in a test must do it.
constexpr const char* StageScene = "PickerStage";

using testsupport::Picture;
using testsupport::Load;
using testsupport::Near;
using testsupport::Describe;
using testsupport::CountIn;
using testsupport::Inside;
using testsupport::Shot;
using testsupport::ShotName;

// Pixels far from both given colours: what an icon adds over its button.
int ForeignIn(const Picture& picture, const engine::UiBox& box, const engine::Color& a, const engine::Color& b) {
  // The box is walked in whole pixels, the right and bottom edges excluded: x = 10.6 with a width
  // of 20 covers columns 10 to 29. An empty box counts 0.
  int count = 0;
  for (int y = int(box.y); y < int(box.y + box.height); ++y) {
    for (int x = int(box.x); x < int(box.x + box.width); ++x) {
      const unsigned char* p = picture.At(x, y);
      // A pixel counts only when it is beyond the tolerance of both colours, so either fill can be
      // the button's background without being taken for the icon.
      count += !Near(p, a, 40) && !Near(p, b, 40);
    }
  }
  return count;
}

// Member order matters: app is built on world, and platform and driver on app, so destruction in
// reverse order releases the users before what they use. The unique_ptr members and the declared
// destructor also keep a Stage from being copied or moved, which the scene builder's captured this
// relies on.
struct Stage {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  std::unique_ptr<testsupport::UiDriver> driver;
  Shot shot;
  engine::Entity* safeArea = nullptr;

  explicit Stage(const Shot& s) : shot(s) {
    engine::World::Scope scope(world);
    platform = std::make_unique<engine::Platform>(
        app, engine::PlatformOptions{.headless = false, .width = s.width, .height = s.height});
    // A fatal gtest assertion cannot be used in a constructor, so the failure is recorded by hand.
    // Clearing platform makes the Stage test as false, and the test's ASSERT_TRUE(s) then stops it
    // before anything uses the null driver.
    if (!platform->Open()) {
      ADD_FAILURE() << "no window under the offscreen driver: " << platform->LastError();
      platform.reset();
      return;
    }
    // The emulated inset has to be in place before the scene is loaded and the first frames lay it
    // out.
    if (testsupport::EmulatesSafeArea(s)) world.Slot<engine::Screen>().SetEmulatedSafeArea(testsupport::SafeArea(s));
    driver = std::make_unique<testsupport::UiDriver>(app);
    // safeArea stays null until this builder has run, and operator bool checks it for that reason.
    world.Scenes().Register(StageScene, [this](engine::Scene& scene) { safeArea = BuildScreenCanvas(scene).safeArea; });
    EXPECT_TRUE(world.Scenes().Load(StageScene));
    Frames(2);
  }
  ~Stage() {
    // Runs while app and world still exist, since members are destroyed only after this body. The
    // pointer is null when the window did not open.
    if (platform) platform->Close();
  }
  explicit operator bool() const { return platform != nullptr && safeArea != nullptr; }
  void Frames(int n) {
    engine::World::Scope scope(world);
    // Time advances in fixed steps of a sixtieth of a second, so three frames are 0.05 seconds
    // however long they take to draw.
    for (int i = 0; i < n; ++i) app.Frame(1.0 / 60.0);
  }
  engine::UiBox Box(std::string_view path) {
    engine::World::Scope scope(world);
    engine::Entity* e = driver->Find(path);
    const auto* rect = e ? e->Find<engine::UiRect>() : nullptr;
    // A wrong path or an entity without a UiRect gives a box of zeros, so a colour check then
    // samples near the picture's top left corner and a pixel count finds nothing, instead of a
    // null being followed.
    return rect ? rect->ScreenBox() : engine::UiBox{};
  }
  bool Save(const std::string& screen, Picture& picture) {
    engine::World::Scope scope(world);
    const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/" + testsupport::ShotStem(screen, shot) + ".png";
    if (!engine::Screenshot(world, path)) return false;
    std::printf("screenshot: %s\n", path.c_str());
    // Reading the file back checks what was really written. With equal sizes a box from Box can
    // index the picture without any scaling.
    return Load(path, picture) && picture.width == shot.width && picture.height == shot.height;
  }

  // Every button and label of the modal inside its safe area, and every label tall enough for
  // the lines its text takes; a label outside `mayWrap` takes exactly the lines its text asks
  // for (a longer line would wrap).
  void ExpectLayoutFits(const std::string& modal, const std::vector<std::string>& mayWrap = {}) {
    engine::World::Scope scope(world);
    engine::Entity* root = driver->Find(modal + "/SafeArea");
    // This ends only the method, not the test that called it.
    ASSERT_NE(root, nullptr) << modal;
    EXPECT_TRUE(testsupport::ControlsInsideSafeArea(*driver, modal));
    EXPECT_TRUE(testsupport::LabelsFitTheirRects(*driver, modal));
    const engine::UiBox area = root->Find<engine::UiRect>()->ScreenBox();
    if (shot.notch > 0) {
      // Half a pixel is allowed for rounding: with a notch of 100 the area may start at 99.5.
      EXPECT_GE(area.x, shot.notch - 0.5f);
    }
    // The geometric mean of the width and height ratios to 1920x1080: 1280x720 gives 0.667, and
    // 2400x1080 gives the root of 1.25 times 1, about 1.118.
    const float scale = std::sqrt((float(shot.width) / 1920.0f) * (float(shot.height) / 1080.0f));
    for (engine::Button* button : root->FindAllInChildren<engine::Button>(true)) {
      const engine::UiBox b = button->Owner().Find<engine::UiRect>()->ScreenBox();
      EXPECT_TRUE(Inside(b, area)) << testsupport::UiDriver::PathOf(button->Owner()) << " leaves the safe area";
    }
    for (engine::Label* label : root->FindAllInChildren<engine::Label>(true)) {
      const std::string path = testsupport::UiDriver::PathOf(label->Owner());
      const engine::UiBox b = label->Owner().Find<engine::UiRect>()->ScreenBox();
      EXPECT_TRUE(Inside(b, area)) << path << " leaves the safe area";
      // An empty label must still lie inside the area, but it has no lines to measure.
      if (label->Text().empty()) continue;
      const int lines = int(std::count(label->Text().begin(), label->Text().end(), '\n')) + 1;
      const bool wraps = std::any_of(mayWrap.begin(), mayWrap.end(), [&](const std::string& name) {
        // This matches the start of a name, so "Spell" covers SpellMeteor and SpellDetail alike. A
        // new control whose name begins with a listed word is let off the strict line count too.
        return path.find("/SafeArea/" + name) != std::string::npos;
      });
      if (wraps) {
        EXPECT_GE(label->LineCount(), lines) << path;
      } else {
        EXPECT_EQ(label->LineCount(), lines) << path << " wraps: \"" << label->Text() << "\"";
      }
      // Font sizes are in layout units and boxes in screen pixels, hence the scale. Two lines at
      // font size 30 in the 1280x720 shot need 2 * 30 * 1.17 * 0.667, about 46.8 pixels, and one
      // pixel of shortfall is tolerated.
      const float needed = float(label->LineCount()) * label->FontSize() * 1.17f * scale;
      EXPECT_LE(needed, b.height + 1.0f) << path << " is too short for its " << label->LineCount() << " lines";
    }
  }
};

// The width of 100 columns is fixed here and must agree with the notch in the shot list, so
// callers run it only for a shot with a notch. Every second row is sampled, and the misses are
// summed into one failure instead of one per pixel.
void ExpectEmptyInset(const Picture& picture) {
  int foreign = 0;
  for (int y = 0; y < picture.height; y += 2) {
    for (int x = 0; x < 100; ++x) foreign += !Near(picture.At(x, y), ProductionUi::Background, 3);
  }
  EXPECT_EQ(foreign, 0) << "pixels other than the background inside the 100-pixel inset";
}

// Judges a button by a single pixel six in from its top left corner, so that spot must show plain
// fill: a box at (100, 50) is read at (106, 56). Text or an icon drawn there would be taken for
// the fill.
bool FillIs(const Picture& picture, const engine::UiBox& box, const engine::Color& color, int tolerance = 10) {
  return Near(picture.At(int(box.x + 6.0f), int(box.y + 6.0f)), color, tolerance);
}

std::string FillOf(const Picture& picture, const engine::UiBox& box) {
  return Describe(picture.At(int(box.x + 6.0f), int(box.y + 6.0f)));
}

class PickerShot : public testing::TestWithParam<Shot> {};

// Photographs the picker twice, before and after the mode changes. The boxes measured for the
// first picture are used again for the second, so the test also relies on the buttons staying in
// place.
TEST_P(PickerShot, TheModePickerShowsTheChosenModeInAccentAndGreysTheArenaInSuddenSkorrun) {
  const Shot shot = GetParam();
  Stage s(shot);
  ASSERT_TRUE(s);
  {
    engine::World::Scope scope(s.world);
    // A real arena id is passed so that the arena button shows a name. The empty callback is
    // enough because Continue is not pressed here.
    GameModePicker::Show(*s.safeArea, {}, GameMode::OrvelleSurvival, 102);
  }
  s.Frames(3);
  const std::string m = "Canvas/GameModePicker/SafeArea/";
  Picture survival;
  ASSERT_TRUE(s.Save("mode-picker-survival", survival));
  const engine::UiBox survivalBox = s.Box(m + "OrvelleSurvival"), suddenBox = s.Box(m + "SuddenSkorrun");
  const engine::UiBox arena = s.Box(m + "ArenaSelection");
  EXPECT_TRUE(FillIs(survival, survivalBox, ProductionUi::Accent)) << FillOf(survival, survivalBox);
  EXPECT_TRUE(FillIs(survival, suddenBox, ProductionUi::Surface)) << FillOf(survival, suddenBox);
  EXPECT_TRUE(FillIs(survival, arena, ProductionUi::Surface)) << FillOf(survival, arena);
  EXPECT_GT(CountIn(survival, arena, ProductionUi::Ink, 30), 100) << "the arena's name in ink";
  // The chosen button is filled with Accent, so its text is looked for in the Background colour.
  // The pixel counts are low floors that prove text was drawn, not exact amounts.
  EXPECT_GT(CountIn(survival, survivalBox, ProductionUi::Background, 24), 300) << "the chosen mode's text";
  EXPECT_GT(CountIn(survival, s.Box(m + "Title"), ProductionUi::Accent, 20), 300) << "the title in Accent";
  EXPECT_GT(CountIn(survival, s.Box(m + "Step"), ProductionUi::Muted, 30), 100) << "the step line in Muted";
  EXPECT_TRUE(FillIs(survival, s.Box(m + "Continue"), ProductionUi::Accent));
  EXPECT_TRUE(FillIs(survival, s.Box(m + "Back"), ProductionUi::Surface));
  const float scale = std::sqrt((float(shot.width) / 1920.0f) * (float(shot.height) / 1080.0f));
  // The designed 620 units become about 413 pixels at 1280x720 and 693 at 2400x1080, with one
  // pixel allowed for rounding.
  EXPECT_NEAR(survivalBox.width, 620.0f * scale, 1.0f);
  EXPECT_NEAR(arena.height, 110.0f * scale, 1.0f);
  s.ExpectLayoutFits("Canvas/GameModePicker");
  if (shot.notch > 0) ExpectEmptyInset(survival);

  {
    engine::World::Scope scope(s.world);
    // Pressed in code: a pointer left over the button would tint it.
    s.driver->Find(m + "SuddenSkorrun")->Find<engine::Button>()->Press();
  }
  s.Frames(2);
  Picture sudden;
  ASSERT_TRUE(s.Save("mode-picker-sudden", sudden));
  EXPECT_TRUE(FillIs(sudden, suddenBox, ProductionUi::Accent)) << FillOf(sudden, suddenBox);
  EXPECT_TRUE(FillIs(sudden, survivalBox, ProductionUi::Surface)) << FillOf(sudden, survivalBox);
  // The tolerance drops from 10 to 2 because this check wants a difference: even a slight greying
  // must count as no longer the plain Surface colour.
  EXPECT_FALSE(FillIs(sudden, arena, ProductionUi::Surface, 2)) << "the greyed arena button looks enabled";
  s.ExpectLayoutFits("Canvas/GameModePicker");
  if (shot.notch > 0) ExpectEmptyInset(sudden);
}

TEST_P(PickerShot, TheLoadoutPickerShowsTheActiveSlotTheEquippedSpellsAndTheirIcons) {
  const Shot shot = GetParam();
  Stage s(shot);
  ASSERT_TRUE(s);
  {
    engine::World::Scope scope(s.world);
    // Stored before Show, because the picker takes its choices from the preference when it opens.
    // Id 4 comes first and lands in the active slot, which is why the shield's button is expected
    // in Accent below.
    s.world.GetPrefs().SetString(LoadoutPreference::Key, "4,7,10");
    LoadoutPicker::Show(*s.safeArea, GameMode::OrvelleSurvival, {}, {}, {}, "START MATCH");
  }
  s.Frames(3);
  const std::string l = "Canvas/LoadoutPicker/SafeArea/";
  Picture picture;
  ASSERT_TRUE(s.Save("loadout-picker", picture));
  EXPECT_TRUE(FillIs(picture, s.Box(l + "Custom1"), ProductionUi::Accent)) << "the active slot";
  EXPECT_TRUE(FillIs(picture, s.Box(l + "Custom2"), ProductionUi::Surface)) << FillOf(picture, s.Box(l + "Custom2"));
  EXPECT_TRUE(FillIs(picture, s.Box(l + "SpellOrvelleShield"), ProductionUi::Accent)) << "the active slot's spell";
  EXPECT_TRUE(FillIs(picture, s.Box(l + "SpellBlink"), ProductionUi::Surface));
  EXPECT_TRUE(FillIs(picture, s.Box(l + "Ready"), ProductionUi::Accent));
  EXPECT_TRUE(FillIs(picture, s.Box(l + "Back"), ProductionUi::Surface));
  EXPECT_GT(CountIn(picture, s.Box(l + "Title"), ProductionUi::Accent, 20), 300);
  EXPECT_GT(CountIn(picture, s.Box(l + "Validation"), ProductionUi::Ink, 30), 100);

  // Every icon draws something of its own over its button's fill.
  const float scale = std::sqrt((float(shot.width) / 1920.0f) * (float(shot.height) / 1080.0f));
  for (const char* icon : {"Primary/SpellIcon", "Custom1/SpellIcon", "Custom2/SpellIcon", "SpellRepulse/SpellIcon",
                           "SpellOrvelleShield/SpellIcon", "SpellMeteor/SpellIcon", "SpellRiftSwap/SpellIcon"}) {
    const engine::UiBox box = s.Box(l + icon);
    EXPECT_GT(box.width, 50.0f * scale) << icon;
    const int own = ForeignIn(picture, box, ProductionUi::Accent, ProductionUi::Surface);
    // At least 15 percent of the box must be neither fill colour: for a 60 by 60 icon that is more
    // than 540 pixels. A missing or blank picture falls short.
    EXPECT_GT(float(own), 0.15f * box.width * box.height) << icon << " draws too little of its own";
  }
  // The spell buttons' and the primary's long lines wrap inside their buttons at the sizes the
  // layout gives them.
  s.ExpectLayoutFits("Canvas/LoadoutPicker", {"SpellDetail", "Spell", "Primary"});
  if (shot.notch > 0) ExpectEmptyInset(picture);
}

// Both tests run at both sizes. Only the second shot has an inset, so the notch checks apply there
// alone.
INSTANTIATE_TEST_SUITE_P(Screens, PickerShot, testing::Values(Shot{1280, 720}, Shot{2400, 1080, 100.0f}),
                         ShotName);

}  // namespace
}  // namespace game
