// What each executor asks of the authority and spawns, against a scripted authority.
#include <gtest/gtest.h>

#include "game/spells/CompetitiveSpellExecutor.h"
#include "game/spells/ExpansionSpellExecutor.h"
#include "game/spells/IEliminationStatus.h"
#include "game/spells/RuntimeSpellState.h"
#include "tests/gameplay/authority/CastTestSupport.h"

namespace {

using namespace casttest;

// Slots 0, 2 and 3 hold projectile spells and slot 1 the area spell, and tests pick slots by these
// numbers. The default cast id 7 is the value expected back in the spawn request.
class CastExecutorTest : public ::testing::Test {
 protected:
  CastWorld w;
  SpellCaster& caster = w.AddCaster("Caster", {0, 1, 0}, 0,
                                    {FireOrb({.projectileSpeed = 12, .projectileLifetime = 3, .spawnOffset = 0.5f}),
                                     Repulse({.radius = 3.0f}), Expansion(SpellId::RicochetOrb),
                                     Expansion(SpellId::Splitter)});

  bool Execute(int slot, const engine::Vec3& aim, std::int64_t castId = 7) {
    return caster.TryExecuteAuthorizedCast(slot, aim, ParticipantId(0), w.AuthorityRef(), castId);
  }
};

// Follows one cast all the way: the executor asks the authority for a ledger entry, and once it is
// granted a live projectile appears, with one feedback cue. The aim 0,0,2 arrives in the request
// as a unit vector.
TEST_F(CastExecutorTest, FireOrbAsksForALedgerEntryAndSpawnsFromIt) {
  ASSERT_TRUE(Execute(0, {0, 0, 2}));
  ASSERT_EQ(w.authority->spawnRequests.size(), 1u);
  const ProjectileSpawnRequest& request = w.authority->spawnRequests[0];
  EXPECT_EQ(request.CastId, 7);
  EXPECT_EQ(request.OwnerParticipantId, ParticipantId(0));
  EXPECT_EQ(request.SpellId, "force_orb");
  // Caster at y 1, raised 0.5; the authored offset 0.5 is below the 1.15 minimum.
  EXPECT_NEAR(request.Position.y, 1.5f, 1e-5f);
  EXPECT_NEAR(request.Position.z, 1.15f, 1e-5f);
  EXPECT_EQ(request.Direction, engine::Vec3(0, 0, 1));
  EXPECT_EQ(request.Speed, 12.0f);
  EXPECT_EQ(request.Lifetime, 3.0f);
  EXPECT_EQ(request.MaximumBounces, 0);
  EXPECT_EQ(request.Kind, ProjectileKind::Standard);

  const auto active = Projectile::ActiveProjectiles();
  ASSERT_EQ(active.size(), 1u);
  EXPECT_TRUE(active[0]->IsInitialized());
  EXPECT_EQ(active[0]->Caster(), &caster.Owner());
  EXPECT_EQ(w.feedback->Count("AcceptedProjectileCast"), 1);
}

// A spawn point replaces the caster's raised position: y is its own 1.8 with no 0.5 added. The
// offset along the aim still applies, so x is 0.5 + 1.15 = 1.65.
TEST_F(CastExecutorTest, ASpawnPointMovesTheStart) {
  auto& spawn = w.scene.CreateEntity("Spawn");
  spawn.GetTransform().SetPosition({0.5f, 1.8f, 0.0f});
  caster.projectileSpawn = &spawn;
  ASSERT_TRUE(Execute(0, {1, 0, 0}));
  EXPECT_NEAR(w.authority->spawnRequests.at(0).Position.x, 0.5f + 1.15f, 1e-5f);
  EXPECT_NEAR(w.authority->spawnRequests.at(0).Position.y, 1.8f, 1e-5f);
}

TEST_F(CastExecutorTest, EffectiveSpawnOffsetNeverBelowTheMinimum) {
  EXPECT_EQ(ProjectileSpellExecutor::EffectiveSpawnOffset(0.2f), 1.15f);
  EXPECT_EQ(ProjectileSpellExecutor::EffectiveSpawnOffset(2.0f), 2.0f);
  // NaN must give the minimum as well. Every comparison with NaN is false, so the order of
  // operands in the clamp decides whether it would slip through.
  EXPECT_EQ(ProjectileSpellExecutor::EffectiveSpawnOffset(std::nanf("")), 1.15f);
}

// The ledger entry is granted before the missing template stops the cast, so the executor has to
// release it. Otherwise each failed cast would leave one behind.
TEST_F(CastExecutorTest, WithoutAnyTemplateTheEntryIsGivenBackAndTheCastFails) {
  caster.Find<ProjectileSpellExecutor>()->projectileTemplate.reset();
  for (int slot : {0, 2, 3}) {
    // Cleared for each slot so that exactly one release is counted per cast.
    w.authority->released.clear();
    EXPECT_FALSE(Execute(slot, {1, 0, 0})) << slot;
    ASSERT_EQ(w.authority->released.size(), 1u) << slot;
  }
  EXPECT_TRUE(w.authority->ledger.empty()) << "no entry is left to count against a limit";
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
  EXPECT_TRUE(caster.IsSlotReady(0));
}

// When the authority refuses the entry, neither a projectile nor a cue may appear, since both
// depend on the granted entry.
TEST_F(CastExecutorTest, ARefusedEntryFailsTheCastWithoutSpawning) {
  w.authority->acceptSpawns = false;
  EXPECT_FALSE(Execute(0, {1, 0, 0}));
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
  EXPECT_EQ(w.feedback->Count("AcceptedProjectileCast"), 0);
}

// A null authority or an invalid participant id ends the cast before any request is made, as the
// empty request list shows.
TEST_F(CastExecutorTest, ProjectileCastsNeedAnAuthorityAndAValidCaster) {
  EXPECT_FALSE(caster.TryExecuteAuthorizedCast(0, {1, 0, 0}, ParticipantId(0), nullptr, 7));
  EXPECT_FALSE(caster.TryExecuteAuthorizedCast(0, {1, 0, 0}, ParticipantId::Invalid(), w.AuthorityRef(), 7));
  EXPECT_TRUE(w.authority->spawnRequests.empty());
}

// The expansion executor has no way of its own to launch projectiles; it uses the
// ProjectileSpellExecutor on the same entity. With that component destroyed, the splitter cast
// fails.
TEST_F(CastExecutorTest, ExpansionProjectilesFlyThroughTheSiblingProjectileExecutor) {
  ASSERT_TRUE(Execute(2, {1, 0, 0}));
  ASSERT_EQ(Projectile::ActiveProjectiles().size(), 1u);
  EXPECT_EQ(Projectile::ActiveProjectiles()[0]->StableSpellId(), SpellId::RicochetOrb);

  caster.Find<ProjectileSpellExecutor>()->Owner().GetScene().Destroy(
      *caster.Find<ProjectileSpellExecutor>());
  w.Step();
  caster.ResetCooldowns();
  EXPECT_FALSE(Execute(3, {1, 0, 0})) << "no projectile executor: nothing can fly";
}

TEST_F(CastExecutorTest, CompetitiveAndPlacedSpellsAreHandedToTheSimulatingAuthority) {
  auto& other = w.AddCaster("Other", {4, 1, 0}, 1,
                            {FireOrb(), Competitive(SpellId::OrvelleShield), Expansion(SpellId::GravityWell),
                             Expansion(SpellId::Meteor)});
  auto cast = [&](int slot, engine::Ref<IGameplayAuthority> authority) {
    return other.TryExecuteAuthorizedCast(slot, {1, 0, 0}, ParticipantId(1), authority, 3);
  };
  // The scripted authority answers no at this point, yet it records the spell it was asked for.
  // That is why OrvelleShield appears twice in the list below: once refused and once accepted.
  EXPECT_FALSE(cast(1, w.AuthorityRef()));
  EXPECT_TRUE(other.IsSlotReady(1)) << "a refusal starts no cooldown";
  w.authority->executedSpellsAnswer = true;
  EXPECT_TRUE(cast(1, w.AuthorityRef()));
  EXPECT_TRUE(cast(2, w.AuthorityRef()));
  EXPECT_TRUE(cast(3, w.AuthorityRef()));
  EXPECT_EQ(w.authority->executedSpells, (std::vector<SpellId>{SpellId::OrvelleShield, SpellId::OrvelleShield,
                                                            SpellId::GravityWell, SpellId::Meteor}));
  EXPECT_FALSE(other.IsSlotReady(1));

  // An authority that only forwards (an online client) cannot carry them out.
  auto& forwarder = w.scene.CreateEntity("Forwarder").Add<ForwardingAuthority>();
  // The casts above left slots 1 to 3 on cooldown. Without the reset the forwarding casts would
  // fail for that reason and prove nothing about the authority.
  other.ResetCooldowns();
  for (int slot : {1, 2, 3}) EXPECT_FALSE(cast(slot, engine::MakeRef<IGameplayAuthority>(&forwarder))) << slot;
}

// ---- Repulse ---------------------------------------------------------------------------------

class EliminationFlag : public engine::Component, public IEliminationStatus {
 public:
  // Set directly by the test. The repulse sees it only through IEliminationStatus, so any
  // component with that interface can mark a body as out.
  bool eliminated = false;
  bool IsEliminated() const override { return eliminated; }
};

// With a radius of 3, Near at distance 2 and Behind at 2.5 are hit. Far is 6 away, Out is
// eliminated and Nobody has the id -1, so five bodies give two hits.
TEST_F(CastExecutorTest, RepulseHitsEachLivingParticipantInRangeOncePushingOutward) {
  auto& near = w.AddBody("Near", {2, 1, 0}, 1);
  // A second collider on a child: still one hit.
  auto& arm = w.scene.CreateEntity("Arm", &near.GetTransform());
  arm.GetTransform().SetLocalPosition({0, 0, 0.4f});
  arm.Add<engine::BoxCollider>().size = {0.3f, 0.3f, 0.3f};
  w.AddBody("Behind", {0, 1, -2.5f}, 2);
  w.AddBody("Far", {6, 1, 0}, 3);
  w.AddBody("Out", {-2, 1, 0}, 4).Add<EliminationFlag>().eliminated = true;
  w.AddBody("Nobody", {0, 1, 2}, -1);
  // The caster's own child collider is never a target.
  auto& staff = w.scene.CreateEntity("Staff", &caster.GetTransform());
  staff.Add<engine::BoxCollider>().size = {0.2f, 1.0f, 0.2f};
  // The step comes after all bodies are placed, so that the physics query in the cast sees them
  // where they now stand.
  w.Step();

  ASSERT_TRUE(Execute(1, {1, 0, 0}, 11));
  ASSERT_EQ(w.authority->hits.size(), 2u);
  // Keyed by target because the order in which an overlap query returns colliders is not something
  // to rely on.
  std::map<int, SpellHitRequest> byTarget;
  for (const auto& hit : w.authority->hits) byTarget[hit.TargetParticipantId.Value] = hit;
  ASSERT_TRUE(byTarget.count(1) && byTarget.count(2));
  const SpellHitRequest& hit = byTarget[1];
  EXPECT_EQ(hit.CastId, 11);
  // A repulse has no projectile, so the id in its hit request is 0.
  EXPECT_EQ(hit.ProjectileId, 0);
  EXPECT_EQ(hit.SourceParticipantId, ParticipantId(0));
  EXPECT_EQ(hit.SpellId, "repulse_wave");
  EXPECT_EQ(hit.Impact, 15.0f);
  EXPECT_EQ(hit.BaseKnockback, 12.0f);
  EXPECT_NEAR(hit.Direction.x, 1.0f, 1e-4f);
  // Behind is pushed towards -z although the aim is +x: the push runs from the caster to the
  // target and ignores the aim.
  EXPECT_NEAR(byTarget[2].Direction.z, -1.0f, 1e-4f);
  EXPECT_NEAR(hit.HitPosition.x, near.GetTransform().Position().x, 1e-4f);
  // The hit cue comes once per target hit, the wave cue once per cast.
  EXPECT_EQ(w.feedback->Count("RepulseHit"), 2);
  EXPECT_EQ(w.feedback->Count("Repulse"), 1);
}

// The wave cue belongs to the cast and shows even with nobody near. The hit cue depends on the
// authority's answer.
TEST_F(CastExecutorTest, RepulseSucceedsWithNobodyInRangeAndShowsNoHitForABlock) {
  ASSERT_TRUE(Execute(1, {1, 0, 0}));
  EXPECT_EQ(w.feedback->Count("Repulse"), 1);
  EXPECT_TRUE(w.authority->hits.empty());

  w.AddBody("Shielded", {1.5f, 1, 0}, 1);
  w.Step();
  // Accepted and blocked are both set: the hit still reaches the authority and is counted there,
  // but the executor must leave out the hit cue.
  w.authority->hitResponse = [](const SpellHitRequest& r) {
    SpellHitResult result;
    result.Accepted = true;
    result.Blocked = true;
    result.HitPosition = r.HitPosition;
    return result;
  };
  caster.ResetCooldowns();
  ASSERT_TRUE(Execute(1, {1, 0, 0}));
  EXPECT_EQ(w.authority->hits.size(), 1u);
  EXPECT_EQ(w.feedback->Count("RepulseHit"), 0);
  EXPECT_EQ(w.feedback->Count("Repulse"), 2);
}

// The pebbles and gravel lie less than 2 units from the caster, so all of them are inside the
// radius of 3 and fill the buffer ahead of or around the target.
TEST_F(CastExecutorTest, RepulseGrowsItsOverlapBufferWhenAQueryFillsIt) {
  auto* area = caster.Find<AreaSpellExecutor>();
  ASSERT_EQ(area->OverlapCapacity(), 64u);
  for (int i = 0; i < 100; ++i) {
    w.AddBox("Pebble" + std::to_string(i), {0.2f * (i % 10) - 1.0f, 0.1f, 0.2f * (i / 10) - 1.0f}, {0.05f, 0.05f, 0.05f});
  }
  w.AddBody("Target", {2, 1, 0}, 1);
  w.Step();
  ASSERT_TRUE(Execute(1, {1, 0, 0}));
  // A hundred pebbles and the target overflow 64 entries but fit in 128, so one doubling is
  // enough.
  EXPECT_EQ(area->OverlapCapacity(), 128u);
  EXPECT_EQ(w.authority->hits.size(), 1u) << "the target is found among the pebbles";

  for (int i = 0; i < 200; ++i) {
    w.AddBox("Gravel" + std::to_string(i), {0.1f * (i % 20) - 1.0f, 0.3f, 0.1f * (i / 20) - 0.5f}, {0.03f, 0.03f, 0.03f});
  }
  w.Step();
  caster.ResetCooldowns();
  ASSERT_TRUE(Execute(1, {1, 0, 0}));
  // With 200 pieces of gravel on top, more than 300 colliders overlap, which is past 256.
  EXPECT_GE(area->OverlapCapacity(), 512u) << "beyond 256 the buffer takes a whole allocating query";
  // One hit from each of the two casts: repeating the query with a larger buffer must not hit the
  // target again.
  EXPECT_EQ(w.authority->hits.size(), 2u);
  // The marker counts once per cast, however many times the query had to be repeated inside it.
  EXPECT_EQ(area->QueryMarker().Samples(), 2u);
}

}  // namespace
