// The real "MainMenu" through the UI driver: its screens and their layout, the offline way into a
// match with exactly the player's choices, the back button (one effect per press whatever order
// its readers run in), the hand-over records of an online match, F3 and the developer entry,
// and the quick-play restart with a stand-in online panel and pending-request source.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/core/ApplicationEvents.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/RunningPlatform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/shell/GameSettings.h"
#include "game/shell/MenuReturnIntent.h"
#include "game/shell/OnlineSessionIntent.h"
#include "game/shell/PendingOnlineRequest.h"
#include "game/spells/LoadoutPreference.h"
#include "game/spells/SpellLoadout.h"
#include "game/ui/GameModePicker.h"
#include "game/ui/IOnlineMenuPanel.h"
#include "game/ui/LoadoutPicker.h"
#include "game/ui/MainMenuController.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SettingsPanelController.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using Scene = MainMenuScene;

// Both prefixes end in a slash so a button's name can be appended directly: ModePicker +
// "Continue" gives "Canvas/GameModePicker/SafeArea/Continue".
const std::string ModePicker = "Canvas/GameModePicker/SafeArea/";
const std::string Loadout = "Canvas/LoadoutPicker/SafeArea/";

// The online menu panel as the main menu sees it, counting what it is asked.
class FakeOnlineMenu : public engine::Component, public IOnlineMenuPanel {
 public:
  void SetNavigation(MainMenuController* menu) override { navigation = menu; }
  void Show() override { open = true; }
  void Hide() override { open = false; }
  bool IsOpen() const override { return open; }
  // Stores the frame number rather than a bare count, so the restart tests can check both how
  // often quick play began and in exactly which frame.
  void BeginQuickPlay() override { quickPlays.push_back(engine::World::Current().GetTime().FrameCount()); }
  // The answer tells the menu whether the panel used the press. A test sets usesBack to choose it,
  // while backs counts how often the panel was asked.
  bool HandleHardwareBack() override {
    ++backs;
    return usesBack;
  }

  MainMenuController* navigation = nullptr;
  bool open = false;
  bool usesBack = false;
  int backs = 0;
  std::vector<std::uint64_t> quickPlays;
};

// The game's menu and offline arena on a fresh preferences file, optionally with the stand-in
// online panel; the log's errors are kept.
struct MenuWorld {
  // Declared before the world because the world's options read this path, and members are
  // initialised in declaration order.
  fs::path prefsFile;
  engine::World world;
  // Keeps this world current for the whole life of the fixture, which is what lets tests use
  // statics such as GameSettings and LoadoutPicker::OpenPicker. It follows the world and precedes
  // the app and the driver, so they are built, and later destroyed, while it is in force.
  engine::World::Scope scope{world};
  engine::Application app{world};
  testsupport::UiDriver driver{app};
  // Stays empty unless the fixture was made with the online menu and the scene has been built.
  engine::Ref<FakeOnlineMenu> online;
  std::vector<std::string> errors;

  explicit MenuWorld(const std::string& name, bool withOnlineMenu = false)
      : prefsFile(PrepareFile(name)),
        world(engine::WorldOptions{.prefsPath = prefsFile.string(),
                                   .resourcesDir = ORVELLE_TEST_RESOURCES_DIR,
                                   .logEcho = false}) {
    // The handler captures this, as the scene builder below does, so a MenuWorld has to stay where
    // it was constructed.
    world.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Error) errors.push_back(text);
    });
    // Registering only stores the builder; it runs when Open loads the scene. That leaves a test
    // room to set preferences, intents or a paused clock beforehand.
    world.Scenes().Register(std::string(Scene::Name), [this, withOnlineMenu](engine::Scene& scene) {
      if (!withOnlineMenu) return Scene::Build(scene, {});
      Scene::Build(scene, [this](engine::Entity& safeArea) {
        auto& fake = ProductionUi::Rect(safeArea, "OnlineMenu", {}, {100.0f, 100.0f}).Owner().Add<FakeOnlineMenu>();
        online = &fake;
        return engine::MakeRef<IOnlineMenuPanel>(&fake);
      });
    });
    // The offline arena is the one other scene registered here. The network arena is left out, and
    // the developer entry test depends on its load being refused.
    PrototypeArenaScene::Register(world.Scenes(), {.autoplay = false, .view = false});
  }

  // Loads the menu and runs the frame in which it starts.
  void Open() {
    EXPECT_TRUE(world.Scenes().Load(Scene::Name));
    Frame();
  }
  void Frame() { app.Frame(1.0 / 60.0); }
  const std::string& Active() { return world.Scenes().ActiveSceneName(); }
  MainMenuController& Menu() { return *world.GetScene().FindFirst<MainMenuController>(); }
  SettingsPanelController& Settings() { return *world.GetScene().FindFirst<SettingsPanelController>(true); }
  bool QuitRequested() { return engine::ApplicationEvents::Current().QuitRequested(); }

 private:
  // Static because it runs in the initialiser list before the members exist. The process id
  // separates parallel test processes, and the name separates tests within one process, so each
  // fixture needs its own name. The old directory is wiped and the file itself is not created, so
  // preferences start out empty.
  static fs::path PrepareFile(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("orvelle-menu-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir / "Preferences.json";
  }
};

// ---------------------------------------------------------------------------------------------
// The screens as laid out.

struct Element {
  std::string_view path;  // under the menu's screens
  const char* text;
  float x, y, width, height, font;
  engine::Color color;    // the label's colour
};

// A plain text element carries its label itself, while a button has it on a child, so the object
// is tried first and its children second. A null entity gives null, which the caller can assert
// on.
engine::Label* LabelOf(engine::Entity* e) {
  if (!e) return nullptr;
  if (auto* label = e->Find<engine::Label>()) return label;
  return e->FindInChildren<engine::Label>(true);
}

TEST(MainMenu, BuildsHomeAndPlayWithTheirTextsPositionsSizesFontsAndColours) {
  MenuWorld w("layout");
  w.Open();
  using UI = ProductionUi;
  // Each row holds the path under the menu, the exact text with its line breaks, the anchored
  // position, the size, the font size and the label's colour. A deliberate layout change has to be
  // made here as well.
  const Element elements[] = {
      {"HomeScreen/Brand", "ORVELLE\nSKORRUN", -340, 100, 620, 240, 76, UI::Accent},
      {"HomeScreen/Tagline", "Outplay. Outlast.\nBe the last wizard standing.", -340, -100, 620, 120, 30, UI::Muted},
      {"HomeScreen/Rules", "2–4 players  •  First to 5 wins\nOffline with bots or online with players", -340, -235,
       620, 100, 24, UI::Ink},
      {"HomeScreen/PlayButton", "PLAY", 390, 145, 460, 105, 28, UI::Background},
      {"HomeScreen/LoadoutPreference", "LOADOUT", 390, 20, 460, 90, 28, UI::Ink},
      {"HomeScreen/SettingsButton", "SETTINGS", 390, -90, 460, 90, 28, UI::Ink},
      {"HomeScreen/QuitButton", "QUIT", 390, -200, 460, 75, 28, UI::Ink},
      {"PlayScreen/Title", "PLAY", 0, 320, 1000, 85, 52, UI::Accent},
      {"PlayScreen/QuickPlayButton", "QUICK PLAY\nFind players • Orvelle Survival", 0, 155, 740, 110, 28,
       UI::Background},
      {"PlayScreen/OnlineButton", "PRIVATE ROOM\nPlay together with a room code", 0, 20, 740, 110, 28, UI::Ink},
      {"PlayScreen/OfflineButton", "OFFLINE\nPlay now against three bots", 0, -115, 740, 110, 28, UI::Ink},
      {"PlayScreen/ServiceStatus", "", 0, -220, 1000, 70, 23, UI::Ink},
      {"PlayScreen/PlayBack", "BACK", 0, -295, 320, 75, 28, UI::Ink},
  };
  for (const Element& e : elements) {
    SCOPED_TRACE(std::string(e.path));
    engine::Entity* object = w.driver.Find(std::string(Scene::MenuPath) + "/" + std::string(e.path));
    // Asserted rather than expected, because the following lines dereference the object.
    ASSERT_NE(object, nullptr);
    const auto* rect = object->Find<engine::UiRect>();
    EXPECT_EQ(rect->AnchoredPosition(), engine::Vec2(e.x, e.y));
    EXPECT_EQ(rect->SizeDelta(), engine::Vec2(e.width, e.height));
    const engine::Label* label = LabelOf(object);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), e.text);
    EXPECT_EQ(label->FontSize(), e.font);
    // Compares the effective colour, so the row has to match what the label resolves to rather
    // than just a colour assigned to it.
    EXPECT_EQ(label->EffectiveColor(), e.color);
  }
  // The brand and tagline read from the left edge of their rectangles.
  EXPECT_EQ(LabelOf(w.driver.Find(std::string(Scene::HomePath) + "/Brand"))->Alignment(),
            engine::TextAlignment::MiddleLeft);

  // The developer entry: bottom-left of the safe area, hidden until F3.
  engine::Entity* dev = w.driver.Find(Scene::DeveloperEntryPath);
  ASSERT_NE(dev, nullptr);
  const auto* devRect = dev->Find<engine::UiRect>();
  EXPECT_EQ(devRect->AnchorMin(), engine::Vec2(0.0f, 0.0f));
  EXPECT_EQ(devRect->AnchoredPosition(), engine::Vec2(150.0f, 55.0f));
  EXPECT_EQ(devRect->SizeDelta(), engine::Vec2(220.0f, 65.0f));
  EXPECT_EQ(w.driver.Text(Scene::DeveloperEntryPath), "DEV • LAN");
  EXPECT_FALSE(w.driver.IsShown(Scene::DeveloperEntryPath));

  // Home shows, Play does not; the scene's own buttons are put away; the menu is drawn first.
  EXPECT_EQ(w.Menu().Screen(), MenuScreen::Home);
  EXPECT_TRUE(w.driver.IsShown(Scene::PlayButtonPath));
  EXPECT_FALSE(w.driver.IsShown(Scene::OfflineButtonPath));
  for (const char* own : {"PlayButton", "SettingsButton", "QuitButton", "NetworkPrototypeButton", "OnlineButton"}) {
    EXPECT_FALSE(w.driver.Find(std::string("Canvas/SafeArea/") + own)->ActiveSelf()) << own;
  }
  EXPECT_EQ(w.driver.Find(Scene::MenuPath)->GetTransform().SiblingIndex(), 0);
  EXPECT_FALSE(w.Settings().IsOpen());
}

// ---------------------------------------------------------------------------------------------
// Offline into a match with the player's choices.

struct ChainCase {
  const char* name;
  GameMode mode;
  int arenaPresses;  // presses of the arena button (random → first → second → third)
  // Slot buttons count from 1, so the pair {1, "SpellMeteor"} clicks "Custom1" and then
  // "SpellMeteor", and the spell is expected as the first of the player's choices.
  std::vector<std::pair<int, const char*>> spells;  // slot button, spell button
  PlayerLoadout expected;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name instead
// of its raw bytes.
void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }

class OfflineChain : public testing::TestWithParam<ChainCase> {};

// Goes the whole way by clicks, from Home through Play, the mode picker and the loadout picker,
// and then inspects the arena that was loaded. The choices are read from the arena's own
// components, so a value lost anywhere in the hand-over shows up here.
TEST_P(OfflineChain, ReachesTheArenaWithTheModeTheArenaAndTheLoadoutChosen) {
  const ChainCase& c = GetParam();
  MenuWorld w(std::string("chain-") + c.name);
  w.Open();
  ASSERT_TRUE(w.driver.Click(Scene::PlayButtonPath));
  ASSERT_TRUE(w.driver.Click(Scene::OfflineButtonPath));
  ASSERT_TRUE(w.driver.Click(ModePicker + (c.mode == GameMode::SuddenSkorrun ? "SuddenSkorrun" : "OrvelleSurvival")));
  // The selection starts at random, so three presses pass the first and second arenas and stop at
  // the third, which is index 2 in the catalog. Zero presses leave it untouched.
  for (int i = 0; i < c.arenaPresses; ++i) ASSERT_TRUE(w.driver.Click(ModePicker + "ArenaSelection"));
  ASSERT_TRUE(w.driver.Click(ModePicker + "Continue"));
  ASSERT_NE(LoadoutPicker::OpenPicker(), nullptr);
  EXPECT_EQ(w.driver.Text(Loadout + "Ready"), "START MATCH");
  for (const auto& [slot, spell] : c.spells) {
    ASSERT_TRUE(w.driver.Click(Loadout + "Custom" + std::to_string(slot)));
    ASSERT_TRUE(w.driver.Click(Loadout + spell));
  }
  ASSERT_TRUE(w.driver.Click(Loadout + "Ready"));
  // One frame is given to the scene change and, once the arena is active, another runs before its
  // components are examined.
  w.Frame();
  ASSERT_EQ(w.Active(), "PrototypeArena");
  w.Frame();

  engine::Scene& arena = w.world.GetScene();
  const auto* authority = arena.FindFirst<LocalGameplayAuthority>();
  ASSERT_NE(authority, nullptr);
  EXPECT_EQ(authority->Rules().Mode(), c.mode);
  const auto* collapse = arena.FindFirst<OrvelleCollapseController>();
  ASSERT_NE(collapse, nullptr);
  // The sudden mode is recognised by a collapse controller that is not dynamic; the other mode has
  // to carry the definition picked in the menu.
  if (c.mode == GameMode::SuddenSkorrun) {
    EXPECT_FALSE(collapse->IsDynamic()) << "the fixed arena";
  } else {
    const auto catalog = ArenaCatalog::Load();
    // The catalog must hold at least three arenas before index 2 is read.
    ASSERT_GE(catalog->Count(), 3);
    ASSERT_TRUE(collapse->Definition());
    EXPECT_EQ(collapse->Definition()->ArenaId(), catalog->At(2)->ArenaId()) << "the catalog's third arena";
  }
  const SpellLoadout* player = nullptr;
  // The search takes in the loadouts of the whole arena, so the player's one is picked out by its
  // owner's name.
  for (SpellLoadout* loadout : arena.FindAll<SpellLoadout>(true)) {
    if (loadout->Owner().Name() == "Player") player = loadout;
  }
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Choices(), c.expected);
}

// The two cases differ in mode, arena presses and all three spells, so a default that slipped
// through could not satisfy both.
INSTANTIATE_TEST_SUITE_P(
    MainMenu, OfflineChain,
    testing::Values(ChainCase{"SuddenSkorrun",
                              GameMode::SuddenSkorrun,
                              0,
                              {{1, "SpellGravityWell"}, {2, "SpellRicochetOrb"}, {3, "SpellElectricShock"}},
                              {SpellId::GravityWell, SpellId::RicochetOrb, SpellId::ElectricShock}},
                    ChainCase{"OrvelleSurvival",
                              GameMode::OrvelleSurvival,
                              3,
                              {{1, "SpellMeteor"}, {2, "SpellOrvelleShield"}, {3, "SpellRiftSwap"}},
                              {SpellId::Meteor, SpellId::OrvelleShield, SpellId::RiftSwap}}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The back button: one effect per press, whichever reader runs first.

// Runs one of the readers before everything else in the frame, so that a case runs the readers
// in the other order than the scene's own (the menu is older than any picker).
class FirstReader : public engine::Component {
 public:
  // Lower orders run earlier, so this component gets the frame before the menu and the pickers do.
  int ExecutionOrder() const override { return -1000; }
  void OnFrame() override {
    // The chosen reader is called by hand here and still gets its regular call later in the same
    // frame. A press must therefore be used up by the first call, or the later ones would act on
    // it again.
    if (pickerFirst) {
      if (LoadoutPicker* picker = LoadoutPicker::OpenPicker()) return picker->OnFrame();
      if (GameModePicker* picker = GameModePicker::OpenPicker()) return picker->OnFrame();
    }
    // Also reached when the picker should go first but none is open, so those runs still start
    // with the menu.
    if (auto* menu = GetScene().FindFirst<MainMenuController>()) menu->OnFrame();
  }
  bool pickerFirst = false;
};

struct BackCase {
  const char* name;
  // Applied to the running platform before the menu opens. The two Home cases differ in nothing
  // else and expect opposite results: a quit request on Android and no effect on desktop.
  bool android;
  std::function<void(MenuWorld&)> arrange;
  std::function<void(MenuWorld&)> expect;
};

void ToPlay(MenuWorld& w) { ASSERT_TRUE(w.driver.Click(Scene::PlayButtonPath)); }
// The helpers build on one another: ToPlay, then ToModePicker, then ToOfflineLoadout.
// SuddenSkorrun is clicked because the picker otherwise stands at OrvelleSurvival, so a choice
// that was lost on the way back would be noticed.
void ToModePicker(MenuWorld& w) {
  ToPlay(w);
  ASSERT_TRUE(w.driver.Click(Scene::OfflineButtonPath));
  ASSERT_TRUE(w.driver.Click(ModePicker + "SuddenSkorrun"));
}
void ToOfflineLoadout(MenuWorld& w) {
  ToModePicker(w);
  ASSERT_TRUE(w.driver.Click(ModePicker + "Continue"));
}

// Each row names a starting state, how to reach it by clicks, and what one back press must leave
// behind. The table is static because the BackRun values keep pointers into it.
const BackCase BackCases[] = {
    {"OfflineLoadoutPicker", true, ToOfflineLoadout,
     [](MenuWorld& w) {
       EXPECT_EQ(LoadoutPicker::OpenPicker(), nullptr);
       ASSERT_NE(GameModePicker::OpenPicker(), nullptr) << "back reopens the mode picker, which keeps it";
       EXPECT_EQ(GameModePicker::OpenPicker()->Mode(), GameMode::SuddenSkorrun);
       EXPECT_EQ(w.Menu().Screen(), MenuScreen::Play);
     }},
    {"HomeLoadoutPicker", true, [](MenuWorld& w) { ASSERT_TRUE(w.driver.Click(Scene::LoadoutButtonPath)); },
     [](MenuWorld& w) {
       // Opened from Home, the loadout picker has no mode picker to go back to, so both must be
       // closed and the press must not carry on into a quit.
       EXPECT_EQ(LoadoutPicker::OpenPicker(), nullptr);
       EXPECT_EQ(GameModePicker::OpenPicker(), nullptr);
       EXPECT_FALSE(w.QuitRequested());
     }},
    {"ModePicker", true, ToModePicker,
     [](MenuWorld& w) {
       EXPECT_EQ(GameModePicker::OpenPicker(), nullptr);
       EXPECT_EQ(w.Menu().Screen(), MenuScreen::Play);
     }},
    {"SettingsOpen", true, [](MenuWorld& w) { ASSERT_TRUE(w.driver.Click(Scene::SettingsButtonPath)); },
     [](MenuWorld& w) {
       // Settings lie over Home, where a back press on Android would quit. Closing the panel has
       // to be the only effect, hence the checks on the screen and on the quit request.
       EXPECT_FALSE(w.Settings().IsOpen());
       EXPECT_EQ(w.Menu().Screen(), MenuScreen::Home);
       EXPECT_FALSE(w.QuitRequested());
     }},
    {"Play", true, ToPlay,
     [](MenuWorld& w) {
       EXPECT_EQ(w.Menu().Screen(), MenuScreen::Home);
       EXPECT_TRUE(w.driver.IsShown(Scene::PlayButtonPath));
       EXPECT_FALSE(w.QuitRequested());
     }},
    {"PrivateRoom", true,
     [](MenuWorld& w) {
       ToPlay(w);
       ASSERT_TRUE(w.driver.Click(Scene::PrivateRoomButtonPath));
     },
     [](MenuWorld& w) {
       // Back from the private room leads straight to Home, not to Play. There is no online panel
       // in this fixture, so the menu handles the press itself.
       EXPECT_EQ(w.Menu().Screen(), MenuScreen::Home);
       EXPECT_FALSE(w.QuitRequested());
     }},
    {"HomeOnAndroid", true, [](MenuWorld&) {},
     [](MenuWorld& w) {
       // Quitting by the back button must write the settings first; the volume changed in the test
       // body is what would otherwise still be pending.
       EXPECT_TRUE(w.QuitRequested());
       EXPECT_FALSE(GameSettings::HasPendingSave());
     }},
    {"HomeOnDesktop", false, [](MenuWorld&) {},
     [](MenuWorld& w) {
       EXPECT_FALSE(w.QuitRequested());
       EXPECT_EQ(w.Menu().Screen(), MenuScreen::Home);
     }},
};

struct BackRun {
  const BackCase* state;
  bool pickerFirst;
};

void PrintTo(const BackRun& run, std::ostream* out) {
  *out << run.state->name << (run.pickerFirst ? ", picker first" : ", menu first");
}

class BackButton : public testing::TestWithParam<BackRun> {};

// Opens the menu, reaches the row's state by clicks, presses back once and checks the result after
// two frames. Running each state with either reader first shows that the outcome does not hang on
// component order.
TEST_P(BackButton, OnePressHasExactlyOneEffect) {
  const BackRun& run = GetParam();
  // The suffix gives the two runs of a state separate preference directories.
  MenuWorld w(std::string("back-") + run.state->name + (run.pickerFirst ? "-b" : "-a"));
  engine::RunningPlatform::Current().SetAndroid(run.state->android);
  w.Open();
  // Added after Open because the component has to live in the loaded menu scene, and before
  // arrange so that it is present for the whole path.
  w.world.GetScene().CreateEntity("FirstReader").Add<FirstReader>().pickerFirst = run.pickerFirst;
  run.state->arrange(w);
  GameSettings::SetSfxVolume(0.3f);  // something for a quit to save
  w.world.Slot<engine::Input>().Tap(engine::Key::Escape);
  w.Frame();
  // A press left over from the first frame would show here: the offline loadout case, for example,
  // would close the mode picker that had just reopened.
  w.Frame();  // nothing left over for the next frame
  run.state->expect(w);
}

// Pairs the eight states with both orders, giving sixteen runs.
std::vector<BackRun> AllBackRuns() {
  std::vector<BackRun> runs;
  for (const BackCase& c : BackCases) {
    runs.push_back({&c, false});
    runs.push_back({&c, true});
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(MainMenu, BackButton, testing::ValuesIn(AllBackRuns()),
                         [](const testing::TestParamInfo<BackRun>& info) {
                           // Test names may hold only letters, digits and underscores, so this
                           // joins the parts with an underscore instead of reusing the comma and
                           // space of PrintTo.
                           return std::string(info.param.state->name) +
                                  (info.param.pickerFirst ? "_PickerFirst" : "_MenuFirst");
                         });

TEST(MainMenu, APressAndReleaseWithinOneFrameIsOnePressAndTheNextFrameSeesNone) {
  MenuWorld w("back-tap");
  w.Open();
  ToOfflineLoadout(w);
  engine::Input& input = w.world.Slot<engine::Input>();
  // No frame runs between the press and the release, so the key is already up when the readers
  // look. The press must still be noticed once.
  input.Press(engine::Key::Escape);
  input.Release(engine::Key::Escape);
  w.Frame();
  EXPECT_EQ(LoadoutPicker::OpenPicker(), nullptr);
  EXPECT_NE(GameModePicker::OpenPicker(), nullptr);
  w.Frame();
  EXPECT_NE(GameModePicker::OpenPicker(), nullptr) << "one press, one effect";
  // A second, separate tap closes the picker, which shows that the quiet frame before it was not
  // caused by input having stopped working.
  input.Tap(engine::Key::Escape);
  w.Frame();
  EXPECT_EQ(GameModePicker::OpenPicker(), nullptr);
  EXPECT_EQ(w.Menu().Screen(), MenuScreen::Play);
}

// ---------------------------------------------------------------------------------------------
// The hand-over records, F3, the clock.

TEST(MainMenu, BackFromTheOfflineLoadoutKeepsTheModeAndTheArenaChosen) {
  MenuWorld w("back-arena");
  w.Open();
  ToPlay(w);
  ASSERT_TRUE(w.driver.Click(Scene::OfflineButtonPath));
  // Two presses move the selection from random through the first arena to the second, away from
  // the starting value.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(w.driver.Click(ModePicker + "ArenaSelection"));
  // The button's own text is remembered and compared later, so the test does not depend on the
  // names in the catalog.
  const std::string arenaText = w.driver.Text(ModePicker + "ArenaSelection");
  ASSERT_TRUE(w.driver.Click(ModePicker + "Continue"));
  ASSERT_TRUE(w.driver.Click(Loadout + "Back"));
  ASSERT_NE(GameModePicker::OpenPicker(), nullptr);
  EXPECT_EQ(GameModePicker::OpenPicker()->Mode(), GameMode::OrvelleSurvival);
  EXPECT_EQ(w.driver.Text(ModePicker + "ArenaSelection"), arenaText);
  EXPECT_EQ(w.Menu().Screen(), MenuScreen::Play);
}

TEST(MainMenu, ChangeLoadoutOpensSaveLoadoutOverHome) {
  MenuWorld w("change-loadout");
  // Set before Open because the menu reads the intent as it starts. Afterwards Consume must return
  // None, so a later visit to the menu does not open the picker again.
  MenuReturnIntent::Set(MenuReturnAction::Loadout);
  w.Open();
  ASSERT_NE(LoadoutPicker::OpenPicker(), nullptr);
  EXPECT_EQ(LoadoutPicker::OpenPicker()->Mode(), GameMode::OrvelleSurvival);
  EXPECT_EQ(w.driver.Text(Loadout + "Ready"), "SAVE LOADOUT");
  EXPECT_EQ(w.Menu().Screen(), MenuScreen::Home);
  ASSERT_TRUE(w.driver.Click(Loadout + "Ready"));
  EXPECT_EQ(LoadoutPicker::OpenPicker(), nullptr);
  EXPECT_TRUE(w.driver.IsShown(Scene::PlayButtonPath)) << "Home under the closed picker";
  EXPECT_EQ(w.Active(), "MainMenu");
  EXPECT_EQ(MenuReturnIntent::Consume(), MenuReturnAction::None) << "consumed once";
}

TEST(MainMenu, LoadoutThenBackWritesNothingAndSaveLoadoutWritesTheChoice) {
  MenuWorld w("loadout-pref");
  // A stored choice that needs repair (a duplicate and an unknown id): looking must not repair it.
  const std::string stored = "7,7,200";
  w.world.GetPrefs().SetString(LoadoutPreference::Key, stored);
  // Saved at once so that the file holds the unrepaired text, which the check after Back then
  // reads from disk.
  w.world.GetPrefs().Save();
  w.Open();
  ASSERT_TRUE(w.driver.Click(Scene::LoadoutButtonPath));
  ASSERT_NE(LoadoutPicker::OpenPicker(), nullptr);
  EXPECT_EQ(w.driver.Text(Loadout + "Ready"), "SAVE LOADOUT");
  ASSERT_TRUE(w.driver.Click(Loadout + "Back"));
  EXPECT_EQ(LoadoutPicker::OpenPicker(), nullptr);
  EXPECT_EQ(GameModePicker::OpenPicker(), nullptr) << "BACK after LOADOUT simply closes";
  EXPECT_EQ(w.world.GetPrefs().GetString(LoadoutPreference::Key), stored);
  // A fresh Prefs object reads the file itself; the line before it checks the copy in the running
  // world. Together they rule out a repair in memory as well as one on disk.
  EXPECT_EQ(engine::Prefs(w.prefsFile.string()).GetString(LoadoutPreference::Key), stored);

  ASSERT_TRUE(w.driver.Click(Scene::LoadoutButtonPath));
  ASSERT_TRUE(w.driver.Click(Loadout + "Custom1"));
  ASSERT_TRUE(w.driver.Click(Loadout + "SpellSplitter"));
  // Read while the picker is still open, since OpenPicker returns null after Ready. The other two
  // slots hold whatever the picker made of the stored text, so the expected value is formatted
  // from these choices instead of being spelled out.
  const std::array<SpellId, 3> chosen = LoadoutPicker::OpenPicker()->Choices();
  ASSERT_TRUE(w.driver.Click(Loadout + "Ready"));
  EXPECT_EQ(LoadoutPicker::OpenPicker(), nullptr);
  EXPECT_EQ(engine::Prefs(w.prefsFile.string()).GetString(LoadoutPreference::Key),
            LoadoutPreference::Format({chosen[0], chosen[1], chosen[2]}));
  EXPECT_EQ(chosen[0], SpellId::Splitter);
  EXPECT_EQ(w.Active(), "MainMenu");
}

TEST(MainMenu, AReturnToTheOnlineMenuOpensPlayAndIsClearedOnce) {
  MenuWorld w("return-online");
  // The flag is set before the menu loads and must be false afterwards, so the next ordinary visit
  // starts on Home.
  OnlineSessionIntent::SetReturnToOnlineMenu(true);
  w.Open();
  EXPECT_EQ(w.Menu().Screen(), MenuScreen::Play);
  EXPECT_TRUE(w.driver.IsShown(Scene::OfflineButtonPath));
  EXPECT_FALSE(OnlineSessionIntent::ReturnToOnlineMenu());
}

TEST(MainMenu, F3ShowsAndHidesTheDeveloperEntryWhoseLoadIsRefusedWithoutTheNetworkScene) {
  MenuWorld w("f3");
  w.Open();
  engine::Input& input = w.world.Slot<engine::Input>();
  input.Tap(engine::Key::F3);
  w.Frame();
  ASSERT_TRUE(w.driver.IsShown(Scene::DeveloperEntryPath));
  // The entry asks for the network arena, which this fixture does not register. The load is
  // refused with a single error that names the scene, and the menu stays active.
  ASSERT_TRUE(w.driver.Click(Scene::DeveloperEntryPath));
  w.Frame();
  EXPECT_EQ(w.Active(), "MainMenu");
  // Asserted so that errors[0] exists when the next line reads it.
  ASSERT_EQ(w.errors.size(), 1u);
  EXPECT_NE(w.errors[0].find("NetworkPrototypeArena"), std::string::npos) << w.errors[0];
  input.Tap(engine::Key::F3);
  w.Frame();
  EXPECT_FALSE(w.driver.IsShown(Scene::DeveloperEntryPath));
}

TEST(MainMenu, QuitSavesTheSettingsThenAsksToQuit) {
  MenuWorld w("quit");
  w.Open();
  // The change waits as a pending save; the click on QUIT has to write it. The value is then read
  // back from the file through a separate Prefs object.
  GameSettings::SetMusicVolume(0.2f);
  ASSERT_TRUE(w.driver.Click(Scene::QuitButtonPath));
  EXPECT_TRUE(w.QuitRequested());
  EXPECT_FALSE(GameSettings::HasPendingSave());
  EXPECT_FLOAT_EQ(engine::Prefs(w.prefsFile.string()).GetFloat(GameSettings::MusicVolumeKey), 0.2f);
}

TEST(MainMenu, EnteredFromAPausedMatchWithoutTheNavigatorItRunsAtTimeScaleOneWithSound) {
  MenuWorld w("paused");
  // Recreates what a paused match leaves behind, a stopped clock and muted audio, before the menu
  // is loaded. The menu has to undo both by itself.
  w.world.GetTime().SetTimeScale(0.0f);
  engine::AudioListener::Current().SetPaused(true);
  ASSERT_TRUE(w.world.Scenes().Load(Scene::Name));  // straight, not through the navigator
  w.Frame();
  EXPECT_EQ(w.world.GetTime().TimeScale(), 1.0f);
  EXPECT_FALSE(engine::AudioListener::Current().IsPaused());
}

TEST(MainMenu, WithoutAnOnlinePanelQuickPlayDoesNothingAndThePrivateRoomShowsOnlyTheBackground) {
  MenuWorld w("no-online");
  w.Open();
  ToPlay(w);
  // With no panel to hand the request to, the click must leave the screen and the scene as they
  // were and log no error, which the last check confirms.
  ASSERT_TRUE(w.driver.Click(Scene::QuickPlayButtonPath));
  w.Frame();
  EXPECT_EQ(w.Active(), "MainMenu");
  EXPECT_EQ(w.Menu().Screen(), MenuScreen::Play);
  ASSERT_TRUE(w.driver.Click(Scene::PrivateRoomButtonPath));
  EXPECT_EQ(w.Menu().Screen(), MenuScreen::PrivateRoom);
  EXPECT_FALSE(w.driver.IsShown(Scene::HomePath));
  EXPECT_FALSE(w.driver.IsShown(Scene::PlayPath));
  EXPECT_TRUE(w.driver.IsShown(Scene::MenuPath)) << "the background";
  EXPECT_TRUE(w.errors.empty());
}

TEST(MainMenu, SettingsOpenOverTheMenuAndTakeItsClicks) {
  MenuWorld w("settings");
  w.Open();
  ASSERT_TRUE(w.driver.Click(Scene::SettingsButtonPath));
  EXPECT_TRUE(w.Settings().IsOpen());
  // The click is meant to fail: the driver cannot reach PLAY through the open panel, and the
  // screen stays on Home.
  EXPECT_FALSE(w.driver.Click(Scene::PlayButtonPath)) << "the panel covers the menu";
  EXPECT_EQ(w.Menu().Screen(), MenuScreen::Home);
}

// ---------------------------------------------------------------------------------------------
// With a stand-in online panel and pending-request source.

TEST(MainMenu, TheOnlinePanelIsBoundShownOnlyOnThePrivateRoomAndGetsTheBackButtonLast) {
  MenuWorld w("online-panel", true);
  w.Open();
  ASSERT_TRUE(w.online);
  // The menu has to hand itself to the panel while starting, and it must be the very controller of
  // this scene.
  EXPECT_EQ(w.online->navigation, &w.Menu());
  EXPECT_FALSE(w.online->open);
  EXPECT_TRUE(w.online->Owner().ActiveSelf()) << "the menu leaves the panel's object under SafeArea active";
  ToPlay(w);
  ASSERT_TRUE(w.driver.Click(Scene::PrivateRoomButtonPath));
  EXPECT_TRUE(w.online->open);
  w.online->usesBack = true;
  w.world.Slot<engine::Input>().Tap(engine::Key::Escape);
  w.Frame();
  EXPECT_EQ(w.online->backs, 1);
  EXPECT_EQ(w.Menu().Screen(), MenuScreen::PrivateRoom) << "the panel used the press";
  // Leaving the private room through the menu's own method must hide the panel too; the quick-play
  // click that follows reaches it while it is closed.
  w.Menu().ShowPlay();
  EXPECT_FALSE(w.online->open);
  ASSERT_TRUE(w.driver.Click(Scene::QuickPlayButtonPath));
  EXPECT_EQ(w.online->quickPlays.size(), 1u);
}

struct RestartCase {
  const char* name;
  // Zero means nothing is pending from the outset, so the restart is due in the menu's first
  // frame.
  double pendingSeconds;  // how long the previous connection keeps finishing
  bool leavePlay;         // the player goes back Home meanwhile
  bool restarts;
};

void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.name; }

class QuickPlayRestart : public testing::TestWithParam<RestartCase> {};

// A restart requested through the return intent waits until the earlier connection is done. The
// source is polled while frames run, and the test flips it at a chosen time to see whether, and in
// which frame, quick play begins.
TEST_P(QuickPlayRestart, StartsInTheFirstFrameWithNothingPendingOnlyWithinFifteenSecondsAndOnPlay) {
  const RestartCase& c = GetParam();
  MenuWorld w(std::string("restart-") + c.name, true);
  bool pending = c.pendingSeconds > 0.0;
  // The source captures the local flag by reference, so changing the flag below changes the answer
  // at once. It is cleared at the end, before the flag goes out of scope.
  PendingOnlineRequest::SetSource([&pending] { return pending; });
  MenuReturnIntent::Set(MenuReturnAction::QuickPlay);
  w.Open();
  ASSERT_EQ(w.Menu().Screen(), MenuScreen::Play);
  if (pending) {
    // While something is pending the button is disabled and the status line gives the reason; both
    // must be back to normal after a restart.
    EXPECT_FALSE(w.driver.IsInteractable(Scene::QuickPlayButtonPath));
    EXPECT_EQ(w.driver.Text(Scene::ServiceStatusPath), MainMenuController::PendingServiceText);
  }
  if (c.leavePlay) ASSERT_TRUE(w.driver.Click(Scene::PlayBackPath));

  // With nothing pending the restart already happened in the frame that Open ran, so that frame's
  // number is expected. Otherwise the loop fills it in.
  std::uint64_t clearedFrame = pending ? 0 : w.world.GetTime().FrameCount();
  const double start = w.world.GetTime().UnscaledTimeAsDouble();
  // 1200 frames of 1/60 make 20 seconds, long enough to pass the 15 second limit and to catch a
  // late or repeated start.
  for (int i = 0; i < 60 * 20; ++i) {
    if (pending && w.world.GetTime().UnscaledTimeAsDouble() - start >= c.pendingSeconds) {
      pending = false;
      // The flag drops between two frames, so the first to see it has the next number: cleared
      // after frame 120, the restart is expected in frame 121.
      clearedFrame = w.world.GetTime().FrameCount() + 1;  // the next frame sees nothing pending
    }
    w.Frame();
  }
  if (c.restarts) {
    // Exactly one start over the whole run; asserted because the next line reads its frame number.
    ASSERT_EQ(w.online->quickPlays.size(), 1u);
    EXPECT_EQ(w.online->quickPlays[0], clearedFrame);
    EXPECT_TRUE(w.driver.IsInteractable(Scene::QuickPlayButtonPath));
    EXPECT_EQ(w.driver.Text(Scene::ServiceStatusPath), "");
  } else {
    EXPECT_TRUE(w.online->quickPlays.empty());
  }
  PendingOnlineRequest::ClearSource();
}

// 15.5 seconds falls just past the limit, so the request has lapsed when the connection clears.
// The last case waits the same two seconds as the second and differs only in leaving Play, which
// alone must cancel the restart.
INSTANTIATE_TEST_SUITE_P(MainMenu, QuickPlayRestart,
                         testing::Values(RestartCase{"NothingPending", 0.0, false, true},
                                         RestartCase{"PendingForTwoSeconds", 2.0, false, true},
                                         RestartCase{"PendingPastFifteenSeconds", 15.5, false, false},
                                         RestartCase{"LeftPlayMeanwhile", 2.0, true, false}),
                         [](const testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game
