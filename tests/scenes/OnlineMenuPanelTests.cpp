// The private-room panel of the real "MainMenu" through the UI driver: its layout and styling,
// joining by code (normalised, refused when empty, Enter joins), creating a room through the
// mode and loadout pickers, quick play loading the online arena once however often it is
// pressed, the back table, the buttons while an earlier connection is still finishing, and the
// --online launch requests going through the same panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextField.h"
#include "engine/ui/UiRect.h"
#include "game/arena/ArenaSelection.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/online/OnlineMenuController.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/OnlineLaunchAction.h"
#include "game/scenes/OnlineMenuPanelBuilder.h"
#include "game/shell/MenuReturnIntent.h"
#include "game/shell/OnlineSessionIntent.h"
#include "game/shell/PendingOnlineRequest.h"
#include "game/shell/SceneNavigator.h"
#include "game/ui/GameModePicker.h"
#include "game/ui/LoadoutPicker.h"
#include "game/ui/MainMenuController.h"
#include "game/ui/ProductionUi.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using Scene = MainMenuScene;
using Panel = OnlineMenuPanelBuilder;
using UI = ProductionUi;

// The trailing slash lets a test append a button's name directly: ModePicker + "Continue" gives
// "Canvas/GameModePicker/SafeArea/Continue".
const std::string ModePicker = "Canvas/GameModePicker/SafeArea/";
const std::string Loadout = "Canvas/LoadoutPicker/SafeArea/";

// The real menu; the online arena is a stand-in that counts its loads.
struct PanelWorld {
  // Members are built in the order they are declared, and that order matters here: the world's
  // options read prefsFile, the scope needs the world, the application needs the world, and the
  // driver needs the application. Destruction runs the other way, so the world outlives the three
  // that refer to it.
  fs::path prefsFile;
  engine::World world;
  engine::World::Scope scope{world};
  engine::Application app{world};
  testsupport::UiDriver driver{app};
  // Stands for an earlier connection that is still finishing. The source set in the constructor
  // reads it afresh at each call, so a test flips it and runs a frame for the menu to notice.
  bool pending = false;
  int arenaLoads = 0;

  // Both scenes and the pending source are in place before the menu loads, so its first frame
  // already asks this object. Two of the lambdas capture this, so a PanelWorld has to stay where
  // it was built.
  explicit PanelWorld(const std::string& name)
      : prefsFile(PrepareFile(name)),
        world(engine::WorldOptions{.prefsPath = prefsFile.string(),
                                   .resourcesDir = ORVELLE_TEST_RESOURCES_DIR,
                                   .logEcho = false}) {
    Scene::Register(world.Scenes());
    world.Scenes().Register(std::string(SceneNavigator::NetworkPrototypeSceneName),
                            [this](engine::Scene&) { ++arenaLoads; });
    PendingOnlineRequest::SetSource([this] { return pending; });
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function it is in and
    // cannot be used in a constructor.
    EXPECT_TRUE(world.Scenes().Load(Scene::Name));
    Frame();
  }
  // One step of a sixtieth of a second, so a loop of 30 frames stands for half a second of game
  // time.
  void Frame() { app.Frame(1.0 / 60.0); }
  MainMenuController& Menu() { return *world.GetScene().FindFirst<MainMenuController>(); }
  OnlineMenuController& Online() {
    auto* online = world.GetScene().FindFirst<OnlineMenuController>(true);
    // A function that returns a reference cannot use ASSERT, so a menu that has been replaced is
    // reported by an exception, which GoogleTest turns into a failure of the running test.
    if (!online) throw std::runtime_error("the menu is gone");
    return *online;
  }
  engine::TextField& Code() { return *driver.Find(Panel::CodePath)->Find<engine::TextField>(); }
  // Takes the route a player takes, through the play screen to the private room. It returns void
  // because ASSERT needs that, and a failed ASSERT leaves this helper only, not the test that
  // called it.
  void OpenPanel() {
    ASSERT_TRUE(driver.Click(Scene::PlayButtonPath));
    ASSERT_TRUE(driver.Click(Scene::PrivateRoomButtonPath));
    ASSERT_TRUE(Online().IsOpen());
  }

 private:
  // Static because it runs in the initialiser list, before any member exists. The test's name and
  // the process id keep parallel runs apart: "join" in process 412 uses the directory
  // orvelle-online-menu-join-412. Old contents are removed and the file itself is not created, so
  // the menu starts without saved preferences.
  static fs::path PrepareFile(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("orvelle-online-menu-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir / "Preferences.json";
  }
};

// Two presses of one button inside one frame, as two quick taps would land.
struct PressTwice : engine::Component {
  engine::Ref<engine::Button> button;
  void OnFrame() override {
    // The reference is empty until a test assigns it and again after the reset below, so the
    // component presses exactly twice, in the first frame that finds a button, and then stays
    // idle.
    if (engine::Button* b = button.Get()) {
      b->Press();
      b->Press();
    }
    button.Reset();
  }
};

// A label on the entity itself wins over one in its children, so the same call serves plain text
// and a button whose caption is a child. A null entity gives null.
engine::Label* LabelOf(engine::Entity* e) {
  if (!e) return nullptr;
  if (auto* label = e->Find<engine::Label>()) return label;
  return e->FindInChildren<engine::Label>(true);
}

TEST(OnlineMenuPanel, IsStyledAndPlacedWhenTheMenuStarts) {
  PanelWorld w("layout");
  w.OpenPanel();
  const std::string root(Panel::RootPath);
  EXPECT_EQ(w.driver.Text(root + "/Title"), "PRIVATE ROOM");
  EXPECT_EQ(LabelOf(w.driver.Find(root + "/Title"))->EffectiveColor(), UI::Accent);
  struct Row {
    std::string_view path;
    const char* label;
    float y;
    engine::Color fill;
  };
  // The three share anchor and size and differ in height on the page, caption and fill. Create and
  // join are 130 apart and 95 tall, which leaves 35 units between them; back sits a further 210
  // down, apart from the two choices.
  for (const Row& row : {Row{Panel::CreatePath, "CREATE ROOM", 100.0f, UI::Accent},
                         Row{Panel::JoinPath, "JOIN ROOM", -30.0f, UI::Surface},
                         Row{Panel::BackPath, "BACK", -240.0f, UI::Surface}}) {
    SCOPED_TRACE(std::string(row.path));
    engine::Entity* button = w.driver.Find(row.path);
    ASSERT_NE(button, nullptr);
    const auto* rect = button->Find<engine::UiRect>();
    EXPECT_EQ(rect->AnchorMin(), engine::Vec2(0.5f, 0.5f));
    EXPECT_EQ(rect->AnchoredPosition(), engine::Vec2(0.0f, row.y));
    EXPECT_EQ(rect->SizeDelta(), engine::Vec2(600.0f, 95.0f));
    EXPECT_EQ(w.driver.Text(row.path), row.label);
    EXPECT_EQ(button->Find<engine::Image>()->EffectiveColor(), row.fill);
    EXPECT_TRUE(w.driver.IsShown(row.path));
  }
  // Both buttons exist in the panel but are switched off themselves when it opens, as Find would
  // otherwise give nothing to ask.
  EXPECT_FALSE(w.driver.Find(root + "/QuickPlayButton")->ActiveSelf());
  EXPECT_FALSE(w.driver.Find(root + "/RetryButton")->ActiveSelf());
  EXPECT_FALSE(w.driver.IsShown(Panel::JoinPagePath));
  EXPECT_FALSE(w.driver.IsShown(Scene::PlayPath)) << "the menu's own screens are put away";

  engine::TextField& code = w.Code();
  EXPECT_EQ(code.CharacterLimit(), 12);
  EXPECT_EQ(code.ContentType(), engine::TextContent::Alphanumeric);
  EXPECT_EQ(code.TextLabel()->FontSize(), 40.0f);
  EXPECT_EQ(code.TextLabel()->Alignment(), engine::TextAlignment::MiddleCenter);
  EXPECT_EQ(code.Owner().Find<engine::Image>()->EffectiveColor(), UI::Surface);
  EXPECT_EQ(w.driver.Find(Panel::ConfirmPath)->Find<engine::Image>()->GetColor(), UI::Accent);
  EXPECT_EQ(w.driver.Find(Panel::JoinBackPath)->Find<engine::Image>()->GetColor(), UI::Surface);
}

TEST(OnlineMenuPanel, ACodeIsNormalisedBeforeItIsRecordedAndTheArenaLoadsOnce) {
  PanelWorld w("join");
  w.OpenPanel();
  ASSERT_TRUE(w.driver.Click(Panel::JoinPath));
  EXPECT_EQ(w.driver.Text(Panel::StatusPath), "Ask the host for their room code.");
  // The click gives the field the keyboard; the characters typed next go to whatever holds it.
  ASSERT_TRUE(w.driver.Click(Panel::CodePath));
  w.driver.Type("k7 q2x");
  // Normalising happens in two steps. The field drops the blank as it is typed, turning "k7 q2x"
  // into "k7q2x", and joining then raises the case, so the recorded code is "K7Q2X".
  EXPECT_EQ(w.Code().Text(), "k7q2x") << "the field keeps letters and digits";
  ASSERT_TRUE(w.driver.Click(Panel::ConfirmPath));
  EXPECT_EQ(OnlineSessionIntent::Action(), OnlineSessionAction::JoinPrivateRoom);
  EXPECT_EQ(OnlineSessionIntent::JoinCode(), "K7Q2X");
  w.Frame();
  EXPECT_EQ(w.arenaLoads, 1);
}

TEST(OnlineMenuPanel, BlanksAndLowerCaseSetInTheFieldAreNormalisedToo) {
  PanelWorld w("join-blanks");
  w.OpenPanel();
  ASSERT_TRUE(w.driver.Click(Panel::JoinPath));
  // Here the text is set from code instead of typed, and Join is called directly, so the result
  // depends on Join's own clean-up. It has to remove the inner blank as well as the outer ones: "
  // ab 12 " becomes "AB12".
  w.Code().SetTextWithoutNotify(" ab 12 ");
  w.Online().Join();
  EXPECT_EQ(OnlineSessionIntent::JoinCode(), "AB12");
}

TEST(OnlineMenuPanel, EnterInTheCodeFieldJoins) {
  PanelWorld w("join-enter");
  w.OpenPanel();
  ASSERT_TRUE(w.driver.Click(Panel::JoinPath));
  ASSERT_TRUE(w.driver.Click(Panel::CodePath));
  // The code is already in its normal form, so this test is about Enter alone doing what the
  // confirm button does.
  w.driver.Type("ZZ9");
  w.driver.PressKey(engine::Key::Enter);
  EXPECT_EQ(OnlineSessionIntent::JoinCode(), "ZZ9");
  w.Frame();
  EXPECT_EQ(w.arenaLoads, 1);
}

TEST(OnlineMenuPanel, AnEmptyFieldIsAnsweredInTheStatusLineAndStartsNothing) {
  PanelWorld w("join-empty");
  // Cleared first, so that None at the end shows the refused press recorded nothing.
  OnlineSessionIntent::Clear();
  w.OpenPanel();
  ASSERT_TRUE(w.driver.Click(Panel::JoinPath));
  ASSERT_TRUE(w.driver.Click(Panel::ConfirmPath));
  EXPECT_EQ(w.driver.Text(Panel::StatusPath), "Enter a valid room code to join.");
  EXPECT_FALSE(w.Online().Dispatched());
  EXPECT_EQ(OnlineSessionIntent::Action(), OnlineSessionAction::None);
  // A frame is run before counting, since a scene change that had been asked for would show up
  // only then.
  w.Frame();
  EXPECT_EQ(w.arenaLoads, 0);
}

TEST(OnlineMenuPanel, QuickPlayPressedTwiceInOneFrameLoadsTheArenaOnce) {
  PanelWorld w("quick-twice");
  ASSERT_TRUE(w.driver.Click(Scene::PlayButtonPath));
  engine::Button* quick = w.Menu().QuickPlayButton();
  ASSERT_NE(quick, nullptr);
  // The presser lives in the menu's scene, so both presses fall inside a single application frame.
  // The first frame records the intent and the second gives the load its chance, where a repeated
  // request would raise the count to 2.
  w.world.GetScene().CreateEntity("Presser").Add<PressTwice>().button = quick;
  w.Frame();
  EXPECT_EQ(OnlineSessionIntent::Action(), OnlineSessionAction::QuickPlay);
  w.Frame();
  EXPECT_EQ(w.arenaLoads, 1);
}

TEST(OnlineMenuPanel, BackGoesJoinPageToHomePageToPlayAndIsSwallowedOnceDispatched) {
  PanelWorld w("back");
  w.OpenPanel();
  ASSERT_TRUE(w.driver.Click(Panel::JoinPath));
  ASSERT_TRUE(w.Online().JoinPageShowing());
  // The tap is only queued on the input; the menu acts on it in the frame that follows.
  w.world.Slot<engine::Input>().Tap(engine::Key::Escape);
  w.Frame();
  EXPECT_FALSE(w.Online().JoinPageShowing());
  EXPECT_TRUE(w.driver.IsShown(Panel::CreatePath));
  EXPECT_EQ(w.driver.Text(Panel::StatusPath), "") << "the home page clears the status";
  EXPECT_EQ(w.Menu().Screen(), MenuScreen::PrivateRoom);

  ASSERT_TRUE(w.driver.Click(Panel::BackPath));
  EXPECT_EQ(w.Menu().Screen(), MenuScreen::Play);
  EXPECT_FALSE(w.Online().IsOpen());

  // Once a start is under way, back does nothing (and is used up).
  ASSERT_TRUE(w.driver.Click(Scene::PrivateRoomButtonPath));
  int starts = 0;
  // Replacing the start hook keeps the arena from loading, so the menu and its panel are still
  // there to be questioned after the dispatch.
  w.Online().startNetworkScene = [&] { ++starts; };  // stay in the menu to see what back does
  w.Online().BeginQuickPlay();
  ASSERT_TRUE(w.Online().Dispatched());
  EXPECT_EQ(starts, 1);
  // True means the press was consumed, although neither the screen nor the panel changes.
  // Returning false would hand the press on to other back handling.
  EXPECT_TRUE(w.Online().HandleHardwareBack());
  EXPECT_EQ(w.Menu().Screen(), MenuScreen::PrivateRoom);
  EXPECT_TRUE(w.Online().IsOpen());
}

TEST(OnlineMenuPanel, CreatingGoesThroughBothPickersAndBackInTheLoadoutReopensTheModeChosen) {
  PanelWorld w("create");
  w.OpenPanel();
  ASSERT_TRUE(w.driver.Click(Panel::CreatePath));
  ASSERT_NE(GameModePicker::OpenPicker(), nullptr);
  EXPECT_EQ(GameModePicker::OpenPicker()->Mode(), GameMode::OrvelleSurvival);
  ASSERT_TRUE(w.driver.Click(ModePicker + "SuddenSkorrun"));
  ASSERT_TRUE(w.driver.Click(ModePicker + "Continue"));
  ASSERT_NE(LoadoutPicker::OpenPicker(), nullptr);
  EXPECT_EQ(w.driver.Text(Loadout + "Ready"), "CREATE ROOM");
  // Back from the loadout must reopen the picker on SuddenSkorrun, not on the OrvelleSurvival it
  // first opened with. The second Continue is therefore pressed without choosing a mode again.
  ASSERT_TRUE(w.driver.Click(Loadout + "Back"));
  ASSERT_NE(GameModePicker::OpenPicker(), nullptr);
  EXPECT_EQ(GameModePicker::OpenPicker()->Mode(), GameMode::SuddenSkorrun) << "the mode just chosen";
  ASSERT_TRUE(w.driver.Click(ModePicker + "Continue"));
  ASSERT_TRUE(w.driver.Click(Loadout + "Ready"));
  EXPECT_EQ(OnlineSessionIntent::Action(), OnlineSessionAction::CreatePrivateRoom);
  w.Frame();
  EXPECT_EQ(w.arenaLoads, 1);
}

TEST(OnlineMenuPanel, WhileAnEarlierConnectionFinishesTheButtonsWaitAndThenWorkAgain) {
  PanelWorld w("pending");
  w.OpenPanel();
  w.pending = true;
  w.Frame();
  for (std::string_view path : {Panel::CreatePath, Panel::JoinPath}) {
    EXPECT_FALSE(w.driver.IsInteractable(path)) << path;
  }
  EXPECT_EQ(w.driver.Text(Panel::StatusPath), OnlineMenuController::PendingText);
  EXPECT_TRUE(w.driver.IsInteractable(Panel::BackPath)) << "back to play offline";
  // These calls go round the disabled buttons, which shows that the methods refuse on their own
  // while a connection is pending.
  w.Online().BeginCreate();
  EXPECT_EQ(GameModePicker::OpenPicker(), nullptr);
  w.Online().BeginQuickPlay();
  EXPECT_FALSE(w.Online().Dispatched());

  w.pending = false;
  w.Frame();
  EXPECT_TRUE(w.driver.IsInteractable(Panel::CreatePath));
  EXPECT_TRUE(w.driver.IsInteractable(Panel::JoinPath));
  ASSERT_TRUE(w.driver.Click(Panel::CreatePath));
  EXPECT_NE(GameModePicker::OpenPicker(), nullptr);
}

TEST(OnlineMenuPanel, AfterPlayAgainQuickPlayRestartsByItselfOnceTheTeardownEnds) {
  PanelWorld w("restart");
  // Set before the second load, because the fresh menu built by that load is the one that has to
  // find the return request.
  MenuReturnIntent::Set(MenuReturnAction::QuickPlay);
  w.pending = true;
  ASSERT_TRUE(w.world.Scenes().Load(Scene::Name));
  for (int i = 0; i < 30; ++i) w.Frame();
  EXPECT_EQ(w.arenaLoads, 0) << "waiting on the teardown";
  w.pending = false;
  // Two frames are allowed after the flag drops: one to notice that the teardown is over and
  // start, one for the arena to load.
  w.Frame();
  w.Frame();
  EXPECT_EQ(w.arenaLoads, 1);
  EXPECT_EQ(OnlineSessionIntent::Action(), OnlineSessionAction::QuickPlay);
}

// What a start records for the online arena: the action, the code, the mode and the arena.
struct Recorded {
  OnlineSessionAction action;
  std::string code;
  GameMode mode;
  std::int32_t map;
  std::int32_t arena;
  int loads;
  // The defaulted comparison covers all six fields, so one EXPECT_EQ checks a launch against a
  // button press completely, the load count included.
  bool operator==(const Recorded&) const = default;
};

Recorded Record(const PanelWorld& w) {
  // The values are copied out, the code as its own string, so a record can be kept after its world
  // is gone.
  return {OnlineSessionIntent::Action(), OnlineSessionIntent::JoinCode(), MatchModeSelection::Pending(),
          OnlineSessionIntent::MapForDisplay(), ArenaSelection::Pending(), w.arenaLoads};
}

Recorded RunLaunch(const std::string& name, const OnlineLaunchRequest& request) {
  PanelWorld w(name);
  // The button run below selects 101 as well, so both runs begin with the same leftover and their
  // records can be compared field by field.
  ArenaSelection::Select(101);  // left over from an earlier menu visit
  OnlineLaunchAction::Attach(w.world.GetScene(), request);
  w.Frame();
  w.Frame();
  w.Frame();
  return Record(w);
}

TEST(OnlineMenuPanel, AnOnlineLaunchRecordsWhatTheButtonsRecordAndLoadsTheArenaOnce) {
  Recorded pressed{};
  {
    // The inner block ends this world before RunLaunch builds the next one; only the record
    // declared outside it survives.
    PanelWorld w("launch-create-pressed");
    ArenaSelection::Select(101);
    w.OpenPanel();
    ASSERT_TRUE(w.driver.Click(Panel::CreatePath));
    ASSERT_TRUE(w.driver.Click(ModePicker + "SuddenSkorrun"));
    ASSERT_TRUE(w.driver.Click(ModePicker + "Continue"));
    ASSERT_TRUE(w.driver.Click(Loadout + "Ready"));
    w.Frame();
    pressed = Record(w);
  }
  EXPECT_EQ(pressed.action, OnlineSessionAction::CreatePrivateRoom);
  EXPECT_EQ(pressed.mode, GameMode::SuddenSkorrun);
  EXPECT_EQ(RunLaunch("launch-create", {.kind = OnlineLaunchRequest::Kind::Create, .mode = GameMode::SuddenSkorrun}),
            pressed);

  const Recorded withArena = RunLaunch(
      "launch-arena", {.kind = OnlineLaunchRequest::Kind::Create, .mode = GameMode::OrvelleSurvival, .arenaId = 101});
  EXPECT_EQ(withArena.action, OnlineSessionAction::CreatePrivateRoom);
  EXPECT_EQ(withArena.map, 101);
  EXPECT_EQ(withArena.loads, 1);

  const Recorded joined = RunLaunch("launch-join", {.kind = OnlineLaunchRequest::Kind::Join, .code = "K7Q2X"});
  EXPECT_EQ(joined.action, OnlineSessionAction::JoinPrivateRoom);
  EXPECT_EQ(joined.code, "K7Q2X");
  EXPECT_EQ(joined.loads, 1);

  const Recorded quick = RunLaunch("launch-quick", {.kind = OnlineLaunchRequest::Kind::Quick});
  EXPECT_EQ(quick.action, OnlineSessionAction::QuickPlay);
  EXPECT_EQ(quick.loads, 1);
}

TEST(OnlineMenuPanel, AnOnlineLaunchWaitsForAnEarlierConnectionToFinish) {
  PanelWorld w("launch-pending");
  OnlineSessionIntent::Clear();
  w.pending = true;
  OnlineLaunchAction::Attach(w.world.GetScene(), {.kind = OnlineLaunchRequest::Kind::Quick});
  // While the connection is pending the launch must hold back both the load and the recorded
  // action, and it must keep the request so that it starts once the flag drops.
  for (int i = 0; i < 10; ++i) w.Frame();
  EXPECT_EQ(w.arenaLoads, 0);
  EXPECT_EQ(OnlineSessionIntent::Action(), OnlineSessionAction::None);
  w.pending = false;
  w.Frame();
  w.Frame();
  EXPECT_EQ(w.arenaLoads, 1);
  EXPECT_EQ(OnlineSessionIntent::Action(), OnlineSessionAction::QuickPlay);
}

}  // namespace
}  // namespace game
