// Gravity well, meteor, splitter, reflection and rift swap on a scene with real physics.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "SpellSceneSupport.h"
#include "engine/physics/CapsuleCollider.h"
#include "game/spells/M26SpellRules.h"
#include "game/spells/Projectile.h"

namespace game {
namespace {

using spelltest::SpellScene;
using R = GameplayRejectionReason;
using Cue = CompetitiveSpellCue;

// Wizards near the origin cast this way at what stands ahead of them on +z; South is used to cast
// from the far side or away from everyone.
constexpr engine::Vec3 North{0, 0, 1};
constexpr engine::Vec3 South{0, 0, -1};

// Returns copies in the order the hits were resolved, so the results stay usable while later steps
// add more. Rejected and blocked hits are included; callers check the flags.
std::vector<SpellHitResult> HitsOn(const SpellScene& s, ParticipantId target) {
  std::vector<SpellHitResult> out;
  for (const auto& h : s.hits) {
    if (h.TargetParticipantId == target) out.push_back(h);
  }
  return out;
}

// ---- Gravity well ----------------------------------------------------------------------------

TEST(GravityWellRuntimeTest, PullFadesFromTheCentreToTheRim) {
  // A well of radius 4 and strength 10. The pull weakens evenly with distance, as 10 * (1 -
  // distance / 4), which gives 5 at distance 2 and 7.5 at distance 1.
  const GravityWellRuntime well{ParticipantId(0), {0, 0.52f, 0}, 4.0f, 10.0f, 5.0};
  struct Case {
    engine::Vec3 at;
    float expected;
  };
  // The last three cases give no pull at all: almost at the centre, where the formula alone would
  // still give 9.9, exactly on the rim, and beyond it.
  for (const Case& c : {Case{{2, 1, 0}, 5.0f}, Case{{0, 1, 1}, 7.5f}, Case{{0.04f, 1, 0}, 0.0f},
                        Case{{4, 1, 0}, 0.0f}, Case{{0, 1, -6}, 0.0f}}) {
    const engine::Vec3 pull = well.Acceleration(c.at);
    EXPECT_NEAR(engine::Magnitude(pull), c.expected, 1e-4f) << c.at.x << "," << c.at.z;
    // The points lie at height 1 and the centre at 0.52, yet the pull has no vertical part and the
    // distance is measured on the ground plane.
    EXPECT_EQ(pull.y, 0.0f);
  }
  EXPECT_LT(well.Acceleration({2, 1, 0}).x, 0.0f);  // toward the centre
  GravityWellRuntime weak = well;
  weak.PullStrength = 0.0f;
  EXPECT_EQ(engine::SqrMagnitude(weak.Acceleration({1, 1, 0})), 0.0f);
}

// SetUp adds the wizards but leaves Configure to the tests, since some of them add another wizard
// or a wall first.
struct GravityScene : ::testing::Test {
  SpellScene s;
  PlayerElimination* owner = nullptr;
  PlayerElimination* target = nullptr;
  void SetUp() override {
    owner = &s.AddWizard("Owner", {0, 1, -6}, 0, {SpellId::GravityWell});
    target = &s.AddWizard("Target", {2, 1, 0}, 1, {});
  }
};

TEST_F(GravityScene, AWellPullsOthersTowardItsCentreAndExpires) {
  s.Configure({owner, target});
  s.Step(5);
  const SpellCastResult cast = s.Cast(*owner, 1, North);
  ASSERT_TRUE(cast.Accepted);
  ASSERT_EQ(s.authority->ActiveGravityWellCount(), 1);
  const GravityWellRuntime& well = s.authority->GravityWells().front();
  // The well appears 6 units along the aim: the owner stands at z = -6 and casts North, so the
  // centre lands at the origin, 2 units from the target.
  EXPECT_NEAR(well.Center.x, 0.0f, 1e-4f);
  EXPECT_NEAR(well.Center.z, 0.0f, 1e-4f);
  EXPECT_NEAR(well.Center.y, 0.52f, 1e-3f);
  EXPECT_TRUE(SpellScene::Effects(*owner).GravityActive());
  EXPECT_EQ(s.cues->Count(Cue::GravityWellPlaced), 1);
  // A well leaves nothing for later hits: its cast record is gone.
  EXPECT_EQ(s.authority->FindCast(cast.CastId), nullptr);

  const float ownerZ = SpellScene::Position(*owner).z;
  s.StepFor(0.5);
  EXPECT_LT(SpellScene::Position(*target).x, 1.8f);
  EXPECT_NEAR(SpellScene::Position(*owner).z, ownerZ, 0.01f);  // the owner feels nothing

  // The shipped well's own duration, from the cast.
  const float duration = owner->Find<SpellLoadout>()->GetRuntimeSpellState(1)->FieldDuration();
  // Keeps the next wait positive, as 0.8 is taken off the duration there.
  ASSERT_GT(duration, 0.8f);
  // With the 0.5 s already passed this reaches 0.3 s before the end, so the well must still be
  // there. The following half second goes 0.2 s past the end.
  s.StepFor(duration - 0.8);
  EXPECT_EQ(s.authority->ActiveGravityWellCount(), 1);
  s.StepFor(0.5);
  EXPECT_EQ(s.authority->ActiveGravityWellCount(), 0);
  // Expiry also clears the values shown on the owner, not just the well in the authority's list.
  EXPECT_EQ(SpellScene::Effects(*owner).GravityRadius(), 0.0f);
}

TEST_F(GravityScene, ASecondWellOfTheSameOwnerReplacesTheFirst) {
  s.Configure({owner, target});
  ASSERT_TRUE(s.Cast(*owner, 1, North).Accepted);
  // The same 6 units on the diagonal put the new centre at x of about 4.24. The first well had x =
  // 0, so a value above 3 shows which of the two is left.
  ASSERT_TRUE(s.Cast(*owner, 1, glm::normalize(engine::Vec3(1, 0, 1))).Accepted);
  ASSERT_EQ(s.authority->ActiveGravityWellCount(), 1);
  EXPECT_GT(s.authority->GravityWells().front().Center.x, 3.0f);
}

TEST_F(GravityScene, WellsOfTwoOwnersAddUp) {
  // Two wells on either side of the target, equally far: their pulls cancel.
  PlayerElimination& second = s.AddWizard("Second", {0, 1, 12}, 2, {SpellId::GravityWell});
  // Second casts South from z = 12, which places its well at z = 6. The first lies at z = 0, so z
  // = 3 is halfway between them.
  SpellScene::Body(*target).SetPosition({0, 1, 3});
  s.Configure({owner, target, &second});
  s.Step(5);
  ASSERT_TRUE(s.Cast(*owner, 1, North).Accepted);
  ASSERT_TRUE(s.Cast(second, 1, South).Accepted);
  ASSERT_EQ(s.authority->ActiveGravityWellCount(), 2);
  s.StepFor(0.5);
  // If only one well acted, or the later one replaced the earlier, the target would drift toward
  // one side.
  EXPECT_NEAR(SpellScene::Position(*target).z, 3.0f, 0.05f);

  // Eliminating an owner leaves its well; a new match clears them all.
  ASSERT_TRUE(s.authority->SubmitElimination(EliminationRequest{SpellScene::Id(second), {}}).Accepted);
  EXPECT_EQ(s.authority->ActiveGravityWellCount(), 2);
  s.authority->ResetMatch();
  EXPECT_EQ(s.authority->ActiveGravityWellCount(), 0);
}

TEST_F(GravityScene, PlacementNeedsAClearPathAndALegalPoint) {
  // Six units ahead of z = 17 is z = 23, outside the arena's limit of 20.
  PlayerElimination& edge = s.AddWizard("Edge", {0, 1, 17}, 2, {SpellId::GravityWell});
  s.AddBox("Wall", {0, 1.5f, -3}, {3, 3, 0.3f});
  s.Configure({owner, target, &edge});
  EXPECT_EQ(s.Cast(*owner, 1, North).RejectionReason, R::ExecutionFailed);   // wall in between
  EXPECT_EQ(s.Cast(edge, 1, North).RejectionReason, R::ExecutionFailed);     // beyond 20
  // Straight up leaves no horizontal direction to place the well along. This is refused as a bad
  // aim, while the two casts before it fail in execution.
  EXPECT_EQ(s.Cast(*owner, 1, engine::Vec3(0, 1, 0)).RejectionReason, R::InvalidAim);
  EXPECT_EQ(s.authority->ActiveGravityWellCount(), 0);
  EXPECT_EQ(s.cues->Count(Cue::GravityWellPlaced), 0);
}

// ---- Meteor ----------------------------------------------------------------------------------

struct MeteorScene : ::testing::Test {
  SpellScene s;
  PlayerElimination* owner = nullptr;
  PlayerElimination* centre = nullptr;
  PlayerElimination* rim = nullptr;
  PlayerElimination* outside = nullptr;
  void SetUp() override {
    owner = &s.AddWizard("Owner", {0, 1, 0}, 0, {SpellId::Meteor});
    // The shipped meteor lands 7 ahead with a radius of 2.4.
    centre = &s.AddWizard("Centre", {0, 1, 7}, 1, {});
    // Rim is 0.01 inside the radius of 2.4 and Outside is 0.2 beyond it, so the pair pins down the
    // limit closely.
    rim = &s.AddWizard("Rim", {2.39f, 1, 7}, 2, {});
    outside = &s.AddWizard("Outside", {-2.6f, 1, 7}, 3, {});
    s.Configure({owner, centre, rim, outside});
  }
};

TEST_F(MeteorScene, LandsAfterItsWarningAndStrikesEachWizardInItsRadiusOnce) {
  const SpellCastResult cast = s.Cast(*owner, 1, North);
  ASSERT_TRUE(cast.Accepted);
  // The cast only announces the meteor. Its hits come from the landing, so the cast record has to
  // outlive the cast itself.
  ASSERT_EQ(s.authority->ActiveMeteorCount(), 1);
  EXPECT_TRUE(s.authority->HasPendingMeteor(cast.CastId));
  EXPECT_NE(s.authority->FindCast(cast.CastId), nullptr);  // kept for the landing
  EXPECT_TRUE(SpellScene::Effects(*owner).MeteorActive());
  EXPECT_EQ(s.cues->Count(Cue::MeteorTelegraph), 1);

  s.StepFor(0.9);  // the shipped warning is 0.95 s
  // After 0.9 of the 0.95 s warning nothing may have been struck; the next 0.1 s takes the scene
  // past the landing.
  EXPECT_TRUE(s.hits.empty());
  s.StepFor(0.1);
  EXPECT_EQ(s.cues->Count(Cue::MeteorImpact), 1);
  EXPECT_EQ(s.authority->ActiveMeteorCount(), 0);
  // The landing was the last use of the record, so it is dropped together with the meteor.
  EXPECT_EQ(s.authority->FindCast(cast.CastId), nullptr);
  EXPECT_EQ(SpellScene::Effects(*owner).MeteorRadius(), 0.0f);

  const auto centreHits = HitsOn(s, SpellScene::Id(*centre));
  const auto rimHits = HitsOn(s, SpellScene::Id(*rim));
  ASSERT_EQ(centreHits.size(), 1u);
  ASSERT_EQ(rimHits.size(), 1u);
  EXPECT_TRUE(HitsOn(s, SpellScene::Id(*outside)).empty());
  // The owner gets no special treatment to thank here: it stands 7 units from the landing point,
  // far outside the radius.
  EXPECT_TRUE(HitsOn(s, SpellScene::Id(*owner)).empty());
  // Checked before the ratio below, which only means something when both hits went through and the
  // centre's knockback is not zero.
  ASSERT_TRUE(centreHits[0].Accepted && rimHits[0].Accepted);
  // Same impact on both, so the rim's knockback is the scale's 0.55 of the centre's.
  EXPECT_NEAR(rimHits[0].FinalKnockback / centreHits[0].FinalKnockback, 0.55f, 0.01f);
  EXPECT_GT(centreHits[0].HealthDamage, 0.0f);
  // Another second on, the count must still be one: a landing strikes once and does not linger.
  s.StepFor(1.0);
  EXPECT_EQ(HitsOn(s, SpellScene::Id(*centre)).size(), 1u);
}

TEST_F(MeteorScene, StillLandsWhenItsCasterIsEliminated) {
  ASSERT_TRUE(s.Cast(*owner, 1, North).Accepted);
  // Elimination comes during the warning. The pending meteor and its cast record stay, and the hit
  // is accepted although its source is out of the match.
  ASSERT_TRUE(s.authority->SubmitElimination(EliminationRequest{SpellScene::Id(*owner), {}}).Accepted);
  s.StepFor(1.0);
  ASSERT_EQ(HitsOn(s, SpellScene::Id(*centre)).size(), 1u);
  EXPECT_TRUE(HitsOn(s, SpellScene::Id(*centre))[0].Accepted);
}

TEST_F(MeteorScene, ANewMeteorOfTheSameOwnerDropsThePendingOne) {
  const SpellCastResult first = s.Cast(*owner, 1, North);
  ASSERT_TRUE(first.Accepted);
  // Cast South from the origin, this one lands at z = -7, away from all three targets, so any hit
  // would have to come from the first meteor.
  const SpellCastResult second = s.Cast(*owner, 1, South);
  ASSERT_TRUE(second.Accepted);
  EXPECT_EQ(s.authority->ActiveMeteorCount(), 1);
  EXPECT_EQ(s.authority->FindCast(first.CastId), nullptr);
  EXPECT_FALSE(s.authority->HasPendingMeteor(first.CastId));
  s.StepFor(1.0);
  EXPECT_TRUE(s.hits.empty());  // nobody stands where the second one lands
  // A single impact cue confirms that the replaced meteor did not land quietly as well.
  EXPECT_EQ(s.cues->Count(Cue::MeteorImpact), 1);
}

TEST_F(MeteorScene, AClosedGateDropsPendingMeteors) {
  const SpellCastResult cast = s.Cast(*owner, 1, North);
  ASSERT_TRUE(cast.Accepted);
  s.gate->open = false;
  // One step with the gate closed is enough to drop the meteor and its cast record.
  s.Step();
  EXPECT_EQ(s.authority->ActiveMeteorCount(), 0);
  EXPECT_EQ(s.authority->FindCast(cast.CastId), nullptr);
  s.gate->open = true;
  // Reopening must not bring the meteor back, so the wait runs past the time it would have landed.
  s.StepFor(1.0);
  EXPECT_TRUE(s.hits.empty());
}

// ---- Splitter ----------------------------------------------------------------------------------

struct SplitterScene : ::testing::Test {
  SpellScene s;
  PlayerElimination* owner = nullptr;
  PlayerElimination* target = nullptr;
  void SetUp() override {
    owner = &s.AddWizard("Owner", {0, 1, 0}, 0, {SpellId::Splitter});
    target = &s.AddWizard("Target", {8, 1, 8}, 1, {SpellId::OrvelleShield});
    s.Configure({owner, target});
  }
  // The cast's main projectile in the ledger.
  std::int64_t MainOf(const SpellCastResult& cast) const {
    // Tries the ids from 1 to 63, which is enough for the few dozen projectiles these tests
    // create. Zero means none was found.
    for (std::int64_t id = 1; id < 64; ++id) {
      const ProjectileSpawnResult* p = s.authority->FindProjectile(id);
      if (p && p->CastId == cast.CastId && p->Kind == ProjectileKind::SplitterMain) return id;
    }
    return 0;
  }
  // A shard ledger entry of the cast, as a split would ask for it.
  std::int64_t AddShard(const SpellCastResult& cast) {
    // Goes directly to the spawn call, so it adds to the shard count without using up the split of
    // the main projectile. Returns zero when the spawn is refused.
    ProjectileSpawnRequest request;
    request.CastId = cast.CastId;
    request.OwnerParticipantId = SpellScene::Id(*owner);
    request.SpellId = "splitter";
    request.Position = {0, 1.5f, 2};
    request.Direction = North;
    request.Kind = ProjectileKind::SplitterShard;
    ProjectileSpawnResult result;
    return s.authority->TryCreateProjectileSpawn(request, result) ? result.ProjectileId : 0;
  }
  // Submits a hit as if the projectile had reached the target, always with Owner as source. This
  // tests the hit rules without depending on flight time or collisions.
  SpellHitResult Hit(const SpellCastResult& cast, std::int64_t projectile) {
    SpellHitRequest request;
    request.CastId = cast.CastId;
    request.ProjectileId = projectile;
    request.SourceParticipantId = SpellScene::Id(*owner);
    request.TargetParticipantId = SpellScene::Id(*target);
    request.SpellId = "splitter";
    request.Direction = North;
    request.HitPosition = SpellScene::Position(*target);
    return s.authority->SubmitHit(request);
  }
};

TEST_F(SplitterScene, TheMainProjectileSplitsIntoItsFanOfShards) {
  const SpellCastResult cast = s.Cast(*owner, 1, North);
  ASSERT_TRUE(cast.Accepted);
  EXPECT_EQ(s.authority->CountProjectiles(ProjectileKind::SplitterMain), 1);
  // The split takes the main projectile away and puts five shards in its place, so both counts
  // change together.
  s.StepFor(0.5);  // the shipped main projectile splits after 0.45 s
  EXPECT_EQ(s.authority->CountProjectiles(ProjectileKind::SplitterMain), 0);
  EXPECT_EQ(s.authority->CountProjectiles(ProjectileKind::SplitterShard), 5);
  EXPECT_EQ(s.cues->Count(Cue::SplitterSplit), 1);
  s.StepFor(1.0);  // shards end after their own lifetime, and the cast with them
  EXPECT_EQ(s.authority->CountProjectiles(ProjectileKind::SplitterShard), 0);
  // The cast record lasts as long as a projectile may still need it and goes once the last shard
  // has ended.
  EXPECT_EQ(s.authority->FindCast(cast.CastId), nullptr);
}

TEST_F(SplitterScene, AtMostFourMainProjectilesFlyAtOnce) {
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(s.Cast(*owner, 1, North).Accepted) << i;
  // The limit counts main projectiles in flight, so the fifth cast is refused only because none of
  // the four has split yet.
  const SpellCastResult fifth = s.Cast(*owner, 1, North);
  EXPECT_FALSE(fifth.Accepted);
  EXPECT_EQ(fifth.RejectionReason, R::ExecutionFailed);
  EXPECT_EQ(s.authority->CountProjectiles(ProjectileKind::SplitterMain), 4);
}

TEST_F(SplitterScene, ShardsStayWithinTwentyEightAndAParentSplitsOnce) {
  const SpellCastResult cast = s.Cast(*owner, 1, North);
  const std::int64_t main = MainOf(cast);
  ASSERT_GT(main, 0);
  // 26 shards leave room for two under the limit of 28.
  for (int i = 0; i < 26; ++i) ASSERT_GT(AddShard(cast), 0);

  // The array has room for seven shards, but only the first entries, as many as created says, are
  // filled. Starting created at -1 shows that the call sets it even when it makes none.
  std::array<ProjectileSpawnResult, 7> results{};
  int created = -1;
  ASSERT_TRUE(s.authority->TryCreateSplitterShards(main, {0, 1.5f, 3}, North, results, created));
  // The fan is cut down to what still fits instead of being refused as a whole: two shards rather
  // than the usual five.
  EXPECT_EQ(created, 2);
  EXPECT_EQ(s.authority->CountProjectiles(ProjectileKind::SplitterShard), 28);
  // Two shards fan to either side of the flight.
  EXPECT_LT(results[0].Direction.x, 0.0f);
  EXPECT_GT(results[1].Direction.x, 0.0f);
  EXPECT_EQ(results[0].Kind, ProjectileKind::SplitterShard);
  EXPECT_EQ(results[0].OwnerParticipantId, SpellScene::Id(*owner));

  EXPECT_FALSE(s.authority->TryCreateSplitterShards(main, {0, 1.5f, 3}, North, results, created));
  EXPECT_EQ(created, 0);
}

TEST_F(SplitterScene, AFullShardCountStopsTheSplitButStillUsesItUp) {
  const SpellCastResult cast = s.Cast(*owner, 1, North);
  const std::int64_t main = MainOf(cast);
  // Fills the limit completely, so the split that follows has no room for even one shard.
  for (int i = 0; i < 28; ++i) ASSERT_GT(AddShard(cast), 0);
  std::array<ProjectileSpawnResult, 7> results{};
  int created = -1;
  EXPECT_FALSE(s.authority->TryCreateSplitterShards(main, {0, 1.5f, 3}, North, results, created));
  EXPECT_EQ(created, 0);
  // Room again, but this parent has had its split.
  for (std::int64_t id = 1; id < 64; ++id) {
    // Releasing one shard brings the count to 27. A refusal after this can no longer come from a
    // lack of room, only from the split having been used.
    if (const auto* p = s.authority->FindProjectile(id); p && p->Kind == ProjectileKind::SplitterShard) {
      s.authority->ReleaseProjectile(id);
      break;
    }
  }
  EXPECT_FALSE(s.authority->TryCreateSplitterShards(main, {0, 1.5f, 3}, North, results, created));
  EXPECT_EQ(s.authority->CountProjectiles(ProjectileKind::SplitterShard), 27);
}

TEST_F(SplitterScene, OneCastsShardsHitATargetAtMostTwice) {
  const SpellCastResult cast = s.Cast(*owner, 1, North);
  // Three shards of the same cast are enough to tell the two limits apart: one hit for each shard,
  // and two hits on one target for the whole cast.
  const std::int64_t shards[] = {AddShard(cast), AddShard(cast), AddShard(cast)};
  EXPECT_TRUE(Hit(cast, shards[0]).Accepted);
  EXPECT_EQ(Hit(cast, shards[0]).RejectionReason, R::Duplicate);  // a shard lands once
  EXPECT_TRUE(Hit(cast, shards[1]).Accepted);
  // This shard has not hit anything yet. It is refused because the target has already taken two
  // shards of this cast; the repeated hit above did not count toward that.
  EXPECT_EQ(Hit(cast, shards[2]).RejectionReason, R::Duplicate);
}

TEST_F(SplitterScene, ReflectionTurnsTheMainProjectileButOnlyBlocksShards) {
  ASSERT_TRUE(SpellScene::Slot(*target, 1)
                  .ApplyUpgrade(*SpellScene::Upgrade(SpellId::OrvelleShield, SpellUpgradeType::PerfectReflection, 0)));
  // The shield goes up first and the hits are submitted directly, so both fall inside the short
  // reflection window.
  ASSERT_TRUE(s.Cast(*target, 1, North).Accepted);
  const SpellCastResult cast = s.Cast(*owner, 1, North);
  const std::int64_t shard = AddShard(cast);
  const SpellHitResult blocked = Hit(cast, shard);
  EXPECT_TRUE(blocked.Accepted);
  EXPECT_TRUE(blocked.Blocked);
  EXPECT_FALSE(blocked.Reflected);

  // A second cast supplies a main projectile for the same shield. The block before it did not use
  // up the reflection.
  const SpellCastResult other = s.Cast(*owner, 1, North);
  const SpellHitResult turned = Hit(other, MainOf(other));
  EXPECT_TRUE(turned.Reflected);
  // Projectile and cast both pass to the target. MainOf still finds the projectile, because its
  // cast id and kind stay the same.
  EXPECT_EQ(s.authority->FindProjectile(MainOf(other))->OwnerParticipantId, SpellScene::Id(*target));
  EXPECT_EQ(s.authority->FindCast(other.CastId)->SourceParticipantId, SpellScene::Id(*target));
}

// ---- Rift swap -------------------------------------------------------------------------------

struct RiftSwapScene : ::testing::Test {
  SpellScene s;
  PlayerElimination* caster = nullptr;
  PlayerElimination* target = nullptr;
  // The radius is changed before Configure and the settling steps, so the scene starts out with
  // the caster's final size.
  void Build(float casterRadius = 0.5f) {
    caster = &s.AddWizard("Caster", {0, 1, 0}, 0, {SpellId::RiftSwap, SpellId::OrvelleShield});
    caster->Find<engine::CapsuleCollider>()->radius = casterRadius;
    target = &s.AddWizard("Target", {0, 1, 5}, 1, {SpellId::OrvelleShield});
    s.Configure({caster, target});
    s.Step(5);
  }
  // Stops at the first hit on anyone and does not wait if one is already recorded, so it serves
  // only for the first hit of a test.
  const SpellHitResult* StepUntilHit(double seconds = 1.0) {
    for (int i = 0; i < static_cast<int>(seconds / 0.02) && s.hits.empty(); ++i) s.Step();
    return s.hits.empty() ? nullptr : &s.hits.front();
  }
};

TEST_F(RiftSwapScene, ExchangesThePlacesOfCasterAndTarget) {
  Build();
  // Both places are noted after Build has let the wizards settle, and before the cast can move
  // them.
  const engine::Vec3 from = SpellScene::Position(*caster);
  const engine::Vec3 to = SpellScene::Position(*target);
  ASSERT_TRUE(s.Cast(*caster, 1, North).Accepted);
  const SpellHitResult* hit = StepUntilHit();
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->Accepted);
  EXPECT_TRUE(hit->Swapped);
  // A swap replaces the usual push: the hit is accepted but carries no knockback.
  EXPECT_EQ(hit->FinalKnockback, 0.0f);
  // The hit reports where the two stood before the exchange, so comparing it with their current
  // positions would show them reversed.
  EXPECT_NEAR(hit->SourcePosition.z, from.z, 1e-4f);
  EXPECT_NEAR(hit->TargetPosition.z, to.z, 1e-4f);
  EXPECT_NEAR(SpellScene::Position(*caster).z, to.z, 0.05f);
  EXPECT_NEAR(SpellScene::Position(*target).z, from.z, 0.05f);
  EXPECT_EQ(s.cues->Count(Cue::RiftSwapCompleted), 1);
}

TEST_F(RiftSwapScene, ASwapThatWouldPutTheCasterIntoAPillarMovesNobody) {
  // A wide caster: at the target's place its box would reach into the pillar beside it.
  Build(0.9f);
  s.AddPillar(1.2f, 5.0f);
  const engine::Vec3 from = SpellScene::Position(*caster);
  const engine::Vec3 to = SpellScene::Position(*target);
  ASSERT_TRUE(s.Cast(*caster, 1, North).Accepted);
  const SpellHitResult* hit = StepUntilHit();
  ASSERT_NE(hit, nullptr);
  // The orb does connect and a result is recorded, but as a rejected hit. Only the caster's new
  // place is obstructed, yet the target stays too: the exchange happens for both or for neither.
  EXPECT_FALSE(hit->Accepted);
  EXPECT_EQ(hit->RejectionReason, R::InvalidTarget);
  EXPECT_NEAR(SpellScene::Position(*caster).z, from.z, 0.05f);
  EXPECT_NEAR(SpellScene::Position(*target).z, to.z, 0.05f);
  EXPECT_EQ(s.cues->Count(Cue::RiftSwapCompleted), 0);
}

TEST_F(RiftSwapScene, AShieldBlocksTheSwapAndARiftOrbIsNeverReflected) {
  Build();
  ASSERT_TRUE(SpellScene::Slot(*target, 1)
                  .ApplyUpgrade(*SpellScene::Upgrade(SpellId::OrvelleShield, SpellUpgradeType::PerfectReflection, 0)));
  ASSERT_TRUE(s.Cast(*caster, 1, North).Accepted);
  // The shield is raised after the orb is on its way, so that its reflection window is still fresh
  // when the orb arrives.
  ASSERT_TRUE(s.Cast(*target, 1, North).Accepted);
  // 0.25 s comes to 12 whole steps, which keeps the hit close to the raising of the shield.
  const SpellHitResult* hit = StepUntilHit(0.25);
  ASSERT_NE(hit, nullptr);
  // The upgraded shield falls back to a plain block for this orb, and a blocked hit exchanges
  // nobody.
  EXPECT_TRUE(hit->Blocked);
  EXPECT_FALSE(hit->Reflected);
  EXPECT_FALSE(hit->Swapped);
}

}  // namespace
}  // namespace game
