// The online match's HUD, menu, connection label and debug overlay: their pure rules as
// tables, then the screens through the UI driver over a stand-in hub, peer and participants.
#include <gtest/gtest.h>

#include <string>
#include <functional>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/input/Key.h"
#include "engine/overlay/TextOverlay.h"
#include "engine/render/NullRenderDevice.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/contracts/IOnlineSessionStatus.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/scenes/OnlineHudWiring.h"
#include "game/ui/NetworkCombatHud.h"
#include "game/ui/NetworkDebugOverlay.h"
#include "game/ui/NetworkMatchPauseController.h"
#include "game/ui/NetworkQualityHud.h"
#include "game/ui/NetworkRoundPresentation.h"
#include "game/ui/OnlineIdentityDisplay.h"
#include "game/ui/OnlineNetworkQualityRules.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SettingsPanelController.h"
#include "tests/ui/KitTestWorld.h"
#include "tests/ui/OnlineHudDoubles.h"

namespace game {
namespace {

using onlinehud::FakeLeave;
using onlinehud::FakeMatch;
using onlinehud::FakeParticipant;
using Q = OnlineNetworkQuality;
using R = OnlineNetworkQualityRules;

// ---- Pure rules ----------------------------------------------------------------------------------

TEST(NetworkRoundPresentationTest, IntroCountsDownFromTheRoundTitleToFight) {
  // Seconds left before the intro ends. Each digit lasts 0.75 s and its upper limit belongs to it:
  // exactly 2.25 already reads 3, while a hair more still shows the title. Zero and anything past
  // the end read FIGHT.
  const struct {
    double left;
    const char* text;
  } cases[] = {{3.0, "ROUND 4"}, {2.2500001, "ROUND 4"}, {2.25, "3"}, {1.6, "3"}, {1.5, "2"}, {0.76, "2"},
               {0.75, "1"},      {0.1, "1"},             {0.0, "FIGHT"}, {-5.0, "FIGHT"}};
  for (const auto& c : cases) EXPECT_EQ(NetworkRoundPresentation::Intro(100.0 + c.left, 100.0, 4), c.text) << c.left;
}

// The local id is 2, so winner 2 reads as you; others are named by slot plus one. Only -1 is a
// draw, and the lower values give an empty text.
TEST(NetworkRoundPresentationTest, ResultNamesTheWinnerForThisDevice) {
  const struct {
    int winner;
    const char* text;
  } cases[] = {{-1, "DRAW"}, {-2, ""}, {-100, ""}, {2, "YOU WIN"}, {0, "PLAYER 1 WINS"}, {3, "PLAYER 4 WINS"}};
  for (const auto& c : cases) EXPECT_EQ(NetworkRoundPresentation::Result(c.winner, 2), c.text) << c.winner;
}

// More than four characters keep the first four; four or fewer keep just the first, so a
// four-character id is not shown whole. The last case has five two-byte characters and keeps four
// of them, eight bytes, before the ellipsis.
TEST(OnlineIdentityDisplayTest, RedactsThePlayerIdToAFewCharacters) {
  const struct {
    const char* id;
    const char* shown;
  } cases[] = {{"", "----"},           {"abcdef", "abcd\xE2\x80\xA6"}, {"abcde", "abcd\xE2\x80\xA6"},
               {"abcd", "a\xE2\x80\xA6"}, {"abc", "a\xE2\x80\xA6"},       {"x", "x\xE2\x80\xA6"},
               // Whole characters, never half a UTF-8 sequence.
               {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6"}};
  for (const auto& c : cases) EXPECT_EQ(OnlineIdentityDisplay::RedactPlayerId(c.id), c.shown) << c.id;
}

// Both limits are inclusive: 80 is still Good and 160 still Fair. Zero and negative times count as
// no measurement, not as a fast connection.
TEST(OnlineNetworkQualityRulesTest, ClassifiesTheRoundTrip) {
  const struct {
    float rtt;
    Q quality;
  } cases[] = {{-1.0f, Q::Unknown}, {0.0f, Q::Unknown}, {0.5f, Q::Good}, {80.0f, Q::Good}, {80.01f, Q::Fair},
               {160.0f, Q::Fair},   {160.1f, Q::Poor},  {5000.0f, Q::Poor}};
  for (const auto& c : cases) EXPECT_EQ(R::ClassifyRtt(c.rtt), c.quality) << c.rtt;
}

// The two numbers are seconds of unbroken poor and better samples. Poor needs 2 s and leaving it
// needs 1.5 s, while Fair to Good needs no wait. An unknown sample keeps the current verdict, and
// a first poor sample from Unknown gives Fair, not a warning.
TEST(OnlineNetworkQualityRulesTest, HoldsPoorAndRecoveryForTheirTimes) {
  const struct {
    Q current, sampled;
    float poor, recover;
    Q result;
  } cases[] = {
      {Q::Good, Q::Unknown, 0, 0, Q::Good},  {Q::Poor, Q::Unknown, 0, 0, Q::Poor},
      {Q::Unknown, Q::Poor, 0.25f, 0, Q::Fair}, {Q::Good, Q::Poor, 1.75f, 0, Q::Good},
      {Q::Fair, Q::Poor, 2.0f, 0, Q::Poor},  {Q::Unknown, Q::Poor, 2.0f, 0, Q::Poor},
      {Q::Poor, Q::Good, 0, 1.25f, Q::Poor}, {Q::Poor, Q::Fair, 0, 1.5f, Q::Fair},
      {Q::Poor, Q::Good, 0, 1.5f, Q::Good},  {Q::Fair, Q::Good, 0, 0, Q::Good},
      {Q::Unknown, Q::Fair, 0, 0, Q::Fair},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(R::UpdateSustained(c.current, c.sampled, c.poor, c.recover), c.result)
        << int(c.current) << " " << int(c.sampled) << " " << c.poor << " " << c.recover;
  }
}

// The time is rounded to whole milliseconds, 41.6 to 42, and dropped when it is not positive. Poor
// shows only the warning, and Unknown shows nothing even with a time at hand.
TEST(OnlineNetworkQualityRulesTest, LabelsEachVerdict) {
  EXPECT_EQ(R::DisplayLabel(Q::Poor, 300.0f), "UNSTABLE CONNECTION");
  EXPECT_EQ(R::DisplayLabel(Q::Fair, 120.4f), "FAIR  120 MS");
  EXPECT_EQ(R::DisplayLabel(Q::Fair, 0.0f), "FAIR");
  EXPECT_EQ(R::DisplayLabel(Q::Good, 41.6f), "GOOD  42 MS");
  EXPECT_EQ(R::DisplayLabel(Q::Good, -3.0f), "GOOD");
  EXPECT_EQ(R::DisplayLabel(Q::Unknown, 50.0f), "");
}

TEST(NetworkDebugOverlayTest, AnyReplicatedPhaseByteNamesAPhaseOrUnknown) {
  EXPECT_STREQ(NetworkDebugOverlay::PhaseName(0), "Waiting");
  EXPECT_STREQ(NetworkDebugOverlay::PhaseName(3), "UpgradeSelection");
  EXPECT_STREQ(NetworkDebugOverlay::PhaseName(5), "MatchOver");
  // The phase arrives as a raw integer, so negatives and both extremes must be caught as well as
  // the first value past the table.
  for (std::int32_t bad : {6, 12, 255, -1, INT32_MIN, INT32_MAX}) {
    EXPECT_STREQ(NetworkDebugOverlay::PhaseName(bad), "Unknown") << bad;
  }
}

TEST(NetworkDebugOverlayTest, TheAreaSitsAtTheTopRightAndNeverOffTheLeft) {
  // The left edge is the screen width less the 330 panel and a 12 margin: 1280 - 330 - 12 = 938.
  // At width 300 that would be -42, so the margin of 12 takes over.
  EXPECT_FLOAT_EQ(NetworkDebugOverlay::Area(1280).x, 938.0f);
  EXPECT_FLOAT_EQ(NetworkDebugOverlay::Area(300).x, 12.0f);
  EXPECT_FLOAT_EQ(NetworkDebugOverlay::Area(1280).y, 12.0f);
  EXPECT_FLOAT_EQ(NetworkDebugOverlay::Area(1280).width, 330.0f);
  EXPECT_FLOAT_EQ(NetworkDebugOverlay::Area(1280).height, 520.0f);
}

// ---- Screens over a stand-in match -------------------------------------------------------------

constexpr const char* Hud = "Canvas/Hud/OnlineCombatHUD/SafeArea";

// A 1280 by 720 screen with the combat HUD on its canvas. The base class is built first, so its
// scene exists when the match member is made, and the match is linked before the HUD component is
// added.
struct HudWorld : uikit::KitScreen {
  FakeMatch match{GetScene()};
  NetworkCombatHud* hud = nullptr;

  explicit HudWorld(bool host = false) : KitScreen(1280, 720) {
    // Set before any participant is added, because adding one copies the server flag and the
    // client id.
    match.peer->server = match.peer->host = host;
    match.peer->clientId = host ? 0 : 1;
    // The object's name is part of the Hud path above; renaming it breaks every lookup below.
    engine::Entity& object = GetScene().CreateEntity("Hud", &Canvas().GetTransform());
    ProductionUi::Stretch(object.Add<engine::UiRect>());
    hud = &object.Add<NetworkCombatHud>();
  }
  // The step matters to the connection label, whose tests pass 0.25 s to get one sample per frame.
  void Frames(int n, double dt = 0.1) {
    for (int i = 0; i < n; ++i) app.Frame(dt);
  }
  std::string Text(const std::string& path) { return driver.Text(std::string(Hud) + "/" + path); }
  bool Shown(const std::string& path) { return driver.IsShown(std::string(Hud) + "/" + path); }
};

TEST(NetworkCombatHudTest, HiddenUntilTheHubLeavesWaitingWhileThePeerListens) {
  HudWorld w;
  w.match.Add(w.GetScene(), 0, true);
  w.Frames(2);
  EXPECT_FALSE(w.hud->Root()->ActiveSelf());
  w.match.board->Set(RoundState::Playing);
  w.Frames(2);
  EXPECT_TRUE(w.hud->Root()->ActiveSelf());
  // The phase stays at Playing, so only the peer's silence can hide the HUD here.
  w.match.peer->listening = false;
  w.Frames(2);
  EXPECT_FALSE(w.hud->Root()->ActiveSelf());
}

// Slots 0 and 2 are occupied, so the first line skips slots 1 and 3 although the score array has
// entries for them. The roster 0b0100 then drops slot 0 while its occupied bit is still set.
TEST(NetworkCombatHudTest, TheScoreLineHighlightsYouAmongTheOccupiedSlots) {
  HudWorld w;
  w.match.Add(w.GetScene(), 0, false);
  w.match.Add(w.GetScene(), 2, true);
  w.match.board->scores = {3, 0, 1, 0};
  w.match.board->round = 2;
  w.match.board->Set(RoundState::Playing);
  w.Frames(3);
  EXPECT_EQ(w.hud->ScoresText()->Text(), "P1   3       <color=#80DEFF><b>YOU   1</b></color>");
  EXPECT_EQ(w.Text("Round"), "ROUND 2  \xE2\x80\xA2  FIRST TO 5");
  // The match roster, once set, decides who is listed.
  w.match.board->roster = 0b0100;
  w.match.board->scores[2] = 2;
  w.Frames(2);
  EXPECT_EQ(w.hud->ScoresText()->Text(), "<color=#80DEFF><b>YOU   2</b></color>");
}

// SuddenSkorrun has no health: the vitals hide the row and the panel fits the impact line, as
// for a participant without health; a mode with health (the hub's mode may arrive late) brings
// both back.
TEST(NetworkCombatHudTest, TheVitalsShowAHealthRowOnlyInModesWithHealthAndFitThePanelToWhatIsShown) {
  HudWorld w;
  FakeParticipant& me = w.match.Add(w.GetScene(), 1, true);
  // The fake's own replicated impact stays 0, so the 48% expected below can come only from this
  // component on the participant's object.
  me.Owner().Add<PlayerImpact>().ApplyAuthoritativeImpact(48.0f);
  ParticipantHealth& health = me.Owner().Add<ParticipantHealth>();
  w.match.board->Set(RoundState::Playing);
  const std::string panel = std::string(Hud) + "/LocalVitals";
  const auto box = [&](const std::string& path) { return w.driver.Find(path)->Find<engine::UiRect>()->ScreenBox(); };
  // Half a pixel of slack absorbs rounding in the layout.
  const auto inside = [](const engine::UiBox& inner, const engine::UiBox& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.x + inner.width <= outer.x + outer.width + 0.5f &&
           inner.y + inner.height <= outer.y + outer.height + 0.5f;
  };
  struct Case {
    GameMode mode;
    bool row;
    float height;
  };
  // Negative until the first case has been measured, so that case has nothing to compare with.
  float top = -1.0f;
  // The first mode returns at the end to check that the row goes away again and the panel shrinks
  // back from 148 to 86.
  for (const Case c : {Case{GameMode::SuddenSkorrun, false, 86.0f}, Case{GameMode::OrvelleSurvival, true, 148.0f},
                       Case{GameMode::SuddenSkorrun, false, 86.0f}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    health.SetState(c.mode, 70.0f, false);
    w.Frames(3);
    ASSERT_TRUE(w.Shown("LocalVitals"));
    EXPECT_EQ(w.Shown("LocalVitals/HealthRow"), c.row);
    EXPECT_EQ(w.driver.Find(panel)->Find<engine::UiRect>()->SizeDelta(), engine::Vec2(320.0f, c.height));
    const engine::UiBox vitals = box(panel);
    // Screen y grows upwards, so y plus height is the top edge. It must stay put while the height
    // changes, which leaves the bottom edge to move.
    if (top >= 0.0f) EXPECT_NEAR(vitals.y + vitals.height, top, 0.5f) << "the panel keeps its top edge";
    top = vitals.y + vitals.height;
    EXPECT_EQ(w.Text("LocalVitals/Impact"), "IMPACT  48%");
    EXPECT_TRUE(inside(box(panel + "/Impact"), vitals));
    EXPECT_TRUE(inside(box(panel + "/ImpactBarTrack"), vitals));
    if (c.row) {
      EXPECT_EQ(w.Text("LocalVitals/HealthRow/LocalHealth"), "HP  70 / 100");
      EXPECT_TRUE(inside(box(panel + "/HealthRow"), vitals));
      // With y growing upwards, the top of the impact line may reach no higher than the bottom of
      // the health row.
      EXPECT_LE(box(panel + "/Impact").y + box(panel + "/Impact").height, box(panel + "/HealthRow").y + 0.5f)
          << "the impact line sits under the health row";
    }
  }
}

TEST(NetworkCombatHudTest, RoundMessagesFollowThePhase) {
  HudWorld w;
  w.match.Add(w.GetScene(), 1, true);
  w.match.board->Set(RoundState::Resetting);
  w.match.board->round = 3;
  // The intro ends at 13 against a server clock of 10. Three seconds left is above 2.25 and gives
  // the title; the next step moves the clock to 12, and one second left falls between 0.75 and
  // 1.5, which reads 2.
  w.match.board->introEndsAt = w.match.peer->serverTime + 3.0;
  w.Frames(2);
  EXPECT_EQ(w.hud->RoundMessage()->Text(), "ROUND 3");
  w.match.peer->serverTime = w.match.board->introEndsAt - 1.0;
  w.Frames(2);
  EXPECT_EQ(w.hud->RoundMessage()->Text(), "2");
  w.match.board->Set(RoundState::Playing);
  // FIGHT outlasts the intro into the Playing phase: it is still up 0.3 s after the end and gone
  // by 1.3 s.
  w.match.peer->serverTime = w.match.board->introEndsAt + 0.3;
  w.Frames(1);
  EXPECT_EQ(w.hud->RoundMessage()->Text(), "FIGHT");
  EXPECT_TRUE(w.hud->RoundMessage()->Owner().ActiveSelf());
  w.match.peer->serverTime += 1.0;
  w.Frames(2);
  EXPECT_FALSE(w.hud->RoundMessage()->Owner().ActiveSelf());
  // Written before the phase changes, since the default of -2 would give RoundOver an empty text.
  w.match.board->roundWinner = -1;
  w.match.board->Set(RoundState::RoundOver);
  w.Frames(1);
  EXPECT_EQ(w.hud->RoundMessage()->Text(), "DRAW");
  w.match.board->roundWinner = 1;
  w.Frames(2);
  EXPECT_EQ(w.hud->RoundMessage()->Text(), "YOU WIN");
}

// Slot 0 wins in both passes and is the host's own, so the same board reads VICTORY for the host
// and DEFEAT for the client. The final scores follow slot order, with YOU moving to the second
// line on the client.
TEST(NetworkCombatHudTest, TheResultPanelOffersRematchToTheHostAndTheHintToAClient) {
  for (bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "client");
    HudWorld w(host);
    FakeParticipant& me = w.match.Add(w.GetScene(), host ? 0 : 1, true);
    w.match.Add(w.GetScene(), host ? 1 : 0, false);
    w.match.board->scores = {5, 2, 0, 0};
    w.match.board->matchWinner = 0;
    w.match.board->Set(RoundState::MatchOver);
    w.Frames(2);
    EXPECT_TRUE(w.Shown("MatchResult"));
    EXPECT_EQ(w.Text("MatchResult/Title"), host ? "VICTORY" : "DEFEAT");
    EXPECT_EQ(w.Text("MatchResult/FinalScores"), host ? "YOU      5\nP2      2" : "P1      5\nYOU      2");
    EXPECT_EQ(w.Shown("MatchResult/Rematch"), host);
    EXPECT_EQ(w.Shown("MatchResult/RematchHint"), !host);
    EXPECT_FALSE(w.Shown("MatchResult/ChangeLoadout"));
    EXPECT_TRUE(w.Shown("MatchResult/MainMenu"));
    if (host) {
      EXPECT_EQ(w.Text("MatchResult/Rematch"), "REMATCH");
      EXPECT_TRUE(w.driver.Click(std::string(Hud) + "/MatchResult/Rematch"));
      EXPECT_EQ(me.rematches, 1);
    } else {
      EXPECT_EQ(w.Text("MatchResult/RematchHint"), NetworkCombatHud::RematchHintText);
    }
  }
}

// Answers as a running quick-play session, which turns the client's result panel from the rematch
// hint into play again and change loadout.
struct QuickPlaySession final : engine::Component, IOnlineSessionStatus {
  bool IsQuickPlay() const override { return true; }
  std::string StateName() const override { return "InSession"; }
  std::optional<std::string> SessionCode() const override { return "K7QF2M"; }
  std::string PlayerId() const override { return "a1b2c3d4e5"; }
};

TEST(NetworkCombatHudTest, QuickPlayOffersPlayAgainAndChangeLoadoutAndLeavesOnce) {
  HudWorld w(false);
  auto& session = w.GetScene().CreateEntity("Session").Add<QuickPlaySession>();
  OnlineSessionStatusLink::Set(engine::MakeRef<IOnlineSessionStatus>(&session));
  auto& leave = w.GetScene().CreateEntity("Leave").Add<FakeLeave>();
  // The HUD is given no leave target directly; it finds this one through the match links.
  OnlineMatchLinks::Current().sessionController = engine::MakeRef<IOnlineSessionLeave>(&leave);
  w.match.Add(w.GetScene(), 1, true);
  w.match.board->matchWinner = 1;
  w.match.board->Set(RoundState::MatchOver);
  w.Frames(2);
  EXPECT_EQ(w.Text("MatchResult/Rematch"), "PLAY AGAIN");
  EXPECT_TRUE(w.Shown("MatchResult/ChangeLoadout"));
  EXPECT_FALSE(w.Shown("MatchResult/RematchHint"));
  EXPECT_TRUE(w.driver.Click(std::string(Hud) + "/MatchResult/Rematch"));
  EXPECT_TRUE(w.driver.Click(std::string(Hud) + "/MatchResult/Rematch"));
  // The double counts each request, so one leave after two successful clicks shows that the HUD
  // remembers having asked. In quick play the rematch button leaves the session instead of
  // requesting a rematch.
  EXPECT_EQ(leave.leaves, 1);
  EXPECT_TRUE(w.hud->ExitRequested());
}

TEST(NetworkCombatHudTest, AnUpgradeChoiceIsForwardedOnceAndLocksTheButtons) {
  HudWorld w(false);
  FakeParticipant& me = w.match.Add(w.GetScene(), 1, true);
  w.match.board->round = 2;
  // Slots 0 and 1 must choose and slot 0 already has, which gives the readiness line below: P1
  // ready, you still choosing.
  w.match.board->required = 0b0011;
  w.match.board->chosen = 0b0001;
  // The remaining time is rounded up, so 7.2 s shows as 8s.
  w.match.board->upgradeDeadline = w.match.peer->serverTime + 7.2;
  w.match.board->Set(RoundState::UpgradeSelection);
  w.Frames(2);
  EXPECT_EQ(w.Text("UpgradeSelection/Title"), "WAITING FOR UPGRADE CHOICES...");
  me.offerId = 9;
  // The offer carries the same round as the board; without an offer the panel above could only
  // wait.
  me.offerRound = 2;
  w.Frames(2);
  EXPECT_EQ(w.Text("UpgradeSelection/Title"), "CHOOSE AN UPGRADE");
  EXPECT_EQ(w.Text("UpgradeSelection/Timer"), "8s");
  EXPECT_EQ(w.Text("UpgradeSelection/Readiness"), "P1 READY     YOU CHOOSING...");
  EXPECT_TRUE(w.driver.Click(std::string(Hud) + "/UpgradeSelection/Choice2"));
  ASSERT_EQ(me.forwarded.size(), 1u);
  // Buttons are numbered from one and choices from zero, so Choice2 forwards index 1.
  EXPECT_EQ(me.forwarded[0], std::make_pair(9, 1));
  EXPECT_FALSE(w.driver.IsInteractable(std::string(Hud) + "/UpgradeSelection/Choice3"));
  // A direct call goes round the disabled buttons. The double would record it, because hasChosen
  // is still false, so the single entry shows the HUD's own lock.
  w.hud->SelectChoice(2);
  EXPECT_EQ(me.forwarded.size(), 1u);
  w.Frames(2);
  EXPECT_EQ(w.Text("UpgradeSelection/Title"), "SENDING CHOICE\xE2\x80\xA6\nWaiting for host confirmation");
  // Stands for the host's confirmation, which moves the title on from sending to selected.
  me.hasChosen = true;
  w.Frames(2);
  EXPECT_EQ(w.Text("UpgradeSelection/Title"), "SELECTED\nWAITING FOR OTHER PLAYERS...");
}

// ---- The connection label ------------------------------------------------------------------------

TEST(NetworkQualityHudTest, ASteady200MsRoundTripWarnsFromTheEighthSampleAnd50MsClearsAtTheSixth) {
  // The first sample is taken as it is, so the smoothed time starts at 200. Eight samples of 0.25
  // s make the 2 s a warning needs; until then the verdict is Fair, which leaves the label empty.
  HudWorld w(false);
  w.match.Add(w.GetScene(), 1, true);
  w.match.board->Set(RoundState::Playing);
  // Shown, with no sample yet.
  w.Frames(1, 0.25);
  w.match.peer->rttToServer = 200.0f;
  const std::string path = std::string(Hud) + "/ConnectionQuality";
  // One frame of 0.25 s is one sample.
  for (int sample = 1; sample <= 8; ++sample) {
    w.Frames(1, 0.25);
    EXPECT_EQ(w.driver.Text(path), sample < 8 ? "" : "UNSTABLE CONNECTION") << "sample " << sample;
    if (sample < 8) EXPECT_EQ(w.hud->Quality()->Displayed(), Q::Fair) << sample;
  }
  w.match.peer->rttToServer = 50.0f;
  // Each sample moves the smoothed time 0.3 of the way to the raw one: 200 goes to 155, then
  // 123.5, 101.5, 86.0, 75.2 and 67.6. Already the first is below 160, so six samples fill the 1.5
  // s of recovery, and 67.6 then counts as Good.
  for (int sample = 1; sample <= 6; ++sample) {
    w.Frames(1, 0.25);
    if (sample == 1) EXPECT_NEAR(w.hud->Quality()->SmoothedRtt(), 155.0f, 0.01f);
    EXPECT_EQ(w.driver.Text(path), sample < 6 ? "UNSTABLE CONNECTION" : "") << "better sample " << sample;
  }
  EXPECT_NEAR(w.hud->Quality()->SmoothedRtt(), 67.6f, 0.1f);
  EXPECT_EQ(w.hud->Quality()->Displayed(), Q::Good);
}

TEST(NetworkQualityHudTest, AlternatingAroundTheLimitNeverWarnsAndALoneHostStaysUnknown) {
  HudWorld w(false);
  w.match.Add(w.GetScene(), 1, true);
  w.match.board->Set(RoundState::Playing);
  w.Frames(1, 0.25);
  // Raw samples chosen so that the smoothed time alternates 170, 150, 170, ...
  for (int i = 0; i < 40; ++i) {
    const float smoothed = w.hud->Quality()->SmoothedRtt();
    const float target = i % 2 == 0 ? 170.0f : 150.0f;
    // Solves the smoothing step for the raw sample that lands on the target: from 170 to 150 with
    // a factor of 0.3 it is 170 - 20 / 0.3, about 103.3. The very first sample is not smoothed, so
    // it is the target itself.
    w.match.peer->rttToServer = i == 0 ? target : smoothed + (target - smoothed) / NetworkQualityHud::Smoothing;
    w.Frames(1, 0.25);
    EXPECT_NEAR(w.hud->Quality()->SmoothedRtt(), target, 0.01f) << i;
    // Twenty of the forty samples are poor, 5 s in all, well past the 2 s limit. The verdict holds
    // only because each sample at 150 starts the poor time again.
    EXPECT_NE(w.hud->Quality()->Displayed(), Q::Poor) << i;
  }
  // A host measures its clients, not itself. With none connected there is no time to classify, so
  // the verdict stays Unknown however many samples pass.
  HudWorld alone(true);
  alone.match.Add(alone.GetScene(), 0, true);
  alone.match.board->Set(RoundState::Playing);
  alone.Frames(8, 0.25);
  EXPECT_EQ(alone.hud->Quality()->Displayed(), Q::Unknown);
  EXPECT_EQ(alone.hud->Quality()->SmoothedRtt(), 0.0f);
  // The host reads the worst of its clients.
  alone.match.peer->clients = {{1, 40.0f}, {2, 250.0f}};
  alone.Frames(1, 0.25);
  // This is the first measured time, so it is taken whole: 250, the larger of the two, with no
  // blend from 0.
  EXPECT_EQ(alone.hud->Quality()->SmoothedRtt(), 250.0f);
}

// ---- The match menu ------------------------------------------------------------------------------

struct MenuWorld : HudWorld {
  OnlineHudObjects built;
  FakeLeave* leave = nullptr;
  FakeParticipant* me = nullptr;
  MenuWorld() : HudWorld(false) {
    engine::Entity& network = GetScene().CreateEntity("Network");
    built = WireOnlineHud(GetScene(), network, nullptr);
    leave = &GetScene().CreateEntity("Leave").Add<FakeLeave>();
    // Given to the menu directly, so its leave requests reach the counter without a session.
    built.menu->sessionController = engine::MakeRef<IOnlineSessionLeave>(leave);
    me = &match.Add(GetScene(), 1, true);
    match.board->Set(RoundState::Playing);
    Frames(2);
  }
  // Hides the base class's version: paths here are complete ones from the scene root, since the
  // menu does not live under the combat HUD's safe area.
  bool Shown(const char* path) { return driver.IsShown(path); }
};

TEST(NetworkMatchPauseControllerTest, BackOpensAndClosesTheMenuSettingsAndConfirmationInTurn) {
  MenuWorld w;
  NetworkMatchPauseController& menu = *w.built.menu;
  EXPECT_TRUE(w.Shown(OnlineHudPaths::MenuButton));
  EXPECT_EQ(w.driver.Text(OnlineHudPaths::MenuButton), "MENU");
  w.driver.PressKey(engine::Key::Escape);
  EXPECT_TRUE(menu.IsOpen());
  EXPECT_TRUE(NetworkMatchPauseController::BlocksLocalInput());
  EXPECT_FALSE(w.Shown(OnlineHudPaths::MenuButton));
  // Opening the menu cancels touch input on the local participant, so a finger already down does
  // not go on steering behind it.
  EXPECT_GE(w.me->cancels, 1);
  EXPECT_EQ(w.driver.Text(std::string(OnlineHudPaths::MenuPanel) + "/Title"), NetworkMatchPauseController::TitleText);
  // Settings first, then the menu.
  EXPECT_TRUE(w.driver.Click(OnlineHudPaths::Settings));
  EXPECT_TRUE(menu.settingsPanel->IsOpen());
  w.driver.PressKey(engine::Key::Escape);
  EXPECT_FALSE(menu.settingsPanel->IsOpen());
  EXPECT_TRUE(menu.IsOpen());
  // The confirmation, then the menu.
  EXPECT_TRUE(w.driver.Click(OnlineHudPaths::Leave));
  EXPECT_TRUE(menu.IsConfirmationShown());
  w.driver.PressKey(engine::Key::Escape);
  EXPECT_FALSE(menu.IsConfirmationShown());
  EXPECT_TRUE(menu.IsOpen());
  // With settings and confirmation both closed, Escape reaches the menu itself. Backing out all
  // the way must not leave the match, hence the zero count below.
  w.driver.PressKey(engine::Key::Escape);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_FALSE(NetworkMatchPauseController::BlocksLocalInput());
  EXPECT_TRUE(w.Shown(OnlineHudPaths::MenuButton));
  EXPECT_EQ(w.leave->leaves, 0);
}

TEST(NetworkMatchPauseControllerTest, LeavePressedTwiceLeavesOnce) {
  MenuWorld w;
  EXPECT_TRUE(w.driver.Click(OnlineHudPaths::MenuButton));
  EXPECT_TRUE(w.driver.Click(OnlineHudPaths::Leave));
  EXPECT_EQ(w.leave->leaves, 0) << "a live match asks first";
  // Looked up before the click, because the confirmation is hidden afterwards and the button is
  // still needed for the direct press.
  engine::Entity* confirm = w.driver.Find(OnlineHudPaths::ConfirmLeave);
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(w.driver.Text(OnlineHudPaths::ConfirmLeave), "LEAVE");
  EXPECT_TRUE(w.driver.Click(OnlineHudPaths::ConfirmLeave));
  // These three calls go round the driver's visibility check, so only the menu's own state can
  // keep the count at one.
  confirm->Find<engine::Button>()->Press();
  w.built.menu->Leave();
  w.built.menu->LeaveNow();
  EXPECT_EQ(w.leave->leaves, 1);
  EXPECT_TRUE(w.built.menu->IsLeaving());
  EXPECT_FALSE(w.built.menu->IsOpen());
}

// Each way a second LEAVE can arrive once the first has gone, and the one guard that refuses it:
// with that guard alone removed, its case fails.
TEST(NetworkMatchPauseControllerTest, EachSecondLeaveIsRefusedByItsOwnGuard) {
  struct Case {
    const char* route;
    std::function<void(MenuWorld&)> press;
  };
  // The later two cases raise the button's event itself, which no hiding of the panel can stop.
  const std::vector<Case> cases = {
      // The confirmation hides as it leaves: a tap on it reaches nothing.
      {"a tap on the confirmation's LEAVE",
       [](MenuWorld& w) {
         EXPECT_FALSE(w.built.menu->IsConfirmationShown());
         EXPECT_FALSE(w.driver.Click(OnlineHudPaths::ConfirmLeave)) << "hidden, so not pressable";
       }},
      // A second tap delivered in the same frame gets past the hiding: the leave under way refuses it.
      {"the confirmation's LEAVE raised again in the same frame",
       [](MenuWorld& w) { w.driver.Find(OnlineHudPaths::ConfirmLeave)->Find<engine::Button>()->Clicked.Invoke(); }},
      // The menu's own LEAVE would ask again: the leave under way keeps the question away.
      {"the menu's LEAVE raised again",
       [](MenuWorld& w) { w.driver.Find(OnlineHudPaths::Leave)->Find<engine::Button>()->Clicked.Invoke(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    // A fresh world for each route, brought to the point where exactly one leave has gone out.
    MenuWorld w;
    ASSERT_TRUE(w.driver.Click(OnlineHudPaths::MenuButton));
    ASSERT_TRUE(w.driver.Click(OnlineHudPaths::Leave));
    ASSERT_TRUE(w.driver.Click(OnlineHudPaths::ConfirmLeave));
    ASSERT_EQ(w.leave->leaves, 1);
    c.press(w);
    // A frame passes before the checks, so a question or menu reopened late would be seen too.
    w.Frames(1);
    EXPECT_EQ(w.leave->leaves, 1);
    EXPECT_FALSE(w.built.menu->IsConfirmationShown()) << "nothing asks again";
    EXPECT_FALSE(w.built.menu->IsOpen());
    EXPECT_TRUE(w.built.menu->IsLeaving());
  }
}

TEST(NetworkMatchPauseControllerTest, TheMenuClosesWhenTheMatchReturnsToWaitingAndMenuStaysHidden) {
  MenuWorld w;
  EXPECT_TRUE(w.driver.Click(OnlineHudPaths::MenuButton));
  EXPECT_TRUE(w.built.menu->IsOpen());
  w.match.board->Set(RoundState::Waiting);
  w.Frames(2);
  EXPECT_FALSE(w.built.menu->IsOpen());
  EXPECT_FALSE(w.Shown(OnlineHudPaths::MenuButton));
  // Outside a live match leave goes at once.
  w.built.menu->Leave();
  // With the hub back in Waiting there is no match to abandon, so a single call is enough and no
  // confirmation comes between.
  EXPECT_EQ(w.leave->leaves, 1);
}

TEST(NetworkMatchPauseControllerTest, AnyNumberOfWiringsLeavesOneHandlerPerButton) {
  MenuWorld w;
  // Each pass hands the menu its own buttons, panels and leave target again. The clicks that
  // follow must still open the menu, ask and leave as after one wiring.
  for (int i = 0; i < 3; ++i) w.built.menu->Configure(w.built.menu->pauseButton.Get(), w.built.menu->pausePanel.Get(),
                                                      w.built.menu->resumeButton.Get(), w.built.menu->settingsButton.Get(),
                                                      w.built.menu->leaveMatchButton.Get(), w.built.menu->settingsPanel.Get(),
                                                      w.built.menu->sessionController, nullptr);
  EXPECT_TRUE(w.driver.Click(OnlineHudPaths::MenuButton));
  EXPECT_TRUE(w.driver.Click(OnlineHudPaths::Leave));
  EXPECT_TRUE(w.driver.Click(OnlineHudPaths::ConfirmLeave));
  EXPECT_EQ(w.leave->leaves, 1);
}

// ---- The debug overlay ---------------------------------------------------------------------------

std::vector<std::string> OverlayLines(bool host, std::int32_t phase) {
  HudWorld w(host);
  engine::Entity& network = w.GetScene().CreateEntity("Network");
  NetworkDebugOverlay& overlay = network.Add<NetworkDebugOverlay>();
  w.match.Add(w.GetScene(), host ? 0 : 1, true).impact = 42.4f;
  FakeParticipant& other = w.match.Add(w.GetScene(), host ? 1 : 0, false);
  other.eliminated = true;
  w.match.board->scores = {2, 1, 0, 0};
  w.match.board->round = 3;
  // Written raw instead of through Set, so values outside the phase table can be passed in.
  w.match.board->phase = phase;
  w.match.peer->rttToServer = 63.4f;
  w.match.peer->projectiles = 2;
  w.Frames(1);
  EXPECT_TRUE(overlay.Lines().empty()) << "hidden at first";
  w.driver.PressKey(engine::Key::F3);
  EXPECT_TRUE(overlay.IsShown());
  return overlay.Lines();
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// The host's RTT is 0 although rttToServer is 63.4, since a server reads no trip to itself; the
// client shows that value as 63. The participant line says 4 with only two participants added, so
// it is not the length of the peer's list. Impact 42.4 is shown as 42.
TEST(NetworkDebugOverlayTest, TheHostListsTheServerLinesAndAClientDoesNot) {
  const std::vector<std::string> host = OverlayLines(true, 1);
  const std::vector<std::string> hostExpected = {
      "ONLINE MODE: n/a", "ROLE: Host", "ClientId: 0", "LOCAL PARTICIPANT: 0", "CONNECTED: 4 / 4", "Status: n/a",
      "RTT: 0 ms", "SERVER TICK: 300", "INPUT SEQUENCE: 0", "LAST ACK: 0", "UNACKED INPUTS: 0",
      "POSITION ERROR: 0.000", "CORRECTION: None", "ERROR AVG/MAX: 0.000 / 0.000", "CORRECTIONS S/H: 0 / 0",
      "INPUT BUFFER HIGH-WATER: 0", "Round: Playing #3", "SERVER PARTICIPANTS: 4", "ACTIVE PROJECTILES: 2",
      "P1: Impact 42 Alive Score 2", "P2: Impact 0 OUT Score 1"};
  EXPECT_EQ(host, hostExpected);
  const std::vector<std::string> client = OverlayLines(false, 1);
  EXPECT_TRUE(Has(client, "ROLE: Client"));
  EXPECT_TRUE(Has(client, "RTT: 63 ms"));
  EXPECT_TRUE(Has(client, "LOCAL PARTICIPANT: 1"));
  // Matched by prefix, so a server line with any number in it would be found.
  for (const auto& line : client) {
    EXPECT_EQ(line.rfind("SERVER PARTICIPANTS", 0), std::string::npos);
    EXPECT_EQ(line.rfind("ACTIVE PROJECTILES", 0), std::string::npos);
  }
}

TEST(NetworkDebugOverlayTest, HeadlessTheOverlayFrameIsStillBuiltFromTheLines) {
  HudWorld w(true);
  engine::Entity& network = w.GetScene().CreateEntity("Network");
  NetworkDebugOverlay& overlay = network.Add<NetworkDebugOverlay>();
  w.match.Add(w.GetScene(), 0, true);
  w.match.board->Set(RoundState::Playing);
  w.driver.PressKey(engine::Key::F3);
  ASSERT_FALSE(overlay.Lines().empty());
  engine::NullRenderDevice device;
  engine::TextOverlay& text = engine::TextOverlay::Current();
  // The null device draws nothing, yet the frame must hold as many lines as the overlay handed
  // over.
  text.BuildFrame(device, 1280, 720);
  EXPECT_EQ(text.LinesInLastFrame(), overlay.Lines().size());
  EXPECT_FALSE(text.DrawsOnDevice());
  // Each frame's lines are drawn once: nothing is shown again without a new hand-over.
  text.BuildFrame(device, 1280, 720);
  EXPECT_EQ(text.LinesInLastFrame(), 0u);
  // Hidden again with F3: no lines.
  w.driver.PressKey(engine::Key::F3);
  EXPECT_TRUE(overlay.Lines().empty());
}

TEST(NetworkDebugOverlayTest, APhaseOutsideTheTableReadsUnknown) {
  // The board's Phase would turn each of these values into Waiting, so Unknown appears only if the
  // overlay names the raw phase value.
  for (std::int32_t phase : {12, 255, -7}) EXPECT_TRUE(Has(OverlayLines(false, phase), "Round: Unknown #3")) << phase;
}

}  // namespace
}  // namespace game
