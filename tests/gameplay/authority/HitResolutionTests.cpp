// Hit resolution on the real authority: validation order, impact and knockback, health, and
// the order of the elimination notice.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/gameplay/authority/CastMatch.h"

namespace {

using namespace casttest;
using R = GameplayRejectionReason;

// Passed as the second argument of Cast. The requests for the resulting casts name force_orb for 0
// and ricochet_orb for 3.
constexpr int Orb = 0, Bounce = 3;

// Kept apart from the gtest fixture so that a table test can build a fresh match for each row,
// while HitMatch inherits the same state. Init must run before anything else is used, because
// Request reads the cast and projectile ids it stores.
struct HitSetup {
  CastMatch m;
  std::int64_t castId = 0;
  std::int64_t projectileId = 0;
  std::vector<ParticipantId> knockedBack;
  void Init() {
    ASSERT_NE(m.catalog, nullptr);
    m.Add("P0", {0, 1, 0});
    m.Add("P1", {6, 1, 0});
    m.Add("P2", {0, 1, 6});
    m.Configure();
    // The lambda holds this, so a HitSetup must stay where it is once Init has run; a copy or move
    // would leave the subscription filling the old object's list.
    m.authority->AuthoritativeKnockbackApplied().Subscribe([this](ParticipantId id) { knockedBack.push_back(id); });
    const auto cast = m.Cast(0, Orb, {1, 0, 0});
    ASSERT_TRUE(cast.Accepted);
    ASSERT_EQ(m.spawned.size(), 1u);
    castId = cast.CastId;
    projectileId = m.spawned[0].ProjectileId;
  }
  // Builds a hit that is valid after Init by default: participant 0 is the caster, and a negative
  // projectile id stands for the orb spawned there. The 999 strengths are deliberately absurd, so
  // a result that took them from the request would show.
  SpellHitRequest Request(int target, std::int64_t projectile = -1, int source = 0) const {
    return SpellHitRequest{castId, projectile < 0 ? projectileId : projectile, ParticipantId(source), ParticipantId(target),
                           "force_orb", 999.0f, 999.0f, {1, 0, 0}, {5, 1, 0}};
  }
  // The id doubles as the index into participants, so it must be 0, 1 or 2 here. Neither the index
  // nor the found component is checked.
  PlayerImpact& Impact(int id) { return *m.participants[static_cast<std::size_t>(id)]->Find<PlayerImpact>(); }
  ParticipantHealth& Health(int id) {
    return *m.participants[static_cast<std::size_t>(id)]->Find<ParticipantHealth>();
  }
};

struct HitMatch : ::testing::Test, HitSetup {
  void SetUp() override { Init(); }
};

TEST_F(HitMatch, RequestsAreValidatedInOrder) {
  struct Row {
    const char* name;
    std::function<SpellHitRequest(HitSetup&)> make;
    // Changes the match before the request is built; null when the row needs no preparation.
    std::function<void(HitSetup&)> before;
    R expected;
  };
  // Each row spoils one thing about the request or the match, so the reason can be traced to it.
  // "Not the caster" aims at 2 rather than 1, since source 1 hitting 1 would also be a self hit.
  // The "zero direction" has length 0.005, which shows that a tiny vector is refused, not just an
  // exact zero.
  const Row rows[] = {
      {"closed gate", [](HitSetup& t) { return t.Request(1); }, [](HitSetup& t) { t.m.gate->open = false; }, R::InvalidPhase},
      {"unknown cast", [](HitSetup& t) { auto r = t.Request(1); r.CastId = 77; return r; }, nullptr, R::InvalidSource},
      {"not the caster", [](HitSetup& t) { return t.Request(2, -1, 1); }, nullptr, R::InvalidSource},
      {"self hit", [](HitSetup& t) { return t.Request(0); }, nullptr, R::InvalidTarget},
      {"unknown target", [](HitSetup& t) { return t.Request(9); }, nullptr, R::InvalidTarget},
      {"eliminated target",
       [](HitSetup& t) { return t.Request(2); },
       [](HitSetup& t) { t.m.authority->SubmitElimination({ParticipantId(2), {}}); },
       R::InvalidTarget},
      {"zero direction", [](HitSetup& t) { auto r = t.Request(1); r.Direction = {0, 0.005f, 0}; return r; }, nullptr, R::InvalidAim},
      {"projectile of another cast", [](HitSetup& t) { return t.Request(1, 42); }, nullptr, R::InvalidSource},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A closed gate or an elimination would carry over into later rows, so each row gets its own
    // match instead of the fixture's.
    HitSetup fresh;
    fresh.Init();
    if (row.before) row.before(fresh);
    // The request is made after the preparation and from the fresh match, so it carries that
    // match's ids.
    const auto result = fresh.m.authority->SubmitHit(row.make(fresh));
    EXPECT_FALSE(result.Accepted);
    EXPECT_EQ(result.RejectionReason, row.expected);
    // Guards the back() call below, which is undefined on an empty vector.
    ASSERT_FALSE(fresh.m.hits.empty());
    EXPECT_EQ(fresh.m.hits.back().RejectionReason, row.expected);  // rejections are raised too
    // A refused hit must leave no trace on the target.
    EXPECT_EQ(fresh.Impact(1).CurrentImpact(), 0.0f);
  }
}

TEST_F(HitMatch, AnOrbLandsOnceAndItsCastHitsATargetOnce) {
  EXPECT_TRUE(m.authority->SubmitHit(Request(1)).Accepted);
  // The identical request is refused once the first has been accepted, so a repeated submission
  // cannot apply the impact twice.
  EXPECT_EQ(m.authority->SubmitHit(Request(1)).RejectionReason, R::Duplicate);
  EXPECT_EQ(m.authority->SubmitHit(Request(2)).RejectionReason, R::Duplicate);  // the orb already landed
  // A zero direction is refused before the duplicate check.
  auto zero = Request(1);
  zero.Direction = {};
  EXPECT_EQ(m.authority->SubmitHit(zero).RejectionReason, R::InvalidAim);
}

TEST_F(HitMatch, ImpactIsCappedAndMultipliesTheKnockbackByFour) {
  // Copied out before the hit, so the expected values below come from the cast as recorded and not
  // from the hit result.
  const CastRecord record = *m.authority->FindCast(castId);
  ASSERT_GT(record.Impact, 0.0f);
  // Leaves the target half a hit short of 300, so the hit overshoots by the other half. With an
  // impact of 10, the target starts at 295 and would reach 305 without the cap. The check above
  // keeps the impact positive, as zero would never test the cap.
  Impact(1).ApplyAuthoritativeImpact(300.0f - record.Impact / 2.0f);
  const auto hit = m.authority->SubmitHit(Request(1));
  ASSERT_TRUE(hit.Accepted);
  EXPECT_FLOAT_EQ(hit.CurrentImpact, 300.0f);
  EXPECT_FLOAT_EQ(hit.FinalKnockback, record.Knockback * 4.0f);
  EXPECT_FLOAT_EQ(hit.HealthDamage, record.HealthDamage);
  EXPECT_EQ(hit.Direction, engine::Vec3(1, 0, 0));  // the orb's own flight direction
  EXPECT_EQ(hit.SpellId, "force_orb");
  EXPECT_EQ(knockedBack, std::vector<ParticipantId>{ParticipantId(1)});
  // The request's own strengths (999) are never used.
  EXPECT_LT(hit.FinalKnockback, 999.0f);
}

TEST_F(HitMatch, AZeroForceStillReportsTheKnockback) {
  // Calls ResolveHit directly to pass a force of zero. Listeners must still hear of the knockback
  // even though its final strength is zero.
  const auto hit = m.authority->ResolveHit(Request(1), 0.0f);
  ASSERT_TRUE(hit.Accepted);
  EXPECT_EQ(hit.FinalKnockback, 0.0f);
  EXPECT_EQ(knockedBack, std::vector<ParticipantId>{ParticipantId(1)});
}

TEST_F(HitMatch, AKillingHitNotifiesTheGateBeforeTheHitIsReported) {
  Health(1).SetState(GameMode::OrvelleSurvival, 1.0f, false);
  // Compared with the hit count stored beside the elimination, which shows that the notice came
  // before the hit was added.
  const std::size_t hitsBefore = m.hits.size();
  const auto hit = m.authority->SubmitHit(Request(1));
  ASSERT_TRUE(hit.Accepted);
  ASSERT_EQ(m.gate->eliminations.size(), 1u);
  EXPECT_EQ(m.gate->eliminations[0].first.ParticipantId, ParticipantId(1));
  EXPECT_EQ(m.gate->eliminations[0].second, hitsBefore);  // no hit result yet at the notice
  EXPECT_EQ(m.hits.size(), hitsBefore + 1);
  EXPECT_TRUE(m.participants[1]->IsEliminated());
  EXPECT_FLOAT_EQ(hit.HealthDamage, 1.0f);  // only what was left is removed
}

TEST_F(HitMatch, ABouncedProjectileAddsAtMostHalfAgain) {
  const auto cast = m.Cast(2, Bounce, {-1, 0, 0});
  ASSERT_TRUE(cast.Accepted);
  // Init has already spawned an orb, so the new one is last in the list; the cast id check
  // confirms it.
  const ProjectileSpawnResult orb = m.spawned.back();
  ASSERT_EQ(orb.CastId, cast.CastId);
  ProjectileSpawnResult updated;
  // Turns the projectile round towards participant 1 and flags the bounce, which is what earns the
  // bonus checked below.
  ASSERT_TRUE(m.authority->UpdateProjectileTrajectory(orb.ProjectileId, ParticipantId(2), {1, 0, 0}, true, updated));
  const CastRecord record = *m.authority->FindCast(cast.CastId);
  SpellHitRequest request{cast.CastId, orb.ProjectileId, ParticipantId(2), ParticipantId(1), "ricochet_orb", 0, 0,
                          {1, 0, 0}, {}};
  const auto hit = m.authority->SubmitHit(request);
  ASSERT_TRUE(hit.Accepted);
  // A recorded bonus of 0.8 counts as 0.5, giving 1.5 times the knockback, and a negative one
  // counts as zero.
  const float bonus = std::clamp(record.BouncedKnockbackBonus, 0.0f, 0.5f);
  // Uses the impact after the hit, so the hit's own impact already raises its knockback.
  const float multiplier = PlayerImpact::CalculateKnockbackMultiplier(hit.CurrentImpact);
  EXPECT_NEAR(hit.FinalKnockback, (1.0f + bonus) * record.Knockback * multiplier, 1e-3f);
}

TEST(HitRules, SuddenSkorrunHitsRemoveNoHealth) {
  // The mode is fixed when the match is constructed, so this test builds its own instead of using
  // HitMatch.
  CastMatch m(GameMode::SuddenSkorrun);
  m.Add("P0", {0, 1, 0});
  m.Add("P1", {6, 1, 0});
  m.Configure();
  int healthEvents = 0;
  // Subscribed after Configure, so only health events raised from the cast onwards are counted.
  m.authority->HealthChanged().Subscribe([&](const HealthChangedResult&) { ++healthEvents; });
  const auto cast = m.Cast(0, Orb, {1, 0, 0});
  ASSERT_TRUE(cast.Accepted);
  const auto hit = m.authority->SubmitHit(SpellHitRequest{cast.CastId, m.spawned[0].ProjectileId, ParticipantId(0),
                                                          ParticipantId(1), "force_orb", 0, 0, {1, 0, 0}, {}});
  ASSERT_TRUE(hit.Accepted);
  EXPECT_EQ(hit.HealthDamage, 0.0f);
  EXPECT_EQ(healthEvents, 0);
  // Impact still builds up, so the hit is resolved in full apart from the health.
  EXPECT_GT(hit.CurrentImpact, 0.0f);
}

TEST(HitRules, ASideThatDoesNotSimulateRefusesHits) {
  CastMatch m;
  m.Add("P0", {0, 1, 0});
  m.Add("P1", {6, 1, 0});
  m.Configure();
  const auto cast = m.Cast(0, Orb, {1, 0, 0});
  ASSERT_TRUE(cast.Accepted);
  // Added only after the cast, which has to be accepted while this side still simulates. The hit
  // request itself is well formed, so the role is what gets it refused.
  m.w.scene.Find("Match")->Add<ClientRole>();
  const auto hit = m.authority->SubmitHit(SpellHitRequest{cast.CastId, m.spawned[0].ProjectileId, ParticipantId(0),
                                                          ParticipantId(1), "force_orb", 0, 0, {1, 0, 0}, {}});
  EXPECT_EQ(hit.RejectionReason, R::InvalidSource);
}

}  // namespace
