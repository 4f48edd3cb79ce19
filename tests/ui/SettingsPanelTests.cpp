// The settings panel through the UI driver: the builder's panel over a menu, the controller's
// copy path for a screen without music controls, live changes while dragging, the disk save on
// close read back by a new world, the cover taking the menu's clicks, and the fit into a short
// safe area.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiRect.h"
#include "game/scenes/ScreenCanvas.h"
#include "game/shell/GameSettings.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SafeAreaPanel.h"
#include "game/ui/SettingsPanelBuilder.h"
#include "game/ui/SettingsPanelController.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::Vec2;

// Root of every control lookup below: In("Title") becomes
// "Canvas/SettingsPanel/SafeArea/Content/Title".
constexpr const char* Content = "Canvas/SettingsPanel/SafeArea/Content";

std::string In(const std::string& child) { return std::string(Content) + "/" + child; }

// Gives a path in an empty directory of its own. The process id keeps parallel test processes
// apart, and remove_all clears leftovers of an earlier run that had the same id. The file itself
// is not created here; callers delete parent_path() when done.
fs::path FreshPrefs(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("orvelle-settings-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir / "Preferences.json";
}

// Parses without exceptions: a missing or malformed file gives a discarded value, and the callers'
// at() then throws on it, so the test fails instead of reading a default.
nlohmann::json OnDisk(const fs::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in, nullptr, false);
}

// A menu screen (a button where the panel's close button will be, one under the sliders) with
// the settings panel built over it.
struct PanelScreen {
  engine::World world;
  // Member order matters: world comes first because scope and app take references to it, and
  // driver needs app. Destruction runs backwards, so the scope ends while the world still exists.
  engine::World::Scope scope{world};
  engine::Application app{world};
  testsupport::UiDriver driver{app};
  ScreenCanvas screen;
  SettingsPanelController* panel = nullptr;
  int menuClicks = 0;
  int changes = 0;

  explicit PanelScreen(SettingsPanelOptions options = {}, const fs::path& prefs = {}, int width = 1920,
                       int height = 1080)
      : world(engine::WorldOptions{.prefsPath = prefs.string(),
                                   .resourcesDir = ORVELLE_TEST_RESOURCES_DIR,
                                   .logEcho = false}) {
    // The size is set before the canvas and the panel are built, so the first layout already sees
    // the tested screen.
    world.Slot<engine::Screen>().SetSize(width, height);
    {
      engine::Scene::BuildScope build(world.GetScene());
      screen = BuildScreenCanvas(world.GetScene());
      // Placed at y 30, the same height as the panel's effects row, so a click here has something
      // of the panel above it once the panel is open.
      ProductionUi::Button(*screen.safeArea, "MenuButton", "MENU", {0.0f, 30.0f}, {460.0f, 90.0f},
                           [this] { ++menuClicks; });
      // Though built from the safe area, the panel is found at Canvas/SettingsPanel, beside
      // Canvas/SafeArea and not inside it.
      panel = &SettingsPanelBuilder::Build(*screen.safeArea, options);
    }
    GameSettings::EnsureInitialized();
    // Subscribed after the settings are initialised, so nothing raised while loading is counted.
    // The handler holds this, so the fixture must stay where it was constructed.
    GameSettings::Changed().Subscribe([this] { ++changes; });
    Frames(2);
  }
  void Frames(int n = 1) { driver.RunFrames(n); }
  void Show() {
    panel->Show();
    Frames(2);
  }
  engine::Entity* Find(const std::string& path) { return driver.Find(path); }
  // The path must exist and carry a UiRect; neither pointer is checked, so a wrong name crashes
  // the test.
  engine::UiRect& RectOf(const std::string& path) { return *Find(path)->Find<engine::UiRect>(); }
  // Counts direct children of Content by name. Find returns a single entity and would not reveal a
  // duplicate, which is what the copy test looks for.
  int ChildrenNamed(const std::string& name) {
    int n = 0;
    for (engine::Transform* t : Find(Content)->GetTransform().Children()) n += t->Owner().Name() == name;
    return n;
  }
};

TEST(SettingsPanel, BuiltHiddenWithTheLabelsAndPlacesAndShowsAtTheLayout) {
  PanelScreen ui;
  EXPECT_FALSE(ui.panel->IsOpen());
  EXPECT_FALSE(ui.driver.IsShown("Canvas/SettingsPanel"));
  ui.Show();
  EXPECT_TRUE(ui.panel->IsOpen());

  struct Row {
    const char* path;
    const char* label;
    float y;
  };
  // Heights are offsets from the content's centre: sliders 115 apart (145, 30, -85), switches 80
  // apart (-195, -275, -355), and the close button 100 below the last switch.
  const Row rows[] = {
      {"MasterVolume", "MASTER VOLUME", 145.0f},   {"SfxVolume", "EFFECTS VOLUME", 30.0f},
      {"MusicVolume", "MUSIC VOLUME", -85.0f},     {"MusicEnabled", "MUSIC ENABLED", -195.0f},
      {"HapticsEnabled", "VIBRATION", -275.0f},    {"CameraShakeEnabled", "CAMERA SHAKE", -355.0f},
      {"CloseButton", "CLOSE", -455.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_TRUE(ui.driver.IsShown(In(row.path)));
    EXPECT_EQ(ui.driver.Text(In(row.path) + "/Label"), row.label);
    EXPECT_EQ(ui.RectOf(In(row.path)).AnchoredPosition(), Vec2(0.0f, row.y));
  }
  // With this height the button ends at -455 - 39 = -494, inside the 540 units below the centre of
  // a 1080-unit canvas but outside the 483 of a 966-unit one. That is why the phone cases further
  // down must scale.
  EXPECT_EQ(ui.RectOf(In("CloseButton")).SizeDelta(), Vec2(400.0f, 78.0f));
  EXPECT_EQ(ui.driver.Text(In("Title")), "SETTINGS");
  EXPECT_FLOAT_EQ(ui.panel->ContentScale(), 1.0f) << "1080 units are tall enough";
  // Compares component addresses: the accessor must return the slider found by path, not another
  // one of equal value.
  EXPECT_EQ(ui.panel->MusicVolumeSlider(), ui.Find(In("MusicVolume/Slider"))->Find<engine::Slider>());

  EXPECT_TRUE(ui.driver.Click(In("CloseButton")));
  EXPECT_FALSE(ui.panel->IsOpen());
}

// A screen without music controls: each is copied from its neighbour once, however often the
// panel is shown, and works like the others.
TEST(SettingsPanel, AScreenWithoutMusicControlsGetsEachOnceAndTheyWork) {
  PanelScreen ui({.musicControls = false});
  // An assert, because the counts below prove nothing if the builder had already made the row.
  ASSERT_EQ(ui.ChildrenNamed("MusicVolume"), 0);
  // Three open and close rounds plus the Show after them make four openings; copying on each would
  // leave four rows named MusicVolume.
  for (int i = 0; i < 3; ++i) {
    ui.Show();
    EXPECT_TRUE(ui.driver.Click(In("CloseButton")));
  }
  ui.Show();
  EXPECT_EQ(ui.ChildrenNamed("MusicVolume"), 1);
  EXPECT_EQ(ui.ChildrenNamed("MusicEnabled"), 1);
  // The sources are counted too: a copy that kept its source's name would show up here as a second
  // MasterVolume or HapticsEnabled.
  EXPECT_EQ(ui.ChildrenNamed("MasterVolume"), 1);
  EXPECT_EQ(ui.ChildrenNamed("HapticsEnabled"), 1);
  EXPECT_EQ(ui.driver.Text(In("MusicVolume/Label")), "MUSIC VOLUME");
  EXPECT_EQ(ui.driver.Text(In("MusicEnabled/Label")), "MUSIC ENABLED");
  EXPECT_EQ(ui.driver.Text(In("MasterVolume/Label")), "MASTER VOLUME") << "the original keeps its text";
  EXPECT_EQ(ui.RectOf(In("MusicVolume")).AnchoredPosition(), Vec2(0.0f, -85.0f));
  EXPECT_EQ(ui.RectOf(In("MusicEnabled")).AnchoredPosition(), Vec2(0.0f, -195.0f));

  engine::Slider* music = ui.panel->MusicVolumeSlider();
  engine::Toggle* musicOn = ui.panel->MusicEnabledToggle();
  ASSERT_TRUE(music && musicOn);
  EXPECT_NE(music, ui.panel->MasterVolumeSlider());
  // Wiring on each of the four openings would give 4 here, and one click or drag step would then
  // be handled four times.
  EXPECT_EQ(music->ValueChanged.Count(), 1u) << "one handler, however often wired";
  EXPECT_EQ(musicOn->ValueChanged.Count(), 1u);
  EXPECT_EQ(ui.panel->CloseButton()->Clicked.Count(), 1u);
  EXPECT_FLOAT_EQ(music->Value(), GameSettings::MusicVolume());

  // Dragging the copy moves the music volume, not the master volume.
  const engine::UiBox track = ui.RectOf(In("MusicVolume/Slider")).ScreenBox();
  // Starts at the middle of the track and ends a fifth of the way along, so a slider running from
  // 0 to 1 must end near 0.2.
  ui.driver.DragAt(track.Center(), {track.x + track.width * 0.2f, track.Center().y});
  EXPECT_NEAR(GameSettings::MusicVolume(), 0.2f, 0.01f);
  // The store and the master slider are checked separately, since a wrongly wired copy could
  // change one without the other.
  EXPECT_FLOAT_EQ(GameSettings::MasterVolume(), GameSettings::DefaultMasterVolume);
  EXPECT_FLOAT_EQ(ui.panel->MasterVolumeSlider()->Value(), 1.0f);

  // The click flips the switch, so the false below means something only if it starts out true.
  ASSERT_TRUE(GameSettings::MusicEnabled());
  EXPECT_TRUE(ui.driver.Click(In("MusicEnabled")));
  EXPECT_FALSE(GameSettings::MusicEnabled());
  EXPECT_TRUE(GameSettings::HapticsEnabled()) << "the vibration switch it was copied from is not touched";
  EXPECT_TRUE(ui.panel->HapticsToggle()->IsOn());
}

// Every engine and kit component the panel is made of can be copied: a copy of the whole panel
// leaves out only the controller, and every control of the copy draws with the copy's parts.
TEST(SettingsPanel, ThePanelCopiesWhole) {
  PanelScreen ui;
  std::vector<std::string> warnings;
  ui.world.GetLog().MessageReceived.Subscribe([&](const std::string& text, const std::string&, engine::LogType type) {
    if (type == engine::LogType::Warning) warnings.push_back(text);
  });
  engine::Entity& original = *ui.Find("Canvas/SettingsPanel");
  engine::Entity& copy = ui.world.GetScene().Copy(original, original.GetTransform().Parent());
  // Exactly one warning: any further component that could not be copied would add its own.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("SettingsPanelController"), std::string::npos) << warnings[0];
  EXPECT_EQ(copy.Find<SettingsPanelController>(), nullptr);
  // The original is hidden and the copy has no controller to open it, so it is switched on by hand
  // before a frame lays it out.
  copy.SetActive(true);
  ui.Frames();
  const auto controls = copy.FindAllInChildren<engine::UiControl>(true);
  // Three sliders, three switches and the close button.
  EXPECT_EQ(controls.size(), 7u);
  for (engine::UiControl* control : controls) {
    ASSERT_NE(control->TargetVisual(), nullptr);
    // A reference still pointing into the original would make the copy's control change the look
    // of the original's parts.
    EXPECT_TRUE(control->TargetVisual()->GetTransform().IsChildOf(copy.GetTransform()));
  }
  for (engine::Toggle* toggle : copy.FindAllInChildren<engine::Toggle>(true)) {
    EXPECT_TRUE(toggle->Checkmark()->GetTransform().IsChildOf(copy.GetTransform()));
  }
  auto* closeLabel = copy.FindChild("SafeArea/Content/CloseButton/Label")->Find<engine::Label>();
  EXPECT_EQ(closeLabel->Text(), "CLOSE");
  EXPECT_GT(closeLabel->Rect().ScreenBox().width, 0.0f);
  EXPECT_NE(copy.FindChild("SafeArea")->Find<SafeAreaPanel>(), nullptr);
}

TEST(SettingsPanel, ShowingSetsTheControlsFromTheStoreWithoutWritingBack) {
  PanelScreen ui;
  GameSettings::SetMasterVolume(0.3f);
  GameSettings::SetSfxVolume(0.8f);
  GameSettings::SetMusicVolume(0.55f);
  GameSettings::SetHapticsEnabled(false);
  // Clears the pending flag left by the setters, so a pending save after Show could only come from
  // showing. The change count is taken afterwards for the same reason.
  GameSettings::Commit();
  const int before = ui.changes;
  ui.Show();
  EXPECT_FLOAT_EQ(ui.panel->MasterVolumeSlider()->Value(), 0.3f);
  EXPECT_FLOAT_EQ(ui.panel->SfxVolumeSlider()->Value(), 0.8f);
  EXPECT_FLOAT_EQ(ui.panel->MusicVolumeSlider()->Value(), 0.55f);
  EXPECT_FALSE(ui.panel->HapticsToggle()->IsOn());
  EXPECT_TRUE(ui.panel->CameraShakeToggle()->IsOn());
  EXPECT_EQ(ui.changes, before);
  EXPECT_FALSE(GameSettings::HasPendingSave());
}

// Live: every effective step of a drag reaches the store and raises Changed once; the disk
// save waits for the panel to close, and a new world reads the saved value.
TEST(SettingsPanel, DraggingIsLiveTheCloseSavesAndANewWorldReadsItBack) {
  const fs::path prefs = FreshPrefs("drag");
  // Declared outside the block so that the value outlives the first world, which is destroyed
  // before the second one opens the same file.
  float dragged = 0.0f;
  {
    PanelScreen ui({}, prefs);
    ui.Show();
    engine::Slider* sfx = ui.panel->SfxVolumeSlider();
    std::vector<float> seen;
    // Records the slider's values, dropping immediate repeats, as a reference for how often the
    // store should report a change.
    sfx->ValueChanged.Subscribe([&](float v) {
      if (seen.empty() || seen.back() != v) seen.push_back(v);
    });
    const int before = ui.changes;
    const engine::UiBox track = ui.RectOf(In("SfxVolume/Slider")).ScreenBox();
    // Press at 80 % (the stored value: no change), drag to 35 % in steps, then hold still.
    testsupport::UiDriver& d = ui.driver;
    d.DragAt({track.x + track.width * 0.8f, track.Center().y}, {track.x + track.width * 0.35f, track.Center().y}, 6);
    dragged = GameSettings::SfxVolume();
    EXPECT_NEAR(dragged, 0.35f, 0.01f);
    EXPECT_FLOAT_EQ(sfx->Value(), dragged);
    ASSERT_GE(seen.size(), 5u);
    // Counts real steps, starting from the default. A press reporting 0.8 adds nothing; going on
    // to 0.725 and 0.65 adds two. Differences up to 1e-6 are taken as rounding, not as changes.
    int effective = 0;
    float last = GameSettings::DefaultSfxVolume;
    for (float v : seen) {
      effective += std::abs(v - last) > 1e-6f;
      last = v;
    }
    EXPECT_EQ(ui.changes - before, effective) << "one Changed per effective change";
    EXPECT_TRUE(GameSettings::HasPendingSave());
    // The key must already be in the file with its default, as at() throws on a missing key.
    EXPECT_FLOAT_EQ(OnDisk(prefs).at(std::string(GameSettings::SfxVolumeKey)).get<float>(),
                    GameSettings::DefaultSfxVolume)
        << "not on disk during the drag";

    EXPECT_TRUE(ui.driver.Click(In("CloseButton")));
    EXPECT_FALSE(GameSettings::HasPendingSave());
    EXPECT_FLOAT_EQ(OnDisk(prefs).at(std::string(GameSettings::SfxVolumeKey)).get<float>(), dragged);
  }
  PanelScreen next({}, prefs);
  // Read before the panel is shown, so this checks what the new world loaded; the slider is
  // checked after Show.
  EXPECT_FLOAT_EQ(GameSettings::SfxVolume(), dragged);
  next.Show();
  EXPECT_FLOAT_EQ(next.panel->SfxVolumeSlider()->Value(), dragged);
  fs::remove_all(prefs.parent_path());
}

TEST(SettingsPanel, CommitsOnPauseQuitDestructionAndAnyHide) {
  const fs::path prefs = FreshPrefs("commit");
  PanelScreen ui({}, prefs);
  ui.Show();
  // Makes a change and reports whether a save is now pending. Without this check, the later
  // "nothing pending" would also pass if the change had never registered.
  auto pending = [](auto change) {
    change();
    return GameSettings::HasPendingSave();
  };
  EXPECT_TRUE(pending([] { GameSettings::SetCameraShakeEnabled(false); }));
  ui.app.NotifyPause(false);
  EXPECT_TRUE(GameSettings::HasPendingSave()) << "resuming saves nothing";
  ui.app.NotifyPause(true);
  EXPECT_FALSE(GameSettings::HasPendingSave());
  // The switch is stored as a number, with 0 for off.
  EXPECT_EQ(OnDisk(prefs).at(std::string(GameSettings::CameraShakeEnabledKey)).get<int>(), 0);

  ui.panel->Hide();
  EXPECT_TRUE(pending([] { GameSettings::SetMasterVolume(0.4f); }));
  ui.panel->Hide();  // already hidden: still commits
  EXPECT_FALSE(GameSettings::HasPendingSave());

  // Reopened so that the next change is saved by destroying an open panel, with no Hide in
  // between.
  ui.Show();
  EXPECT_TRUE(pending([] { GameSettings::SetMasterVolume(0.6f); }));
  // From here on ui.panel points to a destroyed component, so the remaining checks go through the
  // settings and the file.
  ui.world.GetScene().Destroy(ui.panel->Owner());
  ui.Frames();
  EXPECT_FALSE(GameSettings::HasPendingSave());
  EXPECT_FLOAT_EQ(OnDisk(prefs).at(std::string(GameSettings::MasterVolumeKey)).get<float>(), 0.6f);
  fs::remove_all(prefs.parent_path());
}

TEST(SettingsPanel, TheOpenPanelTakesTheClicksOfTheMenuBelow) {
  PanelScreen ui;
  // Shows that the button works while the panel is hidden; otherwise the refused click below could
  // have another cause.
  EXPECT_TRUE(ui.driver.Click("Canvas/SafeArea/MenuButton"));
  EXPECT_EQ(ui.menuClicks, 1);
  ui.Show();
  // The point is kept because the driver's Click by path refuses a covered button, while ClickAt
  // presses whatever lies there.
  const Vec2 menu = ui.driver.CenterOf("Canvas/SafeArea/MenuButton");
  EXPECT_FALSE(ui.driver.Click("Canvas/SafeArea/MenuButton"));
  ui.driver.ClickAt(menu);  // lands on the effects slider's row
  ui.driver.ClickAt({40.0f, 1040.0f});  // empty corner of the cover
  EXPECT_EQ(ui.menuClicks, 1);
  // A click on the empty cover is swallowed and does not close the panel either.
  EXPECT_TRUE(ui.panel->IsOpen());
  EXPECT_NE(ui.driver.WhatIsAt({40.0f, 1040.0f}).find("SettingsPanel"), std::string::npos);
  EXPECT_TRUE(ui.driver.Click(In("CloseButton")));
  EXPECT_TRUE(ui.driver.Click("Canvas/SafeArea/MenuButton"));
  EXPECT_EQ(ui.menuClicks, 2);
}

// The fit: on a 20:9 phone the canvas is 966 units tall and the close button would end below
// the screen; the content shrinks uniformly until every control lies inside the safe area.
struct FitCase {
  int width, height;
  engine::ScreenRect safe;  // empty: the whole screen
  bool scaled;
};

class SettingsPanelFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(SettingsPanelFit, EveryControlLiesInsideTheSafeAreaAndNoLabelOverflows) {
  const FitCase c = GetParam();
  PanelScreen ui({}, {}, c.width, c.height);
  // Set before Show, whose frames then lay the panel out inside it. A zero width leaves the
  // screen's own safe area in place.
  if (c.safe.width > 0.0f) ui.world.Slot<engine::Screen>().SetEmulatedSafeArea(c.safe);
  ui.Show();
  // Read back from the screen, since an empty rectangle in the case stands for the whole screen.
  const engine::ScreenRect safe = ui.world.Slot<engine::Screen>().SafeArea();
  if (c.scaled) {
    EXPECT_LT(ui.panel->ContentScale(), 1.0f);
  } else {
    EXPECT_FLOAT_EQ(ui.panel->ContentScale(), 1.0f);
  }
  const char* controls[] = {"Title", "MasterVolume", "SfxVolume", "MusicVolume", "MusicEnabled",
                            "HapticsEnabled", "CameraShakeEnabled", "CloseButton"};
  for (const char* name : controls) {
    SCOPED_TRACE(name);
    const engine::UiBox box = ui.RectOf(In(name)).ScreenBox();
    // Half a pixel of tolerance on each side for rounding.
    EXPECT_GE(box.x, safe.x - 0.5f);
    EXPECT_GE(box.y, safe.y - 0.5f);
    EXPECT_LE(box.x + box.width, safe.x + safe.width + 0.5f);
    EXPECT_LE(box.y + box.height, safe.y + safe.height + 0.5f);
  }
  // No label's text runs past its rectangle: one line each, the caret inside the width.
  for (engine::Label* label : ui.Find("Canvas/SettingsPanel")->FindAllInChildren<engine::Label>()) {
    SCOPED_TRACE(label->Text());
    // Brings the text layout up to date at the canvas's density before lines and caret are read.
    label->UpdateLayout(label->Rect().RootCanvas()->PixelDensity());
    // Both checks are needed: text that wraps stays within the width but has two lines, and text
    // that does not wrap can run past the edge.
    EXPECT_EQ(label->LineCount(), 1);
    EXPECT_LE(label->CaretAfterText().x, label->Rect().LocalBox().width + 0.5f);
  }
  // Positions keep their proportions: the close button stays 100 units (scaled) below the last
  // switch.
  const float s = ui.panel->ContentScale();
  // The scale goes into the positions and sizes themselves: at 0.9 the button would sit at -409.5
  // and be 360 wide.
  EXPECT_NEAR(ui.RectOf(In("CloseButton")).AnchoredPosition().y, -455.0f * s, 0.01f);
  EXPECT_NEAR(ui.RectOf(In("CloseButton")).SizeDelta().x, 400.0f * s, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SettingsPanelFit,
    ::testing::Values(FitCase{1920, 1080, {}, false}, FitCase{1280, 720, {}, false},
                      FitCase{2400, 1080, {}, true}, FitCase{2400, 1080, {100.0f, 0.0f, 2300.0f, 1080.0f}, true},
                      FitCase{2400, 1080, {100.0f, 90.0f, 2200.0f, 990.0f}, true},
                      FitCase{1080, 2400, {}, false}),
    [](const auto& info) {
      // The index keeps the names unique, as three cases share one size: 2400x1080_2, 2400x1080_3
      // and 2400x1080_4.
      return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
             std::to_string(info.index);
    });

TEST(SettingsPanel, TheFitFollowsTheSafeAreaAndComesBackToFullSize) {
  PanelScreen ui({}, {}, 2400, 1080);
  ui.Show();
  const float phone = ui.panel->ContentScale();
  EXPECT_LT(phone, 1.0f);
  // 120 pixels are taken from the bottom, leaving 960 of 1080 in height.
  ui.world.Slot<engine::Screen>().SetEmulatedSafeArea({100.0f, 120.0f, 2200.0f, 960.0f});
  ui.Frames(2);
  EXPECT_LT(ui.panel->ContentScale(), phone) << "a bottom inset shrinks it more";
  ui.world.Slot<engine::Screen>().ClearEmulatedSafeArea();
  ui.world.Slot<engine::Screen>().SetSize(1920, 1080);
  ui.Frames(2);
  EXPECT_FLOAT_EQ(ui.panel->ContentScale(), 1.0f);
  EXPECT_EQ(ui.RectOf(In("CloseButton")).AnchoredPosition(), Vec2(0.0f, -455.0f));
  EXPECT_EQ(ui.RectOf(In("CloseButton")).SizeDelta(), Vec2(400.0f, 78.0f));
  // The font size is part of the fit as well and must return to its full value along with the
  // rectangles.
  EXPECT_FLOAT_EQ(ui.Find(In("MasterVolume/Label"))->Find<engine::Label>()->FontSize(), 28.0f);
  // Shown again on the phone: scaled from the full layout, never twice.
  ui.panel->Hide();
  // Resized while hidden, so the fit has to be right by the time Show has run its frames.
  ui.world.Slot<engine::Screen>().SetSize(2400, 1080);
  ui.Show();
  EXPECT_FLOAT_EQ(ui.panel->ContentScale(), phone);
  // Scaling an already scaled layout would give 28 times the square of the phone scale.
  EXPECT_NEAR(ui.Find(In("MasterVolume/Label"))->Find<engine::Label>()->FontSize(), 28.0f * phone, 1e-3f);
}

}  // namespace
}  // namespace game
