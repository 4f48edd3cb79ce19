// The offline arena's HUD, pause menu and upgrade panel on the real "PrototypeArena" with a
// human seat, driven through the headless UI driver: the score and round lines, the message
// timing in real time, the match result and its three buttons, every way into and out of the
// pause, and the human's upgrade choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/presentation/ArenaPresentation.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/MatchHudView.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/spells/LoadoutPreference.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"
#include "game/ui/GamePauseController.h"
#include "game/ui/LoadoutPicker.h"
#include "game/ui/MatchHUDController.h"
#include "game/ui/UpgradeSelectionController.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using V = MatchHudView;

std::string P(std::string_view path) { return std::string(path); }

// The game's arena with the human's seat (bots standing still, so only the test ends rounds),
// the main menu to leave to, and a preferences file of its own.
struct HudArena {
  // Declared before world because members are built in declaration order and the world's options
  // read prefsFile.string(). Moving it below world would hand over a path that is not built yet.
  fs::path prefsFile;
  engine::World world;
  // Members are destroyed in reverse order, so the driver, the app and this scope go before the
  // world they refer to.
  engine::World::Scope scope{world};
  engine::Application app{world};
  testsupport::UiDriver driver{app};

  // Sets up in a fixed order: mode, scene registration, input, load, then the tweaks to the loaded
  // scene. The checks are EXPECT because a fatal ASSERT returns from the function, which gtest
  // does not allow in a constructor.
  explicit HudArena(const std::string& name, GameMode mode = GameMode::SuddenSkorrun, int winsToWin = 5)
      : prefsFile(PrepareFile(name)),
        world(engine::WorldOptions{.prefsPath = prefsFile.string(),
                                   .resourcesDir = ORVELLE_TEST_RESOURCES_DIR,
                                   .logEcho = false}) {
    MatchModeSelection::Select(mode);
    MainMenuScene::Register(world.Scenes());
    PrototypeArenaScene::Register(world.Scenes(), {});
    engine::Input::Install(app);
    EXPECT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
    // Set after the load because the RoundManager belongs to the loaded scene. A reload brings a
    // new RoundManager, and this line does not run again for it.
    Round().roundWinsToWinMatch = winsToWin;
    // Reaches just the bots that exist now; a test that reloads the arena and plays on would have
    // to call it again.
    QuietBots();
  }

  engine::Scene& Scene() { return world.GetScene(); }
  // This and the accessors around it search the current scene on each call, so after a reload they
  // give the new objects. The result is dereferenced unchecked: call them only while a scene
  // holding such a component is loaded.
  RoundManager& Round() { return *Scene().FindFirst<RoundManager>(); }
  MatchHUDController& Hud() { return *Scene().FindFirst<MatchHUDController>(); }
  GamePauseController& Pause() { return *Scene().FindFirst<GamePauseController>(); }
  UpgradeSelectionController& Upgrades() { return *Scene().FindFirst<UpgradeSelectionController>(); }
  // Seat 0 is the human and 1 to 3 are the bots. The index is not checked against the
  // participants.
  PlayerElimination& Seat(int i) { return *Round().participants[static_cast<std::size_t>(i)].Get(); }
  SpellLoadout& PlayerLoadout() { return *Seat(0).Find<SpellLoadout>(); }
  const std::string& Active() { return world.Scenes().ActiveSceneName(); }
  // Unscaled time keeps running at time scale 0, so it can measure what happens during a pause.
  float Now() { return world.GetTime().UnscaledTime(); }
  void Frame(int n = 1) { app.RunFrames(n); }
  void RunReal(double seconds) { app.RunFor(seconds); }
  // Takes a point on the Now() clock, not a duration, and returns at once if that point has
  // passed. It stops at the first frame at or after t, so it can overshoot by up to a frame;
  // callers leave a margin around the moment they test.
  void RunUntilReal(float t) {
    while (Now() < t) Frame();
  }
  // Runs at most seconds * 60 frames, 1200 for the default 20 s, and returns false if the state
  // has not come by then. The state is looked at before each frame, so no frame runs if it already
  // holds, and a state entered and left within one frame is missed.
  bool RunUntil(RoundState state, double seconds = 20.0) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0) && Round().State() != state; ++i) Frame();
    return Round().State() == state;
  }
  void QuietBots() {
    for (auto* bot : Scene().FindAll<SimpleArenaBot>()) bot->SetEnabled(false);
  }
  // Goes through the seat's own command source, at the place where the seat stands, rather than
  // changing the round directly.
  void Eliminate(int seat) {
    Seat(seat).Find<ParticipantCommandSource>()->SubmitElimination(Seat(seat).GetTransform().Position());
  }
  // Everyone but `winner` falls; the round resolves a physics step later.
  void WinRound(int winner) {
    // The losers fall in seat order with no frame between them, so the last knock-out belongs to
    // the highest seat that is not the winner: seat 3 for WinRound(0), seat 2 for WinRound(3).
    for (int i = 0; i < 4; ++i) {
      if (i != winner) Eliminate(i);
    }
    // Callers read the round's state or the score line right after this call, so the waiting for
    // the physics step is done here.
    Frame(3);
  }
  // The frame is part of the tap: it gives the game a chance to read the key before the caller
  // checks the effect.
  void Tap(engine::Key key) {
    world.Slot<engine::Input>().Tap(key);
    Frame();
  }

 private:
  // Static because it runs in the initialiser list before any member exists. The process id keeps
  // test processes running side by side apart, and clearing the folder stops one case from
  // inheriting the preferences of an earlier case with the same name, as the parameterised tests
  // have. The file itself is not created, just its folder.
  static fs::path PrepareFile(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("orvelle-hud-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir / "Preferences.json";
  }
};

// ---- Score and round lines ---------------------------------------------------------------------

TEST(MatchHudScene, TheScoreAndRoundLinesFollowTheTable) {
  HudArena w("lines");
  EXPECT_FALSE(w.driver.IsShown(V::MessagePanelPath)) << "no empty message panel at the start";
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  // The three escaped bytes are the UTF-8 form of a bullet. The spaces after them matter: a hex
  // escape takes in every hex digit that follows, and the F of FIRST is one.
  EXPECT_EQ(w.driver.Text(V::RoundTextPath), "ROUND 1  \xE2\x80\xA2  FIRST TO 5");

  // The scores list may be shorter than the list of participants, or empty.
  struct Row {
    std::vector<int> scores;
    int round;
    std::string scoreLine, roundLine;
  };
  // Each piece opens a seat's colour and ends just before its score; the gap goes between seats
  // and not after the last one.
  const std::string p1 = "<color=#52C7FF>P1 YOU   ", p2 = "<color=#EB4752>P2   ", p3 = "<color=#F5AD2E>P3   ",
                    p4 = "<color=#AD61F2>P4   ", end = "</color>", gap = "     ";
  // The edges are in the round number and the list length. Round 0, before any round has begun,
  // still reads ROUND 1; two scores for four participants show two entries; no scores give an
  // empty line while the round line stays.
  const Row rows[] = {
      {{2, 0, 1, 0}, 0, p1 + "2" + end + gap + p2 + "0" + end + gap + p3 + "1" + end + gap + p4 + "0" + end,
       "ROUND 1  \xE2\x80\xA2  FIRST TO 5"},
      {{2, 0, 1, 0}, 1, p1 + "2" + end + gap + p2 + "0" + end + gap + p3 + "1" + end + gap + p4 + "0" + end,
       "ROUND 1  \xE2\x80\xA2  FIRST TO 5"},
      {{0, 4, 0, 12}, 7, p1 + "0" + end + gap + p2 + "4" + end + gap + p3 + "0" + end + gap + p4 + "12" + end,
       "ROUND 7  \xE2\x80\xA2  FIRST TO 5"},
      {{1, 1}, 2, p1 + "1" + end + gap + p2 + "1" + end, "ROUND 2  \xE2\x80\xA2  FIRST TO 5"},
      {{}, 0, "", "ROUND 1  \xE2\x80\xA2  FIRST TO 5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scoreLine);
    // Feeds the HUD directly with the real participants but made-up scores, so the table can show
    // results that this match never reached.
    w.Hud().SetScores(w.Round().participants, row.scores, row.round);
    w.Frame();
    EXPECT_EQ(w.driver.Text(V::ScoreTextPath), row.scoreLine);
    EXPECT_EQ(w.driver.Text(V::RoundTextPath), row.roundLine);
  }
}

TEST(MatchHudScene, AWonRoundCountsOnTheTopLineAndTheNextRoundIsAnnounced) {
  HudArena w("won-round");
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  // Seats count from 0 and the labels from 1, so a win for seat 2 appears under P3.
  w.WinRound(2);
  EXPECT_NE(w.driver.Text(V::ScoreTextPath).find("P3   1</color>"), std::string::npos) << w.driver.Text(V::ScoreTextPath);
  // A bot won: the human's panel comes up, and a choice starts round 2.
  ASSERT_TRUE(w.RunUntil(RoundState::UpgradeSelection));
  // The click itself must start the next round: the checks below follow with no frame in between.
  ASSERT_TRUE(w.driver.Click(V::ChoicePath(0)));
  EXPECT_EQ(w.driver.Text(V::CountdownTextPath), "ROUND 2");
  EXPECT_TRUE(w.driver.IsShown(V::CountdownPanelPath));
  EXPECT_EQ(w.driver.Text(V::RoundTextPath), "ROUND 2  \xE2\x80\xA2  FIRST TO 5");
}

TEST(MatchHudScene, TheVitalsImpactLineFollowsTheHumansImpactRounded) {
  HudArena w("impact");
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  // The touch vitals panel replaces (and hides) the old read-out on every platform.
  constexpr std::string_view VitalsImpact = "HUD/SafeArea/LocalVitals/Impact";
  EXPECT_FALSE(w.driver.IsShown(V::ImpactReadoutPath));
  EXPECT_EQ(w.driver.Text(VitalsImpact), "IMPACT  0%");
  auto* impact = w.Seat(0).Find<PlayerImpact>();
  // 42.5 and 43.5 are exact in a float, so they are true ties and show rounding to the even
  // neighbour: 42.5 gives 42 and 43.5 gives 44. The last row shows that the line does not stop at
  // 100%.
  const struct {
    float value;
    const char* text;
  } rows[] = {{42.4f, "IMPACT  42%"}, {42.5f, "IMPACT  42%"}, {43.5f, "IMPACT  44%"}, {187.0f, "IMPACT  187%"}};
  for (const auto& row : rows) {
    // The value replaces the impact instead of adding to it; if it were added, the second row
    // would already read about 85%.
    impact->ApplyAuthoritativeImpact(row.value);
    w.Frame();
    EXPECT_EQ(w.driver.Text(VitalsImpact), row.text) << row.value;
  }
}

// With a bot in the human's seat (--autoplay) or no human at all, the HUD shows the match but no
// upgrade panel is set: every seat keeps the random pick and the next round starts at once.
TEST(MatchHudScene, BotOnlyRunsShowTheHudAndKeepTheRandomUpgrade) {
  struct Row {
    PrototypeArenaScene::Options options;
    const char* name;
  };
  // Both rows must behave alike, whether a bot takes the human's seat or there is no human seat.
  for (const Row& row : {Row{{.autoplay = true}, "autoplay"}, Row{{.humanSeat = false}, "no human seat"}}) {
    SCOPED_TRACE(row.name);
    // Built by hand instead of through HudArena, which would switch the bots off; here they have
    // to fight the round out themselves.
    engine::World world(engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false});
    engine::World::Scope scope(world);
    engine::Application app(world);
    PrototypeArenaScene::Register(world.Scenes(), row.options);
    ASSERT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
    RoundManager& round = *world.GetScene().FindFirst<RoundManager>();
    EXPECT_EQ(round.matchHudController.Get(), world.GetScene().FindFirst<MatchHUDController>());
    // The missing controller is what tells the round that there is no panel to wait for, although
    // the scene still contains one, as the last check of the loop shows.
    EXPECT_EQ(round.upgradeSelectionController.Get(), nullptr);
    std::vector<RoundState> states;
    round.StateChanged().Subscribe([&](RoundState s) { states.push_back(s); });
    // The bots decide how long a round takes, so the loop stops when round 2 comes and gives up
    // after 18000 frames, five minutes of game time.
    for (int i = 0; i < 60 * 300 && round.CurrentRound() < 2; ++i) app.Frame(1.0 / 60.0);
    ASSERT_EQ(round.CurrentRound(), 2);
    // States are stored in the order they were entered, so the entry after the first
    // UpgradeSelection is the state the round went to next.
    const auto upgrade = std::find(states.begin(), states.end(), RoundState::UpgradeSelection);
    ASSERT_NE(upgrade, states.end());
    EXPECT_EQ(*(upgrade + 1), RoundState::Resetting) << "no panel to wait for";
    EXPECT_FALSE(world.GetScene().FindFirst<UpgradeSelectionController>()->IsShowing());
  }
}

// ---- Messages in real time ---------------------------------------------------------------------

struct TimingCase {
  // When set, the test pauses after the round has resolved and the same real-time marks must still
  // hold.
  bool paused;
  int winner;
  std::string rename;  // the winner's object gets this name first
  std::string message;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of TimingCase.
// It makes a failing case readable instead of a dump of bytes.
void PrintTo(const TimingCase& c, std::ostream* out) {
  *out << "winner " << c.winner << (c.rename.empty() ? "" : " named " + c.rename) << (c.paused ? ", paused" : "");
}

class MessageTiming : public testing::TestWithParam<TimingCase> {};

// The last knock-out shows 0.9 s, then the round message 1.1 s, on real time whether or not the
// match is paused.
TEST_P(MessageTiming, TheKnockOutThenTheRoundWinnerShowForTheirRealTime) {
  const TimingCase c = GetParam();
  HudArena w("timing");
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  // Renamed before any knock-out, so the messages are built from the new name.
  if (!c.rename.empty()) w.Seat(c.winner).Owner().SetName(c.rename);
  std::vector<int> losers;
  for (int i = 0; i < 4; ++i) {
    if (i != c.winner) losers.push_back(i);
  }
  // The first two fall 0.3 s before the last, while their message is still up. The last knock-out
  // must restart the timer: if it did not, the 0.9 s would end at t0 + 0.6 and the check at t0 +
  // 0.85 would fail.
  w.Eliminate(losers[0]);
  w.Eliminate(losers[1]);
  w.RunReal(0.3);
  // Read in the same frame as the last knock-out, so t0 is the moment its message starts.
  const float t0 = w.Now();
  w.Eliminate(losers[2]);
  const std::string lastName = MatchHUDController::Upper(w.Seat(losers[2]).Owner().Name());
  EXPECT_EQ(w.driver.Text(V::MessageTextPath), lastName + " KNOCKED OUT");
  // The round has to resolve before the pause. A pause stops the physics steps, so pausing earlier
  // would keep it from reaching RoundOver.
  w.Frame(2);
  ASSERT_EQ(w.Round().State(), RoundState::RoundOver);
  if (c.paused) {
    ASSERT_TRUE(w.driver.Click(V::PauseButtonPath));
    ASSERT_TRUE(w.Pause().IsPaused());
  }
  // The knock-out ends at t0 + 0.9 and the round message at t0 + 0.9 + 1.1 = t0 + 2.0. Each change
  // is checked 0.05 s before and after, three frames at 60 per second, which leaves room for the
  // overshoot of a frame.
  w.RunUntilReal(t0 + 0.85f);
  EXPECT_TRUE(w.driver.IsShown(V::MessagePanelPath));
  EXPECT_EQ(w.driver.Text(V::MessageTextPath), lastName + " KNOCKED OUT");
  w.RunUntilReal(t0 + 0.95f);
  EXPECT_TRUE(w.driver.IsShown(V::MessagePanelPath));
  EXPECT_EQ(w.driver.Text(V::MessageTextPath), c.message);
  w.RunUntilReal(t0 + 1.95f);
  EXPECT_TRUE(w.driver.IsShown(V::MessagePanelPath));
  w.RunUntilReal(t0 + 2.05f);
  EXPECT_FALSE(w.driver.IsShown(V::MessagePanelPath));
  // By now the running match has moved on to the upgrades, while the paused one has had no game
  // time and still stands at RoundOver.
  EXPECT_EQ(w.Round().State(), c.paused ? RoundState::RoundOver : RoundState::UpgradeSelection)
      << "the upgrade delay is game time";
}

// The bots' names follow the seat index, so seat 1 is BOT 1 although the score line calls it P2.
// The last case shows that the human is known by the seat and not by the name: a bot called
// "player" still means ROUND LOST.
INSTANTIATE_TEST_SUITE_P(Scene, MessageTiming,
                         testing::Values(TimingCase{false, 0, "", "ROUND WON"}, TimingCase{true, 0, "", "ROUND WON"},
                                         TimingCase{false, 1, "", "ROUND LOST\nBOT 1 WINS"},
                                         TimingCase{true, 3, "", "ROUND LOST\nBOT 3 WINS"},
                                         TimingCase{false, 2, "player", "ROUND LOST\nPLAYER WINS"}));

// ---- Match result ------------------------------------------------------------------------------

struct ResultCase {
  int winner;
  std::string rename;
  std::string title;
  // Compared exactly with the label's colour, with no tolerance.
  engine::Color color;
  std::string winnerLine;
  std::string finalScores;
};

void PrintTo(const ResultCase& c, std::ostream* out) { *out << c.title << " " << c.winnerLine; }

class MatchResult : public testing::TestWithParam<ResultCase> {};

TEST_P(MatchResult, TheResultNamesTheWinnerAndTheHumansOutcome) {
  const ResultCase c = GetParam();
  // One win is enough for the match here, so a single WinRound leads straight to MatchOver.
  HudArena w("result", GameMode::SuddenSkorrun, 1);
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  if (!c.rename.empty()) w.Seat(c.winner).Owner().SetName(c.rename);
  EXPECT_FALSE(w.driver.IsShown(V::ResultPanelPath));
  // The arena's banner (its canvas is built with the arena's art) steps aside for the result.
  const ArenaPresentation* arena = w.Scene().FindFirst<ArenaPresentation>();
  ASSERT_NE(arena, nullptr);
  EXPECT_FALSE(arena->BannerCovered()) << "the arena banner in play";
  w.WinRound(c.winner);
  ASSERT_EQ(w.Round().State(), RoundState::MatchOver);
  EXPECT_TRUE(w.driver.IsShown(V::ResultPanelPath));
  EXPECT_TRUE(arena->BannerCovered()) << "the arena banner would draw over the result";
  EXPECT_EQ(w.driver.Text(V::ResultTitlePath), c.title);
  // The text helper gives no colour, so the label component itself is fetched.
  const auto* title = w.driver.Find(V::ResultTitlePath)->Find<engine::Label>();
  EXPECT_EQ(title->GetColor(), c.color);
  EXPECT_EQ(w.driver.Text(V::MatchWinnerPath), c.winnerLine);
  EXPECT_EQ(w.driver.Text(V::FinalScoresPath), c.finalScores);
  EXPECT_FALSE(w.driver.IsShown(V::MessagePanelPath)) << "the result replaces the knock-out message";
  EXPECT_FALSE(w.driver.IsShown(V::PauseButtonPath)) << "no MENU over the result";
  for (auto path : {V::RematchButtonPath, V::ResultMainMenuButtonPath, V::ChangeLoadoutButtonPath}) {
    EXPECT_TRUE(w.driver.IsInteractable(path)) << path;
  }
  EXPECT_EQ(w.driver.Text(V::ChangeLoadoutButtonPath), "CHANGE LOADOUT");
  // During play the screen is kept awake; once the match is over the device's own setting applies
  // again.
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), engine::SleepTimeout::SystemSetting);
}

// The title depends on the seat, the winner line on the object's name in capitals. With seat 1
// winning, the line says BOT 1 while the point stands in the P2 row, since the rows count from 1.
INSTANTIATE_TEST_SUITE_P(
    Scene, MatchResult,
    testing::Values(ResultCase{0, "", "VICTORY", {0.2f, 0.9f, 1.0f, 1.0f}, "MATCH COMPLETE\nWINNER: PLAYER",
                               "P1 YOU      1\nP2      0\nP3      0\nP4      0"},
                    ResultCase{1, "", "DEFEAT", {1.0f, 0.3f, 0.28f, 1.0f}, "MATCH COMPLETE\nWINNER: BOT 1",
                               "P1 YOU      0\nP2      1\nP3      0\nP4      0"},
                    // A bot that happens to be called "player" is still not the human.
                    ResultCase{3, "player", "DEFEAT", {1.0f, 0.3f, 0.28f, 1.0f}, "MATCH COMPLETE\nWINNER: PLAYER",
                               "P1 YOU      0\nP2      0\nP3      0\nP4      1"}));

TEST(MatchHudScene, RematchClickedOnTheResultStartsANewMatchAndOnlyThen) {
  HudArena w("rematch", GameMode::SuddenSkorrun, 1);
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  // Click returns false when the button cannot be reached, so the refusal is the expected result
  // here.
  EXPECT_FALSE(w.driver.Click(V::RematchButtonPath)) << "no rematch in the middle of a round";
  EXPECT_EQ(w.Round().State(), RoundState::Playing);
  w.WinRound(1);
  ASSERT_EQ(w.Round().State(), RoundState::MatchOver);
  w.RunReal(1.0);
  EXPECT_EQ(w.Round().State(), RoundState::MatchOver) << "it waits for the player";
  ASSERT_TRUE(w.driver.Click(V::RematchButtonPath));
  EXPECT_EQ(w.Round().State(), RoundState::Waiting);
  EXPECT_FALSE(w.driver.IsShown(V::ResultPanelPath));
  EXPECT_TRUE(w.driver.IsShown(V::PauseButtonPath));
  // The countdown must already show its first number straight after the click, before another
  // frame runs.
  EXPECT_EQ(w.driver.Text(V::CountdownTextPath), "3");
  // Looks for an entry ending in 1 for any seat. Before the rematch "P2   1</color>" matches; once
  // all scores are 0 nothing does.
  EXPECT_EQ(w.driver.Text(V::ScoreTextPath).find("1</color>"), std::string::npos) << "scores back to 0";
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), engine::SleepTimeout::NeverSleep);
  EXPECT_TRUE(w.RunUntil(RoundState::Playing));
  const ArenaPresentation* arena = w.Scene().FindFirst<ArenaPresentation>();
  ASSERT_NE(arena, nullptr);
  EXPECT_FALSE(arena->BannerCovered()) << "the banner is back for the new match";
}

TEST(MatchHudScene, MainMenuClickedOnTheResultLoadsTheMenu) {
  HudArena w("result-menu", GameMode::SuddenSkorrun, 1);
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  w.WinRound(0);
  ASSERT_TRUE(w.driver.Click(V::ResultMainMenuButtonPath));
  // The active scene is read one frame after the click, which gives the requested load time to
  // take place.
  w.Frame();
  EXPECT_EQ(w.Active(), "MainMenu");
}

TEST(MatchHudScene, ChangeLoadoutSavesTheNewLoadoutAndReloadsTheArenaInTheSameMode) {
  HudArena w("change-loadout", GameMode::SuddenSkorrun, 1);
  // Written after the arena has loaded, as the loadout that the picker is to start from.
  w.world.GetPrefs().SetString(std::string(LoadoutPreference::Key), "2,3,4");
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  w.WinRound(0);
  ASSERT_TRUE(w.driver.Click(V::ChangeLoadoutButtonPath));
  ASSERT_NE(LoadoutPicker::OpenPicker(), nullptr);
  const std::string picker = "HUD/LoadoutPicker/SafeArea/";
  EXPECT_EQ(w.driver.Text(picker + "Ready"), "START NEW MATCH");
  // A Ref turns null when its object is destroyed, so it can tell a real reload from a match
  // restarted in place; a plain pointer would dangle.
  const engine::Ref<RoundManager> before(&w.Round());
  // With no slot chosen first, the spell lands in the first slot: "2,3,4" becomes "11,3,4", and
  // the other two stay.
  ASSERT_TRUE(w.driver.Click(picker + "Spell" + ToString(SpellId::Meteor)));
  ASSERT_TRUE(w.driver.Click(picker + "Ready"));
  w.Frame();
  // Opens the file with a new Prefs object, so the value comes from the disk and not from the
  // memory of the running world.
  EXPECT_EQ(engine::Prefs(w.prefsFile.string()).GetString(std::string(LoadoutPreference::Key), ""), "11,3,4")
      << "saved to disk";
  EXPECT_EQ(w.Active(), "PrototypeArena");
  EXPECT_EQ(before.Get(), nullptr) << "the scene was loaded again";
  // The test selects the mode once, before the first load, so the reloaded arena must have kept
  // it.
  EXPECT_EQ(w.Round().GameplayAuthority()->Rules().Mode(), GameMode::SuddenSkorrun);
  EXPECT_EQ(w.PlayerLoadout().Choices(), game::PlayerLoadout(SpellId::Meteor, SpellId::Blink, SpellId::OrvelleShield));
  EXPECT_EQ(w.Round().State(), RoundState::Waiting);
}

// ---- Pause -------------------------------------------------------------------------------------

// What a pause must hold: the clock, the gate, the sound, the screen's sleep and which of MENU
// and the panel shows.
void ExpectPaused(HudArena& w, bool paused, const char* where) {
  // The label tells which stage of a test failed, as one test calls this several times. The
  // unpaused form fits a match in progress: at the result MENU is hidden and the screen may sleep,
  // so these checks would fail there.
  SCOPED_TRACE(where);
  EXPECT_EQ(w.Pause().IsPaused(), paused);
  EXPECT_EQ(w.Round().IsPaused(), paused);
  EXPECT_EQ(w.world.GetTime().TimeScale(), paused ? 0.0f : 1.0f);
  EXPECT_EQ(engine::AudioListener::Current().IsPaused(), paused);
  EXPECT_EQ(w.driver.IsShown(V::PausePanelPath), paused);
  EXPECT_EQ(w.driver.IsShown(V::PauseButtonPath), !paused);
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(),
            paused ? engine::SleepTimeout::SystemSetting : engine::SleepTimeout::NeverSleep);
  // Asked in Playing alone because other states can refuse commands without any pause, as
  // MatchOver does.
  if (w.Round().State() == RoundState::Playing) EXPECT_EQ(w.Round().CanAcceptGameplayCommands(), !paused);
}

enum class Way { MenuClick, Escape, AppPause, FocusLoss };

struct PauseCase {
  Way in;
  // Used for the preferences folder and for the gtest case name, so it must be unique and made of
  // letters, digits or underscores.
  const char* name;
};

class PauseWays : public testing::TestWithParam<PauseCase> {};

// Each way in pauses mid-round and nothing advances; RESUME and Escape both come back.
TEST_P(PauseWays, PausesInPlayFreezesTheMatchAndResumesByButtonOrEscape) {
  const PauseCase c = GetParam();
  HudArena w(std::string("pause-") + c.name);
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  ExpectPaused(w, false, "playing");
  switch (c.in) {
    case Way::MenuClick: ASSERT_TRUE(w.driver.Click(V::PauseButtonPath)); break;
    case Way::Escape: w.Tap(engine::Key::Escape); break;
    case Way::AppPause: w.app.NotifyPause(true); break;
    case Way::FocusLoss: w.app.NotifyFocus(false); break;
  }
  w.Frame();
  ExpectPaused(w, true, "paused");
  EXPECT_EQ(w.Round().State(), RoundState::Playing);
  // Taken once the pause holds, as the baseline for the two real seconds that follow.
  const auto steps = w.world.PhysicsStepCount();
  const double gameTime = w.world.GetTime().GameTimeAsDouble();
  // Returning to the app must not resume by itself; the player has to do that, so the pause is
  // checked again after the return.
  if (c.in == Way::AppPause) w.app.NotifyPause(false);
  if (c.in == Way::FocusLoss) w.app.NotifyFocus(true);
  w.RunReal(2.0);
  ExpectPaused(w, true, "still paused after coming back to the app");
  EXPECT_EQ(w.world.PhysicsStepCount(), steps) << "no physics step while paused";
  EXPECT_EQ(w.world.GetTime().GameTimeAsDouble(), gameTime);
  // The same move is refused here and accepted after the resume, which puts the difference down to
  // the pause.
  EXPECT_FALSE(w.Seat(0).Find<ParticipantCommandSource>()->SubmitMove({1, 0}, {1, 0, 0}, true));

  // Escape is undone by Escape and the other three ways by RESUME, so both ways out are covered.
  if (c.in == Way::Escape) {
    w.Tap(engine::Key::Escape);
  } else {
    ASSERT_TRUE(w.driver.Click(V::ResumeButtonPath));
  }
  ExpectPaused(w, false, "resumed");
  // Gives the physics a few frames, so that at least one step is taken after the resume.
  w.Frame(3);
  EXPECT_GT(w.world.PhysicsStepCount(), steps);
  EXPECT_TRUE(w.Seat(0).Find<ParticipantCommandSource>()->SubmitMove({1, 0}, {1, 0, 0}, true));
}

INSTANTIATE_TEST_SUITE_P(Scene, PauseWays,
                         testing::Values(PauseCase{Way::MenuClick, "MenuClick"}, PauseCase{Way::Escape, "Escape"},
                                         PauseCase{Way::AppPause, "AppPause"}, PauseCase{Way::FocusLoss, "FocusLoss"}),
                         [](const testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

TEST(MatchHudScene, EscapeWithTheSettingsOpenClosesOnlyTheSettings) {
  HudArena w("pause-settings");
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  ASSERT_TRUE(w.driver.Click(V::PauseButtonPath));
  ASSERT_TRUE(w.driver.Click(V::SettingsButtonPath));
  EXPECT_TRUE(w.driver.IsShown(V::SettingsPanelPath));
  EXPECT_TRUE(w.Pause().IsSettingsOpen());
  ExpectPaused(w, true, "settings open");
  // Escape closes one layer at a time: the settings go, the pause below stays.
  w.Tap(engine::Key::Escape);
  EXPECT_FALSE(w.driver.IsShown(V::SettingsPanelPath));
  ExpectPaused(w, true, "settings closed, still paused");
  // Resuming with the settings open closes them too.
  ASSERT_TRUE(w.driver.Click(V::SettingsButtonPath));
  // Called on the controller directly, so the settings are still open when the match resumes.
  w.Pause().Resume();
  w.Frame();
  EXPECT_FALSE(w.driver.IsShown(V::SettingsPanelPath));
  ExpectPaused(w, false, "resumed");
}

TEST(MatchHudScene, DuringTheResultPauseDoesNothingAndEscapeGoesToTheMenu) {
  HudArena w("pause-result", GameMode::SuddenSkorrun, 1);
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  w.WinRound(0);
  ASSERT_TRUE(w.driver.IsShown(V::ResultPanelPath));
  // Both app events and a direct call try to pause, and the result must ignore all three.
  w.app.NotifyPause(true);
  w.app.NotifyFocus(false);
  w.Pause().Pause();
  w.Frame();
  EXPECT_FALSE(w.Pause().IsPaused());
  EXPECT_EQ(w.world.GetTime().TimeScale(), 1.0f);
  EXPECT_FALSE(engine::AudioListener::Current().IsPaused());
  EXPECT_FALSE(w.driver.IsShown(V::PausePanelPath));
  // Refused because the match is over, not because of a pause: IsPaused is false just above.
  EXPECT_FALSE(w.Round().CanAcceptGameplayCommands());
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), engine::SleepTimeout::SystemSetting);
  w.Pause().Resume();  // not paused: nothing
  // A resume that took effect would switch to NeverSleep, so this check catches one that runs
  // without a pause before it.
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), engine::SleepTimeout::SystemSetting);
  w.Tap(engine::Key::Escape);
  w.Frame();
  EXPECT_EQ(w.Active(), "MainMenu");
}

TEST(MatchHudScene, EscapeWithTheLoadoutPickerOpenIsThePickersAlone) {
  HudArena w("pause-picker", GameMode::SuddenSkorrun, 1);
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  w.WinRound(0);
  ASSERT_TRUE(w.driver.Click(V::ChangeLoadoutButtonPath));
  ASSERT_NE(LoadoutPicker::OpenPicker(), nullptr);
  // At the result the same key normally leads to the menu, so the picker has to keep it for
  // itself. The extra frame below gives a wrongly requested menu load time to show up.
  w.Tap(engine::Key::Escape);
  w.Frame();
  EXPECT_EQ(LoadoutPicker::OpenPicker(), nullptr) << "the picker went back";
  EXPECT_EQ(w.Active(), "PrototypeArena");
  EXPECT_TRUE(w.driver.IsShown(V::ResultPanelPath));
  EXPECT_FALSE(w.Pause().IsPaused());
  EXPECT_EQ(w.world.GetTime().TimeScale(), 1.0f);
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), engine::SleepTimeout::SystemSetting);
}

TEST(MatchHudScene, MainMenuFromThePauseLeavesARunningWorld) {
  HudArena w("pause-menu");
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  ASSERT_TRUE(w.driver.Click(V::PauseButtonPath));
  ASSERT_TRUE(w.driver.Click(V::PauseMainMenuButtonPath));
  w.Frame();
  EXPECT_EQ(w.Active(), "MainMenu");
  // The clock and the sound do not belong to the arena scene and outlive it, so leaving from a
  // pause has to restore them or the menu would be frozen and silent.
  EXPECT_EQ(w.world.GetTime().TimeScale(), 1.0f);
  EXPECT_FALSE(engine::AudioListener::Current().IsPaused());
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), engine::SleepTimeout::SystemSetting);
}

// A pause menu that goes away mid-pause gives back the driver's pause with the clock and the
// sound: the round goes on, the human can move.
TEST(MatchHudScene, ThePauseMenuDisabledOrDestroyedWhilePausedLetsTheMatchGoOn) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "disabled");
    HudArena w(destroy ? "pause-destroyed" : "pause-disabled");
    ASSERT_TRUE(w.RunUntil(RoundState::Playing));
    ASSERT_TRUE(w.driver.Click(V::PauseButtonPath));
    ASSERT_TRUE(w.Round().IsPaused());
    if (destroy) {
      // From here on w.Pause() must not be called in this case, since its lookup has nothing left
      // to find. The checks below therefore go through the round, the seats and the world instead
      // of ExpectPaused.
      w.Scene().Destroy(w.Pause());
    } else {
      w.Pause().SetEnabled(false);
    }
    w.Frame();
    EXPECT_EQ(w.world.GetTime().TimeScale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::Current().IsPaused());
    EXPECT_FALSE(w.Round().IsPaused());
    EXPECT_TRUE(w.Round().CanAcceptGameplayCommands());
    // Checked on a bot's seat as well, because the pause holds more than the human's input.
    EXPECT_TRUE(w.Seat(1).Find<SpellCaster>()->CastingEnabled());
    EXPECT_TRUE(w.Seat(0).Find<ParticipantCommandSource>()->SubmitMove({1, 0}, {1, 0, 0}, true));
    EXPECT_FALSE(w.driver.IsShown(V::PausePanelPath)) << "no panel left over the match";
    // MENU goes as well, since no controller is left to answer it; this differs from an ordinary
    // resume, which brings it back.
    EXPECT_FALSE(w.driver.IsShown(V::PauseButtonPath));
  }
}

// ---- The human's upgrade -----------------------------------------------------------------------

struct UpgradeArena : HudArena {
  // Leaves the arena at the point where seat 1 has won round 1 and the human's upgrade panel is
  // waiting for a choice.
  explicit UpgradeArena(const std::string& name) : HudArena(name) {
    EXPECT_TRUE(RunUntil(RoundState::Playing));
    WinRound(1);  // the human lost the round
    EXPECT_TRUE(RunUntil(RoundState::UpgradeSelection));
  }
  // Gives the loadout slot that the choice would raise, or a negative number if the human does not
  // carry its spell.
  int SlotOf(int choice) { return PlayerLoadout().ResolveUpgradeSlot(Upgrades().ActiveChoices()[choice].get()); }
  // A copy of all slot levels, so that comparing two of them also catches a change in a slot that
  // should have stayed as it was.
  std::vector<int> Levels() {
    std::vector<int> levels;
    for (int i = 0; i < SpellLoadout::SlotCount; ++i) levels.push_back(PlayerLoadout().SlotLevel(i));
    return levels;
  }
};

class UpgradeChoice : public testing::TestWithParam<int> {};

TEST_P(UpgradeChoice, AfterALostRoundTheClickedChoiceIsTheUpgradeApplied) {
  const int pick = GetParam();
  UpgradeArena w("upgrade-" + std::to_string(pick));
  ASSERT_TRUE(w.driver.IsShown(V::UpgradePanelPath));
  EXPECT_EQ(w.driver.Text(V::UpgradeTitlePath), "ROUND WINNER: Bot 1\nChoose an Upgrade");
  for (int i = 0; i < 3; ++i) {
    const auto& choice = w.Upgrades().ActiveChoices()[i];
    ASSERT_NE(choice, nullptr);
    const std::string text = w.driver.Text(V::ChoicePath(i));
    // Just the end of the text is pinned down: name and description, each after a blank line,
    // whatever stands before them.
    EXPECT_NE(text.find("\n\n" + choice->DisplayName() + "\n\n" + choice->Description()), std::string::npos) << text;
    EXPECT_TRUE(w.driver.IsInteractable(V::ChoicePath(i)));
  }
  // Worked out before the click, while the offered choices are still the ones on the panel.
  const int slot = w.SlotOf(pick);
  ASSERT_GE(slot, 0);
  std::vector<int> expected = w.Levels();
  ++expected[static_cast<std::size_t>(slot)];

  ASSERT_TRUE(w.driver.Click(V::ChoicePath(pick)));
  EXPECT_EQ(w.Levels(), expected) << "exactly the chosen slot rose one level";
  EXPECT_EQ(w.Round().State(), RoundState::Waiting) << "the next round's intro runs";
  EXPECT_FALSE(w.driver.IsShown(V::UpgradePanelPath));
  EXPECT_TRUE(w.Upgrades().IsSelectionLocked());

  // A second press, on any choice, does nothing more.
  for (int i = 0; i < 3; ++i) w.Upgrades().Choose(i);
  // The repeated calls, which include the choice already taken, neither raise a level again nor
  // start a further round.
  EXPECT_EQ(w.Levels(), expected);
  EXPECT_EQ(w.Round().CurrentRound(), 2);
}

INSTANTIATE_TEST_SUITE_P(Scene, UpgradeChoice, testing::Values(0, 1, 2));

TEST(MatchHudScene, ARefusedChoiceKeepsThePanelOpenForAnother) {
  UpgradeArena w("upgrade-refused");
  const auto choices = w.Upgrades().ActiveChoices();
  // The authority now offers only choice 1: choice 0 is refused.
  const std::vector<std::shared_ptr<const SpellUpgradeDefinition>> onlyOne{choices[1]};
  // Changes the authority's offer but not the panel, which still shows three choices. The click on
  // choice 0 therefore gets through the UI and is turned down by the authority.
  w.Round().GameplayAuthority()->OfferUpgrades(ParticipantId(0), &onlyOne);
  const std::vector<int> levels = w.Levels();
  ASSERT_TRUE(w.driver.Click(V::ChoicePath(0)));
  EXPECT_EQ(w.Levels(), levels);
  EXPECT_TRUE(w.driver.IsShown(V::UpgradePanelPath));
  EXPECT_EQ(w.Round().State(), RoundState::UpgradeSelection);
  // A refusal must not leave the lock on, or the click on choice 1 below would have no effect and
  // the round would stay stuck.
  EXPECT_FALSE(w.Upgrades().IsSelectionLocked());
  ASSERT_TRUE(w.driver.Click(V::ChoicePath(1)));
  EXPECT_EQ(w.Round().State(), RoundState::Waiting);
}

TEST(MatchHudScene, AChoiceForASpellNotInTheLoadoutIsUnavailableAndCannotBePressed) {
  UpgradeArena w("upgrade-unavailable");
  SpellLoadout& loadout = w.PlayerLoadout();
  std::shared_ptr<const SpellUpgradeDefinition> foreign;
  // Empty pool entries are skipped, and the last upgrade without a matching slot is the one kept.
  for (const auto& upgrade : w.Round().upgradePool) {
    if (upgrade && loadout.ResolveUpgradeSlot(upgrade.get()) < 0) foreign = upgrade;
  }
  ASSERT_NE(foreign, nullptr) << "the pool holds an upgrade for a spell the human does not carry";
  auto choices = w.Upgrades().ActiveChoices();
  choices[2] = foreign;
  bool completed = false;
  // Shows the panel again with one foreign choice. The callback just records whether any choice
  // was completed.
  w.Upgrades().ShowChoices(*w.Seat(0).Find<ParticipantCommandSource>(), loadout, choices, "ROUND DRAW",
                           [&](const UpgradeAppliedResult&) { completed = true; });
  w.Frame();
  EXPECT_EQ(w.driver.Text(V::ChoicePath(2)), "UNAVAILABLE");
  EXPECT_FALSE(w.driver.IsInteractable(V::ChoicePath(2)));
  EXPECT_FALSE(w.driver.Find(V::ChoicePath(2) + "/SpellIcon")->Find<engine::Image>()->Enabled());
  EXPECT_EQ(w.driver.Text(V::UpgradeTitlePath), "ROUND DRAW\nChoose an Upgrade");
  const std::vector<int> levels = w.Levels();
  // Two attempts: a pointer click at the button's centre, then Press on the component, which skips
  // the search for what lies under the pointer.
  w.driver.ClickAt(w.driver.CenterOf(V::ChoicePath(2)));
  w.driver.Find(V::ChoicePath(2))->Find<engine::Button>()->Press();
  EXPECT_EQ(w.Levels(), levels);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(w.driver.IsShown(V::UpgradePanelPath));
}

TEST(MatchHudScene, AMissingCommandSourceOrLoadoutIsRefusedWithTheMessage) {
  UpgradeArena w("upgrade-arguments");
  const auto choices = w.Upgrades().ActiveChoices();
  try {
    // Caught by hand because the message is compared too; FAIL is reached only if nothing was
    // thrown.
    w.Upgrades().ShowChoices(nullptr, &w.PlayerLoadout(), choices, "X", {});
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), UpgradeSelectionController::MissingArgumentsMessage);
  }
  // The command source and the loadout are valid here, so the fault is the number of choices: two
  // instead of three.
  EXPECT_THROW(w.Upgrades().ShowChoices(w.Seat(0).Find<ParticipantCommandSource>(), &w.PlayerLoadout(),
                                        std::span(choices).first(2), "X", {}),
               std::invalid_argument);
}

// The pause panel lies over the choices and takes the pointer; a press that reaches a choice
// anyway while paused does not count.
TEST(MatchHudScene, WhilePausedTheUpgradeChoicesAreOutOfReachAndIgnored) {
  UpgradeArena w("upgrade-paused");
  ASSERT_TRUE(w.driver.Click(V::PauseButtonPath)) << "MENU stays reachable over the upgrade panel";
  ExpectPaused(w, true, "paused over the upgrade panel");
  const std::vector<int> levels = w.Levels();
  const engine::Vec2 choice = w.driver.CenterOf(V::ChoicePath(0));
  // With a start position of 0, rfind can match only at the front, so this asks whether the path
  // of the object under the pointer begins with the pause panel's path.
  EXPECT_EQ(w.driver.WhatIsAt(choice).rfind(P(V::PausePanelPath), 0), 0u) << w.driver.WhatIsAt(choice);
  EXPECT_FALSE(w.driver.Click(V::ChoicePath(0)));
  // Goes past the covering panel straight to the button, so the pause itself has to make the press
  // count for nothing.
  w.driver.Find(V::ChoicePath(0))->Find<engine::Button>()->Press();
  EXPECT_EQ(w.Levels(), levels);
  EXPECT_EQ(w.Round().State(), RoundState::UpgradeSelection);
  EXPECT_TRUE(w.driver.IsShown(V::UpgradePanelPath));

  ASSERT_TRUE(w.driver.Click(V::ResumeButtonPath));
  // The choice ignored during the pause works now, so the earlier press did not lock the
  // selection.
  ASSERT_TRUE(w.driver.Click(V::ChoicePath(0)));
  EXPECT_EQ(w.Round().State(), RoundState::Waiting);
}

}  // namespace
}  // namespace game
