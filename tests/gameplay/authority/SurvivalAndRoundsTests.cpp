/*
 * Drives the gameplay authority through a small test scene and checks damage outside the arena,
 * eliminations, round results and scores. Most tests move a wizard by writing its transform, step
 * the scene, then read the outcome from recorded health events, the gate's list of eliminations or
 * the authority's answers. A second fixture collapses the arena first and lets two wizards die
 * together, so that the tie-break has something to settle. Game rules have to be chosen before
 * participants are added. A step lasts 0.02 s, so five steps make one 0.1 s Void charge.
 */
#include <gtest/gtest.h>

#include "tests/gameplay/TestScene.h"

namespace game {
namespace {

using test::TestScene;

struct SurvivalScene : ::testing::Test {
  TestScene t;
  PlayerElimination* a = nullptr;
  PlayerElimination* b = nullptr;
  PlayerElimination* c = nullptr;
  std::vector<HealthChangedResult> healthChanges;
  void SetUp() override {
    a = &t.AddParticipant("A", {0, 1, 0}, 0);
    b = &t.AddParticipant("B", {3, 1, 0}, 1);
    c = &t.AddParticipant("C", {-3, 1, 0}, 2);
    t.Configure({a, b, c});
    // Subscribed after Configure but before the five settling steps, so a charge during settling
    // would show up in the tests that expect an empty list.
    t.authority->HealthChanged().Subscribe([this](const HealthChangedResult& r) { healthChanges.push_back(r); });
    t.Step(5);
  }
  ParticipantHealth& Health(PlayerElimination* p) { return *p->Find<ParticipantHealth>(); }
  void Place(PlayerElimination* p, const engine::Vec3& position) { p->GetTransform().SetPosition(position); }
};

// A charge takes 3.5 health, so 28 charges take 98 of the 100 and the 29th finishes the remaining
// 2. At five steps a charge that is step 145; the limit of 200 only ends the loop if elimination
// never comes.
TEST_F(SurvivalScene, VoidDrainsInTenthsAndEliminatesAtTheTwentyNinthCharge) {
  Place(a, {12, 1, 0});  // beyond the fixed platform, still on the test floor
  std::vector<int> chargeSteps;
  for (int step = 1; step <= 200 && !a->IsEliminated(); ++step) {
    const std::size_t before = healthChanges.size();
    t.Step();
    if (healthChanges.size() > before) chargeSteps.push_back(step);
  }
  ASSERT_TRUE(a->IsEliminated());
  ASSERT_EQ(chargeSteps.size(), 29u);
  for (std::size_t i = 0; i < chargeSteps.size(); ++i) EXPECT_EQ(chargeSteps[i], 5 * static_cast<int>(i + 1));
  EXPECT_FLOAT_EQ(healthChanges.front().PreviousHealth - healthChanges.front().CurrentHealth, 3.5f);
  EXPECT_EQ(healthChanges.front().Reason, HealthDamageReason::Void);
  EXPECT_EQ(healthChanges.front().Source, ParticipantId::Invalid());
  EXPECT_FALSE(Health(a).VoidExposed());  // elimination clears the exposure
  ASSERT_EQ(t.gate->eliminations.size(), 1u);
  EXPECT_EQ(t.gate->eliminations[0].ParticipantId, ParticipantId(0));
}

// Exposure starts at some distance past 9.95 but ends only further in, by 9.9. Between the two the
// previous state stands, so a wizard on the edge does not flicker in and out. The single steps
// stay below the five that a charge needs.
TEST_F(SurvivalScene, ShortExposureIsForgottenAndHysteresisHolds) {
  Place(a, {12, 1, 0});
  t.Step(4);  // 0.08 s: below one quantum
  Place(a, {0, 1, 0});
  t.Step(20);
  EXPECT_TRUE(healthChanges.empty());
  EXPECT_FLOAT_EQ(Health(a).CurrentHealth(), 100.0f);
  // 9.95 from the centre: inside when walking in, outside once exposed.
  Place(a, {9.95f, 1, 0});
  t.Step();
  EXPECT_FALSE(Health(a).VoidExposed());
  Place(a, {10.5f, 1, 0});
  t.Step();
  EXPECT_TRUE(Health(a).VoidExposed());
  Place(a, {9.95f, 1, 0});
  t.Step();
  EXPECT_TRUE(Health(a).VoidExposed());
  Place(a, {9.9f, 1, 0});
  t.Step();
  EXPECT_FALSE(Health(a).VoidExposed());
}

// 30 steps are 0.6 s, or six charges and 21 health, so the wizard is still alive when its height
// is read. Placed at y = 1, it must end near 1.52: the hold also lifts a body that is too low.
TEST_F(SurvivalScene, TheVoidHoldsAWizardAtPlatformHeight) {
  // No floor under x = 30: without the hold the body would fall away.
  Place(a, {30, 1, 0});
  t.Step(30);
  // Held before each step, so gravity only dips it by one step's fall.
  EXPECT_NEAR(a->GetTransform().Position().y, 0.5f + 1.0f + 0.02f, 0.01f);
  EXPECT_TRUE(Health(a).VoidExposed());
}

// With the gate open, 50 steps would bring ten charges and cost 35 health.
TEST_F(SurvivalScene, ClosedGateChargesNothing) {
  t.gate->open = false;
  Place(a, {12, 1, 0});
  t.Step(50);
  EXPECT_TRUE(healthChanges.empty());
  EXPECT_FALSE(a->IsEliminated());
}

TEST_F(SurvivalScene, EliminationRulesAndRoundResolution) {
  using R = GameplayRejectionReason;
  EXPECT_EQ(t.authority->SubmitElimination({ParticipantId(9), {}}).RejectionReason, R::UnknownParticipant);
  t.gate->open = false;
  EXPECT_EQ(t.authority->SubmitElimination({ParticipantId(1), {}}).RejectionReason, R::InvalidPhase);
  EXPECT_FALSE(b->IsEliminated());
  t.gate->open = true;
  std::vector<int> events;
  // Subscribed before the duplicate and before the refused elimination of the winner, so the final
  // list {1, 2} shows that neither raises an event.
  t.authority->ParticipantEliminated().Subscribe([&](const ParticipantEliminatedResult& r) { events.push_back(r.ParticipantId.Value); });
  EXPECT_TRUE(t.authority->SubmitElimination({ParticipantId(1), {1, 2, 3}}).Accepted);
  EXPECT_EQ(t.authority->SubmitElimination({ParticipantId(1), {}}).RejectionReason, R::Duplicate);
  EXPECT_EQ(t.gate->eliminations.size(), 1u);  // not notified again
  EXPECT_TRUE(b->IsEliminated());
  EXPECT_FALSE(t.authority->TryResolveRound(5).Resolved);  // two still alive
  EXPECT_TRUE(t.authority->SubmitElimination({ParticipantId(2), {}}).Accepted);
  const auto round = t.authority->TryResolveRound(5);
  EXPECT_TRUE(round.Resolved);
  EXPECT_EQ(round.WinnerParticipantId, ParticipantId(0));
  // Once the round is resolved even its living winner can no longer be eliminated, so the result
  // stands.
  EXPECT_EQ(t.authority->SubmitElimination({ParticipantId(0), {}}).RejectionReason, R::Duplicate);
  EXPECT_EQ(events, (std::vector<int>{1, 2}));
}

// No step runs between the three submissions, so they count as simultaneous. Being submitted last
// gives participant 2 no advantage, and participant 0 gains no score.
TEST_F(SurvivalScene, LastTwoInOneStepIsADraw) {
  t.authority->SubmitElimination({ParticipantId(1), {}});
  t.authority->SubmitElimination({ParticipantId(0), {}});
  t.authority->SubmitElimination({ParticipantId(2), {}});
  const auto round = t.authority->TryResolveRound(5);
  EXPECT_TRUE(round.Resolved);
  EXPECT_TRUE(round.IsDraw);
  EXPECT_EQ(t.authority->GetScore(ParticipantId(0)), 0);
}

TEST_F(SurvivalScene, NewRoundAndNewMatchResetBodiesButRoundsKeepScores) {
  // Impact and lost health give the reset something to undo; without them the values expected
  // after BeginNextRound would hold even if nothing was reset.
  a->Find<PlayerImpact>()->ApplyAuthoritativeImpact(120);
  Health(a).SetState(GameMode::OrvelleSurvival, 40, false);
  t.authority->SubmitElimination({ParticipantId(1), {}});
  t.authority->SubmitElimination({ParticipantId(2), {}});
  t.authority->TryResolveRound(5);
  t.authority->BeginNextRound();
  EXPECT_EQ(t.authority->CurrentRound(), 2);
  EXPECT_EQ(t.authority->GetScore(ParticipantId(0)), 1);
  EXPECT_FLOAT_EQ(a->Find<PlayerImpact>()->CurrentImpact(), 0.0f);
  EXPECT_FLOAT_EQ(Health(a).CurrentHealth(), 100.0f);
  EXPECT_TRUE(t.authority->GetMatchState().IsAlive(ParticipantId(1)));
  t.authority->ResetMatch();
  EXPECT_EQ(t.authority->CurrentRound(), 1);
  EXPECT_EQ(t.authority->GetScore(ParticipantId(0)), 0);
}

// In survival mode a report only exposes the wizard, and the Void's charges do the killing later.
// Inside the arena the same call changes nothing.
TEST_F(SurvivalScene, ReportOutsideMarksExposureOnlyWhenOutside) {
  a->DetectOutsideArena();
  EXPECT_FALSE(Health(a).VoidExposed());
  Place(a, {11, 1, 0});
  t.app.Frame(0.0);  // no step: the report alone marks the exposure
  a->DetectOutsideArena();
  EXPECT_TRUE(Health(a).VoidExposed());
  EXPECT_FALSE(a->IsEliminated());
}

// The 20 steps outside would cost four charges in survival mode. Here they cost nothing, and a
// single report eliminates instead.
TEST(SuddenModeTests, LeavingTheArenaEliminatesAtOnceAndNoVoidTicks) {
  TestScene t;
  ASSERT_TRUE(t.authority->TryConfigureRules(GameMode::SuddenSkorrun));
  auto& a = t.AddParticipant("A", {0, 1, 0}, 0);
  auto& b = t.AddParticipant("B", {3, 1, 0}, 1);
  t.Configure({&a, &b});
  b.GetTransform().SetPosition({12, 1, 0});
  t.Step(20);
  EXPECT_FALSE(b.IsEliminated());  // no Void in this mode: only the fall and zone checks report
  b.DetectOutsideArena();
  EXPECT_TRUE(b.IsEliminated());
  EXPECT_FALSE(t.authority->TryConfigureRules(GameMode::OrvelleSurvival));  // not with participants
}

// Both bodies start low enough to be reported, so only the guard begun by RespawnAt keeps a alive.
// 0.4 s lies within the half second; the next 0.2 s makes 0.6 s, and the fall check gets through.
TEST(FallCheckTests, RespawnGuardThenReport) {
  TestScene t(false);  // no floor: the body falls
  ASSERT_TRUE(t.authority->TryConfigureRules(GameMode::SuddenSkorrun));
  auto& a = t.AddParticipant("A", {0, -12, 0}, 0);
  auto& b = t.AddParticipant("B", {3, -12, 0}, 1);
  t.Configure({&a, &b});
  a.RespawnAt({0, -12, 0}, engine::IdentityRotation());
  t.app.RunFor(0.4, 0.02);
  EXPECT_FALSE(a.IsEliminated());  // guarded for half a second of real time
  t.app.RunFor(0.2, 0.02);
  EXPECT_TRUE(a.IsEliminated());
}

// With c out, a and b stand equally far outside on opposite sides and are charged in the same
// steps, so both are due to fall at step 145 of the 150.
TEST_F(SurvivalScene, FinalVoidTieBreakIsNotTrackedWithoutACollapsingArena) {
  // Without a collapsing arena the tie-break is never tracked.
  t.authority->SubmitElimination({ParticipantId(2), {}});
  Place(a, {12, 1, 0});
  Place(b, {-12, 1, 0});
  t.Step(150);
  EXPECT_FALSE(t.authority->FinalVoidWinner().IsValid());
}

}  // namespace
}  // namespace game

#include "game/arena/OrvelleCollapseController.h"

namespace game {
namespace {

// Two wizards at 2 health in the Void of a fully collapsed arena fall in the same step.
struct FinalCollapse : ::testing::Test {
  test::TestScene t{false};
  OrvelleCollapseController* arena = nullptr;
  PlayerElimination* a = nullptr;
  PlayerElimination* b = nullptr;
  void SetUp() override {
    arena = &t.scene.CreateEntity("Arena").Add<OrvelleCollapseController>();
    t.authority->SetArena(arena);
    a = &t.AddParticipant("A", {1, 1.52f, 0}, 0);
    b = &t.AddParticipant("B", {-1, 1.52f, 0}, 1);
    t.Configure({a, b});
    arena->PrepareRound(GameMode::OrvelleSurvival, true, 1);
    // Time is passed in by hand, one second a tick, so the collapse needs no scene steps. The
    // limit of 600 makes an arena that never finishes fail the assertion below instead of hanging
    // the test.
    for (double now = 0; now < 600 && !arena->FullyCollapsed(); now += 1.0) arena->TickAuthority(true, now);
    ASSERT_TRUE(arena->FullyCollapsed());
    // 2 health is less than one 3.5 charge, so the first charge kills both.
    for (auto* p : {a, b}) p->Find<ParticipantHealth>()->SetState(GameMode::OrvelleSurvival, 2, true);
  }
  // Twenty steps leave ample room for the first charge after five. The checks are EXPECT because
  // gtest's ASSERT macros need a function that returns void.
  RoundResolvedResult RunToTheEnd() {
    for (int i = 0; i < 20 && t.authority->GetMatchState().AliveCount() > 0; ++i) t.Step();
    EXPECT_TRUE(a->IsEliminated());
    EXPECT_TRUE(b->IsEliminated());
    return t.authority->TryResolveRound(5);
  }
};

TEST_F(FinalCollapse, LowerImpactWinsTheTieBreak) {
  a->Find<PlayerImpact>()->ApplyAuthoritativeImpact(50);
  b->Find<PlayerImpact>()->ApplyAuthoritativeImpact(20);
  const auto round = RunToTheEnd();
  EXPECT_TRUE(round.Resolved);
  EXPECT_FALSE(round.IsDraw);
  EXPECT_EQ(round.WinnerParticipantId, ParticipantId(1));
}

TEST_F(FinalCollapse, EqualWizardsAreSettledByTheRandomSource) {
  // 0 and 1 are the whole range for two tied wizards, so both outcomes are covered. The first pass
  // leaves them eliminated with no health, hence the reset and the fresh 2 health in each pass.
  for (int draw : {0, 1}) {
    SCOPED_TRACE(draw);
    std::vector<int> asked;
    t.authority->tieBreakRandom = [&](int min, int max) {
      asked.push_back(max);
      return draw;
    };
    t.authority->ResetMatch();
    for (auto* p : {a, b}) {
      p->ResetElimination();
      p->Find<ParticipantHealth>()->SetState(GameMode::OrvelleSurvival, 2, true);
    }
    const auto round = RunToTheEnd();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), 2);  // the second tied wizard draws from [0, 2)
    // Draw 0: the second wizard replaces the first as candidate.
    EXPECT_EQ(round.WinnerParticipantId, ParticipantId(draw == 0 ? 1 : 0));
  }
}

}  // namespace
}  // namespace game

#include "game/gameplay/participant/EliminationZone.h"

namespace game {
namespace {

// The zone spans x from 5 to 7, so a starts outside it and b stays outside. The crate begins with
// its centre on the zone's top face at y = 3 and falls in, showing that a body that is no
// participant is ignored. In this mode a report eliminates at once, so two steps are enough.
TEST(EliminationZoneTests, AParticipantEnteringTheZoneIsReportedOthersAreIgnored) {
  test::TestScene t;
  ASSERT_TRUE(t.authority->TryConfigureRules(GameMode::SuddenSkorrun));
  auto& a = t.AddParticipant("A", {0, 1, 0}, 0);
  auto& b = t.AddParticipant("B", {-4, 1, 0}, 1);
  t.Configure({&a, &b});
  auto& zone = t.scene.CreateEntity("Zone");
  zone.GetTransform().SetPosition({6, 1, 0});
  zone.Add<engine::BoxCollider>().size = {2, 4, 20};
  zone.Add<EliminationZone>();
  auto& crate = t.scene.CreateEntity("Crate");
  crate.GetTransform().SetPosition({6, 3, 0});
  crate.Add<engine::Rigidbody>();
  crate.Add<engine::BoxCollider>();
  t.Step(3);
  EXPECT_FALSE(a.IsEliminated());
  a.GetTransform().SetPosition({6, 1, 0});
  t.Step(2);
  EXPECT_TRUE(a.IsEliminated());
  EXPECT_FALSE(b.IsEliminated());
}

}  // namespace
}  // namespace game
