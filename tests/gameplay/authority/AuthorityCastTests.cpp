// The authority's cast intake, cast records and projectile ledger, with the shipped spell
// catalog, real participants and real physics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/contracts/IMatchCommandGate.h"
#include "game/contracts/ISimulationRole.h"
#include "game/spells/SpellCatalog.h"
#include "tests/gameplay/authority/CastMatch.h"

namespace {

using namespace casttest;
using R = GameplayRejectionReason;

// These indices hold only for participants added without a loadout of their own; "Gaps" below, for
// one, has a different spell in slot 1.
constexpr int Orb = 0, Push = 1, Split = 2, Bounce = 3;  // slots of the default test loadout

// Two wizards facing each other across x, configured and playing.
class CastAuthorityTest : public ::testing::Test {
 protected:
  CastMatch m;
  // Participants are numbered in the order they are added, so P0 is id 0 and P1 is id 1. Configure
  // comes last because it registers those added so far. The catalog is asserted first, as no cast
  // can be judged without it.
  void SetUp() override {
    ASSERT_NE(m.catalog, nullptr);
    m.Add("P0", {0, 1, 0});
    m.Add("P1", {6, 1, 0});
    m.Configure();
  }
};

// Pins the order of the intake checks. Most rows break later checks as well as the one they name,
// so the reason that comes back shows which check ran first. "Gate closed", for example, also
// passes slot 7 and a NaN aim, and must still answer InvalidPhase.
TEST(CastAuthorityIntake, RejectionsComeInOrder) {
  struct Row {
    const char* name;
    // Runs after Configure and just before the cast, so it can spoil a match that is otherwise
    // ready to play.
    std::function<void(CastMatch&)> arrange;
    int participant;
    int slot;
    engine::Vec3 aim;
    R expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Row rows[] = {
      {"a side that does not simulate, before anything else",
       [](CastMatch& m) {
         // Everything else is wrong here too: gate closed, participant 9, slot 7, NaN aim.
         // InvalidSource must still win, so the role is checked before all of them.
         m.authority->Owner().Add<ClientRole>();
         m.gate->open = false;
       },
       9, 7, {nan, 0, 0}, R::InvalidSource},
      {"unregistered, checked before the phase", [](CastMatch& m) { m.gate->open = false; }, 9, 0, {1, 0, 0},
       R::UnknownParticipant},
      {"registered without a caster", [](CastMatch&) {}, 2, 0, {1, 0, 0}, R::UnknownParticipant},
      {"gate closed", [](CastMatch& m) { m.gate->open = false; }, 0, 7, {nan, 0, 0}, R::InvalidPhase},
      {"no gate at all",
       [](CastMatch& m) { m.authority->ConfigureMatchGate(nullptr); }, 0, 0, {1, 0, 0}, R::InvalidPhase},
      {"eliminated",
       [](CastMatch& m) { m.authority->SubmitElimination({ParticipantId(0), {}}); }, 0, 7, {nan, 0, 0},
       R::ParticipantEliminated},
      {"slot outside 0..3", [](CastMatch& m) { m.Caster(0).SetCastingEnabled(false); }, 0, 4, {nan, 0, 0},
       R::InvalidSlot},
      {"casting switched off", [](CastMatch& m) { m.Caster(0).SetCastingEnabled(false); }, 0, 0, {nan, 0, 0},
       R::ActionsDisabled},
      {"empty slot", [](CastMatch&) {}, 3, 2, {nan, 0, 0}, R::SpellUnavailable},
      {"cooldown", [](CastMatch& m) { m.Caster(0).ApplyAcceptedCooldown(0); }, 0, 0, {nan, 0, 0}, R::CooldownActive},
      {"non-finite aim", [](CastMatch&) {}, 0, 0, {nan, 0, 0}, R::InvalidAim},
      {"an expansion spell without a direction", [](CastMatch&) {}, 0, Split, {0, 4, 0}, R::InvalidAim},
      {"no executor carries the spell out",
       [](CastMatch& m) {
         // The step lets the destruction take effect; the cast must then find no executor for the
         // area spell.
         m.w.scene.Destroy(*m.participants[0]->Find<AreaSpellExecutor>());
         m.w.Step();
       },
       0, Push, {1, 0, 0}, R::ExecutionFailed},
      {"the executor fails",
       [](CastMatch& m) { m.participants[0]->Find<ProjectileSpellExecutor>()->projectileTemplate.reset(); }, 0,
       Orb, {1, 0, 0}, R::ExecutionFailed},
  };
  // Every row gets a new match, since the arrangements are not undone and the checks on cast id 1
  // need numbering to start afresh.
  for (const Row& row : rows) {
    CastMatch m;
    m.Add("P0", {0, 1, 0});
    m.Add("P1", {6, 1, 0});
    // The final false leaves the caster off, so participant 2 is registered but cannot cast.
    m.Add("NoCaster", {0, 1, 6}, PlayerLoadout(SpellId::Repulse, SpellId::Blink, SpellId::Splitter), false);
    // The three loadout spells fill slots 1 to 3, so None leaves slot 2 empty, which the "empty
    // slot" row uses.
    m.Add("Gaps", {6, 1, 6}, PlayerLoadout(SpellId::Blink, SpellId::None, SpellId::Splitter));
    m.Configure();
    row.arrange(m);
    const SpellCastResult result = m.Cast(row.participant, row.slot, row.aim, 42);
    EXPECT_FALSE(result.Accepted) << row.name;
    EXPECT_EQ(result.RejectionReason, row.expected) << row.name;
    // A rejected result carries cast id 0 and no spell id, but it echoes the slot and sequence
    // number so that the sender can match it to its request.
    EXPECT_EQ(result.CastId, 0) << row.name;
    EXPECT_EQ(result.SpellSlot, row.slot) << row.name;
    EXPECT_TRUE(result.SpellId.empty()) << row.name;
    EXPECT_EQ(result.SequenceNumber, 42u) << row.name;
    ASSERT_EQ(m.casts.size(), 1u) << row.name << ": rejections are reported too";
    EXPECT_EQ(m.casts[0].RejectionReason, row.expected) << row.name;
    // This matters most for the last row, where the cast gets as far as the executor before it
    // fails.
    EXPECT_EQ(m.authority->CountProjectiles(ProjectileKind::Standard), 0) << row.name << ": nothing left in the ledger";
    EXPECT_EQ(m.authority->FindCast(1), nullptr) << row.name;
  }
}

TEST_F(CastAuthorityTest, AnAcceptedFireOrbFreezesItsValuesAndLeavesItsRecordWithTheProjectile) {
  const SpellCastResult result = m.Cast(0, Orb, {3, 0, 0}, 5);
  ASSERT_TRUE(result.Accepted);
  EXPECT_EQ(result.RejectionReason, R::None);
  EXPECT_EQ(result.CastId, 1);
  EXPECT_EQ(result.SpellSlot, Orb);
  EXPECT_EQ(result.SpellId, "force_orb");
  // The aim was sent as {3, 0, 0}; the result holds it at unit length.
  EXPECT_EQ(result.AimDirection, engine::Vec3(1, 0, 0));
  EXPECT_EQ(result.SequenceNumber, 5u);
  ASSERT_EQ(m.casts.size(), 1u);

  // The record stays available because the orb is still in flight; it is the source of the
  // strengths used for later spawns and hits.
  const CastRecord* record = m.authority->FindCast(1);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->SourceParticipantId, ParticipantId(0));
  EXPECT_EQ(record->SpellId, "force_orb");
  EXPECT_EQ(record->HealthDamage, 7.0f);
  EXPECT_EQ(record->Impact, 12.0f);
  EXPECT_EQ(record->Knockback, 12.5f);
  EXPECT_EQ(record->ProjectileSpeed, 14.0f);
  EXPECT_EQ(record->ProjectileLifetime, 1.0f);

  ASSERT_EQ(m.spawned.size(), 1u);
  const ProjectileSpawnResult* entry = m.authority->FindProjectile(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->CastId, 1);
  EXPECT_EQ(entry->OwnerParticipantId, ParticipantId(0));
  // The orb starts 1.15 ahead of the body at x = 0 and 0.5 above its height of 1. The wider
  // tolerance on y allows for the body settling on the floor.
  EXPECT_NEAR(entry->Position.x, 1.15f, 1e-5f);
  EXPECT_NEAR(entry->Position.y, 1.5f, 0.05f);
  EXPECT_EQ(entry->Speed, 14.0f);
  EXPECT_EQ(entry->Kind, ProjectileKind::Standard);
  EXPECT_EQ(Projectile::ActiveProjectiles().size(), 1u);
  EXPECT_FALSE(m.Caster(0).IsSlotReady(Orb));
}

TEST(CastAuthorityIntake, SuddenSkorrunCastsCarryNoHealthDamage) {
  CastMatch m(GameMode::SuddenSkorrun);
  m.Add("P0", {0, 1, 0});
  m.Add("P1", {6, 1, 0});
  m.Configure();
  ASSERT_TRUE(m.Cast(0, Split, {1, 0, 0}).Accepted);
  const CastRecord* record = m.authority->FindCast(1);
  ASSERT_NE(record, nullptr);
  // This mode removes health damage from the main projectile and the shards alike, while impact
  // keeps its normal 7.
  EXPECT_EQ(record->HealthDamage, 0.0f);
  EXPECT_EQ(record->ShardHealthDamage, 0.0f);
  EXPECT_EQ(record->Impact, 7.0f);
}

TEST_F(CastAuthorityTest, ASplitterRecordCarriesTheShardValues) {
  ASSERT_TRUE(m.Cast(0, Split, {1, 0, 0}).Accepted);
  const CastRecord* record = m.authority->FindCast(1);
  ASSERT_NE(record, nullptr);
  // One record holds two sets of strengths, one for the main projectile and one for its shards.
  // The reflect flags differ as well: the main projectile can be turned back, the shards cannot.
  EXPECT_EQ(record->ShardCount, 5);
  EXPECT_EQ(record->ShardSpreadDegrees, 28.0f);
  EXPECT_EQ(record->ShardSpeed, 16.0f);
  EXPECT_EQ(record->ShardLifetime, 0.5f);
  EXPECT_EQ(record->ShardImpact, 5.0f);
  EXPECT_EQ(record->ShardKnockback, 4.0f);
  EXPECT_EQ(record->ShardHealthDamage, 1.5f);
  EXPECT_TRUE(record->MainReflectable);
  EXPECT_FALSE(record->ShardsReflectable);
  const ProjectileSpawnResult* main = m.authority->FindProjectile(1);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Kind, ProjectileKind::SplitterMain);
}

TEST_F(CastAuthorityTest, AHugeAimIsNormalisedNotZeroed) {
  // The square of 1e30 is 1e60, far beyond a float's limit of about 3.4e38. A plain length would
  // be infinite and dividing by it would give zero, so the vector has to be scaled down before its
  // length is taken.
  const SpellCastResult result = m.Cast(0, Orb, {1e30f, 0, 0});
  ASSERT_TRUE(result.Accepted);
  EXPECT_EQ(result.AimDirection, engine::Vec3(1, 0, 0));
  EXPECT_EQ(m.authority->FindProjectile(1)->Direction, engine::Vec3(1, 0, 0));
}

TEST_F(CastAuthorityTest, AFailedExecutionConsumesItsIdAndLeavesNothingBehind) {
  auto* executor = m.participants[0]->Find<ProjectileSpellExecutor>();
  // Without a template the executor fails after the authority has already numbered the cast and
  // issued a projectile entry. Both have to be taken back.
  executor->projectileTemplate.reset();
  const SpellCastResult failed = m.Cast(0, Orb, {1, 0, 0});
  EXPECT_EQ(failed.RejectionReason, R::ExecutionFailed);
  EXPECT_EQ(m.authority->FindCast(1), nullptr);
  EXPECT_EQ(m.authority->FindProjectile(1), nullptr) << "the entry issued for it is gone too";
  EXPECT_EQ(m.authority->CountProjectiles(ProjectileKind::Standard), 0);
  // A failed cast starts no cooldown, which is why the retry below needs no reset.
  EXPECT_TRUE(m.Caster(0).IsSlotReady(Orb));

  executor->projectileTemplate = m.w.projectileTemplate;
  const SpellCastResult accepted = m.Cast(0, Orb, {1, 0, 0});
  ASSERT_TRUE(accepted.Accepted);
  // Ids are not handed out again within the round. The failure used cast 1 and projectile 1, so
  // the retry gets 2 for both.
  EXPECT_EQ(accepted.CastId, 2) << "the failed cast kept its id";
  EXPECT_EQ(m.authority->FindProjectile(2)->CastId, 2);
}

TEST_F(CastAuthorityTest, CastsThatLeaveNothingBehindAreReleasedAfterTheirResult) {
  // Brings P1 from 6 to 2 metres, within reach of the burst, and the step lets physics take up the
  // new position before the cast.
  m.participants[1]->GetTransform().SetPosition({2, 1, 0});
  m.w.Step();
  const SpellCastResult result = m.Cast(0, Push, {1, 0, 0});
  ASSERT_TRUE(result.Accepted);
  ASSERT_EQ(m.hits.size(), 1u) << "the burst's hit resolved during the cast";
  EXPECT_TRUE(m.hits[0].Accepted);
  EXPECT_EQ(m.hits[0].CastId, result.CastId);
  // The hit was resolved inside the cast call and no projectile is left that could need the
  // record, so it is already gone when the call returns.
  EXPECT_EQ(m.authority->FindCast(result.CastId), nullptr);
}

TEST_F(CastAuthorityTest, AtMostFourMainSplittersFlyAndFailedOnesDoNotCount) {
  // Without a template every splitter fails: none may linger in the ledger.
  auto* executor = m.participants[0]->Find<ProjectileSpellExecutor>();
  executor->projectileTemplate.reset();
  // These four failures use up cast ids 1 to 4. If their entries stayed in the ledger, they would
  // fill the cap and the accepted casts below would be refused.
  for (int i = 0; i < 4; ++i) {
    m.Caster(0).ResetCooldowns();
    EXPECT_EQ(m.Cast(0, Split, {0, 0, 1}).RejectionReason, R::ExecutionFailed);
  }
  EXPECT_EQ(m.authority->CountProjectiles(ProjectileKind::SplitterMain), 0);

  executor->projectileTemplate = m.w.projectileTemplate;
  // No step runs between the casts, so all four splitters are in flight together. Accepted casts
  // start a cooldown, hence the reset before each.
  for (int i = 0; i < 4; ++i) {
    m.Caster(0).ResetCooldowns();
    EXPECT_TRUE(m.Cast(0, Split, {0, 0, 1}).Accepted) << i;
  }
  EXPECT_EQ(m.authority->CountProjectiles(ProjectileKind::SplitterMain), 4);
  m.Caster(1).ResetCooldowns();
  // P1 has no splitter of its own in the air and is still refused, so the cap counts the whole
  // match. The earlier casts took ids 1 to 8, which makes this one 9, and it must leave no record.
  const SpellCastResult fifth = m.Cast(1, Split, {0, 0, 1});
  EXPECT_EQ(fifth.RejectionReason, R::ExecutionFailed) << "the cap holds across casters";
  EXPECT_EQ(m.authority->CountProjectiles(ProjectileKind::SplitterMain), 4);
  EXPECT_EQ(m.authority->FindCast(9), nullptr);
}

TEST_F(CastAuthorityTest, ProjectileSpawnRequestsAreCheckedAgainstTheCastRecord) {
  // This cast becomes id 1, the one the rows below refer to. Its record supplies the values that
  // accepted requests must come back with.
  ASSERT_TRUE(m.Cast(0, Orb, {1, 0, 0}).Accepted);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* name;
    std::int64_t castId;
    int owner;
    engine::Vec3 position;
    engine::Vec3 direction;
    bool ok;
  };
  const Row rows[] = {
      {"no such cast", 99, 0, {0, 1, 0}, {1, 0, 0}, false},
      {"a cast of another participant", 1, 1, {0, 1, 0}, {1, 0, 0}, false},
      {"non-finite position", 1, 0, {nan, 1, 0}, {1, 0, 0}, false},
      {"zero direction", 1, 0, {0, 1, 0}, {0, 0, 0}, false},
      {"straight up", 1, 0, {0, 1, 0}, {0, 3, 0}, false},
      {"non-finite direction", 1, 0, {0, 1, 0}, {nan, 0, 1}, false},
      {"a huge direction", 1, 0, {0, 1, 0}, {0, 0, -1e30f}, true},
      {"a sloped direction", 1, 0, {0, 1, 0}, {3, 5, 4}, true},
  };
  for (const Row& row : rows) {
    ProjectileSpawnRequest request;
    request.CastId = row.castId;
    request.OwnerParticipantId = ParticipantId(row.owner);
    request.Position = row.position;
    request.Direction = row.direction;
    // Strengths in a request are never trusted.
    request.Speed = 999.0f;
    request.Lifetime = 999.0f;
    request.Impact = 999.0f;
    request.Knockback = 999.0f;
    request.MaximumBounces = 9;
    request.Kind = ProjectileKind::SplitterShard;
    ProjectileSpawnResult result;
    // Filled in beforehand, so the check for 0 proves that a refused request clears the result.
    result.ProjectileId = 77;
    EXPECT_EQ(m.authority->TryCreateProjectileSpawn(request, result), row.ok) << row.name;
    if (!row.ok) {
      EXPECT_EQ(result.ProjectileId, 0) << row.name;
      continue;
    }
    // Directions are flattened to the ground and then normalised: {3, 5, 4} loses its y, and {3,
    // 0, 4} divided by 5 gives {0.6, 0, 0.8}. That is also why a vertical direction is refused:
    // nothing is left of it.
    EXPECT_NEAR(engine::Magnitude(result.Direction), 1.0f, 1e-5f) << row.name;
    EXPECT_EQ(result.Direction.y, 0.0f) << row.name;
    EXPECT_EQ(result.Speed, 14.0f) << row.name;
    EXPECT_EQ(result.Lifetime, 1.0f) << row.name;
    EXPECT_EQ(result.Impact, 12.0f) << row.name;
    EXPECT_EQ(result.MaximumBounces, 0) << row.name;
    EXPECT_EQ(result.Kind, ProjectileKind::Standard) << row.name << ": only splitter casts make shards";
    EXPECT_EQ(result.SpellId, "force_orb") << row.name;
  }
}

TEST_F(CastAuthorityTest, ShardsOfASplitterCastTakeTheShardValuesAndHitATargetAtMostTwice) {
  ASSERT_TRUE(m.Cast(0, Split, {1, 0, 0}).Accepted);
  const std::int64_t castId = 1;
  std::vector<ProjectileSpawnResult> shards;
  // The shards are requested by hand, without waiting for the splitter to burst. The requests set
  // no strengths, so the numbers below can only come from the cast's record.
  for (int i = 0; i < 3; ++i) {
    ProjectileSpawnRequest request;
    request.CastId = castId;
    request.OwnerParticipantId = ParticipantId(0);
    request.Position = {2, 1, 0};
    request.Direction = {1, 0, 0};
    request.Kind = ProjectileKind::SplitterShard;
    ProjectileSpawnResult shard;
    ASSERT_TRUE(m.authority->TryCreateProjectileSpawn(request, shard));
    EXPECT_EQ(shard.Kind, ProjectileKind::SplitterShard);
    EXPECT_EQ(shard.Speed, 16.0f);
    EXPECT_EQ(shard.Lifetime, 0.5f);
    EXPECT_EQ(shard.Impact, 5.0f);
    EXPECT_EQ(shard.Knockback, 4.0f);
    shards.push_back(shard);
  }
  EXPECT_EQ(m.authority->CountProjectiles(ProjectileKind::SplitterShard), 3);

  // Submits a hit on P1 directly, with no flight or collision involved, so only the authority's
  // own rules decide the outcome.
  auto hitWith = [&](const ProjectileSpawnResult& shard) {
    SpellHitRequest request;
    request.CastId = castId;
    request.ProjectileId = shard.ProjectileId;
    request.SourceParticipantId = ParticipantId(0);
    request.TargetParticipantId = ParticipantId(1);
    request.SpellId = "splitter";
    request.Direction = {1, 0, 0};
    return m.authority->SubmitHit(request);
  };
  // Two limits apply. The second call repeats a shard that has already landed. The last uses a
  // shard that has not, but P1 has by then taken two hits from this cast, so it is refused with
  // the same reason.
  EXPECT_TRUE(hitWith(shards[0]).Accepted);
  EXPECT_EQ(hitWith(shards[0]).RejectionReason, R::Duplicate) << "a shard lands once";
  EXPECT_TRUE(hitWith(shards[1]).Accepted);
  EXPECT_EQ(hitWith(shards[2]).RejectionReason, R::Duplicate) << "two shard hits per target";
}

TEST_F(CastAuthorityTest, ACastIsReleasedWithItsLastProjectile) {
  ASSERT_TRUE(m.Cast(0, Split, {1, 0, 0}).Accepted);
  // Holds the main projectile's id first, then those of the two shards, three entries that keep
  // cast 1 alive.
  std::vector<std::int64_t> ids{1};
  for (int i = 0; i < 2; ++i) {
    ProjectileSpawnRequest request;
    request.CastId = 1;
    request.OwnerParticipantId = ParticipantId(0);
    request.Position = {2, 1, 0};
    request.Direction = {0, 0, 1};
    request.Kind = ProjectileKind::SplitterShard;
    ProjectileSpawnResult shard;
    ASSERT_TRUE(m.authority->TryCreateProjectileSpawn(request, shard));
    ids.push_back(shard.ProjectileId);
  }
  // Ids that are zero, negative or unknown must be ignored and must not count towards releasing
  // the cast.
  m.authority->ReleaseProjectile(0);
  m.authority->ReleaseProjectile(-4);
  m.authority->ReleaseProjectile(55);
  m.authority->ReleaseProjectile(ids[0]);
  m.authority->ReleaseProjectile(ids[1]);
  EXPECT_NE(m.authority->FindCast(1), nullptr) << "a shard still flies";
  // One shard is left at this point. If a repeated release were counted as another ended
  // projectile, the record would go while that shard still needs it.
  m.authority->ReleaseProjectile(ids[1]);
  EXPECT_NE(m.authority->FindCast(1), nullptr) << "a repeated release changes nothing";
  m.authority->ReleaseProjectile(ids[2]);
  EXPECT_EQ(m.authority->FindCast(1), nullptr);
  EXPECT_EQ(m.authority->CountProjectiles(ProjectileKind::SplitterShard), 0);
}

TEST_F(CastAuthorityTest, BouncesAreGrantedUpToTheEntrysMaximum) {
  ASSERT_TRUE(m.Cast(0, Bounce, {1, 0, 0}).Accepted);
  // A copy, not a pointer into the ledger, because the entry changes below and its first position
  // is compared at the end.
  const ProjectileSpawnResult original = *m.authority->FindProjectile(1);
  ASSERT_EQ(original.MaximumBounces, 2);
  EXPECT_EQ(original.BouncedKnockbackBonus, 0.3f);
  ProjectileSpawnResult updated;
  // Refused in turn: another participant, a direction with no ground part, an invalid owner and an
  // unknown projectile. None may use up a bounce, so the first accepted one below must still
  // report a count of 1.
  EXPECT_FALSE(m.authority->UpdateProjectileTrajectory(1, ParticipantId(1), {-1, 0, 0}, true, updated)) << "not the owner";
  EXPECT_FALSE(m.authority->UpdateProjectileTrajectory(1, ParticipantId(0), {0, 2, 0}, true, updated)) << "no ground";
  EXPECT_FALSE(m.authority->UpdateProjectileTrajectory(1, ParticipantId::Invalid(), {-1, 0, 0}, true, updated));
  EXPECT_FALSE(m.authority->UpdateProjectileTrajectory(9, ParticipantId(0), {-1, 0, 0}, true, updated));
  EXPECT_EQ(updated.ProjectileId, 0);

  ASSERT_TRUE(m.authority->UpdateProjectileTrajectory(1, ParticipantId(0), {-2, 0, 0}, true, updated));
  EXPECT_EQ(updated.BounceCount, 1);
  // {-2, 0, 0} is stored at unit length, as spawn directions are.
  EXPECT_EQ(updated.Direction, engine::Vec3(-1, 0, 0));
  ASSERT_TRUE(m.authority->UpdateProjectileTrajectory(1, ParticipantId(0), {0, 0, 1}, true, updated));
  EXPECT_EQ(updated.BounceCount, 2);
  // The maximum is 2 and both bounces are spent, so the third is refused and the entry keeps the
  // direction from the second.
  EXPECT_FALSE(m.authority->UpdateProjectileTrajectory(1, ParticipantId(0), {1, 0, 0}, true, updated));
  const ProjectileSpawnResult* kept = m.authority->FindProjectile(1);
  EXPECT_EQ(kept->BounceCount, 2);
  EXPECT_EQ(kept->Direction, engine::Vec3(0, 0, 1)) << "a refused bounce changes nothing";
  EXPECT_EQ(kept->Position, original.Position) << "the spawn point stays";
  // With the bounce flag false the limit does not apply, so the entry can still be turned after
  // its last bounce.
  EXPECT_TRUE(m.authority->UpdateProjectileTrajectory(1, ParticipantId(0), {1, 0, 0}, false, updated))
      << "a turn without a bounce is not limited";
}

TEST_F(CastAuthorityTest, ExpansionProjectilesStartAheadOfTheOwnersBody) {
  ASSERT_TRUE(m.Cast(0, Bounce, {0, 0, -1}).Accepted);
  const ProjectileSpawnResult* entry = m.authority->FindProjectile(1);
  ASSERT_NE(entry, nullptr);
  // Read from the body and not assumed, so the offsets can be checked tightly: 0.5 up and 1.15
  // along the aim, which here means towards negative z.
  const engine::Vec3 body = m.participants[0]->GetTransform().Position();
  EXPECT_NEAR(entry->Position.x, body.x, 1e-5f);
  EXPECT_NEAR(entry->Position.y, body.y + 0.5f, 1e-5f);
  EXPECT_NEAR(entry->Position.z, body.z - 1.15f, 1e-5f);
  EXPECT_EQ(entry->Speed, 15.0f);
  EXPECT_EQ(entry->Lifetime, 1.4f);

  ProjectileSpawnResult result;
  // The spell state is passed in by the caller, so these calls can break one argument at a time
  // against the live cast 1.
  const RuntimeSpellState* ricochet = m.Caster(0).GetRuntimeSpellState(Bounce);
  EXPECT_FALSE(m.authority->TryCreateExpansionProjectile(ParticipantId(0), 99, ricochet, {1, 0, 0}, nullptr, result))
      << "no such cast";
  EXPECT_FALSE(m.authority->TryCreateExpansionProjectile(ParticipantId(0), 1, ricochet, {0, 0, 0}, nullptr, result));
  EXPECT_FALSE(m.authority->TryCreateExpansionProjectile(ParticipantId(0), 1, m.Caster(0).GetRuntimeSpellState(Orb),
                                                          {1, 0, 0}, nullptr, result))
      << "not an expansion spell";
  // Closed last, because a shut gate would refuse the calls above as well and hide the reasons
  // they are there to test.
  m.gate->open = false;
  EXPECT_FALSE(m.authority->TryCreateExpansionProjectile(ParticipantId(0), 1, ricochet, {1, 0, 0}, nullptr, result))
      << "the owner cannot act";
}

TEST_F(CastAuthorityTest, AFireOrbFliesHitsAndIsResolvedEndToEnd) {
  const SpellCastResult cast = m.Cast(0, Orb, {1, 0, 0});
  ASSERT_TRUE(cast.Accepted);
  // From x = 1.15 to the target at 6 is 4.85 m, about 0.35 s at 14 m/s. So 0.6 s is enough for the
  // hit and still short of the 1 s lifetime, which means the orb ends by hitting and not by age.
  m.w.RunFor(0.6);
  ASSERT_EQ(m.hits.size(), 1u);
  const SpellHitResult& hit = m.hits[0];
  EXPECT_TRUE(hit.Accepted);
  EXPECT_EQ(hit.CastId, cast.CastId);
  EXPECT_EQ(hit.ProjectileId, 1);
  EXPECT_EQ(hit.SourceParticipantId, ParticipantId(0));
  EXPECT_EQ(hit.TargetParticipantId, ParticipantId(1));
  EXPECT_EQ(hit.CurrentImpact, 12.0f);
  EXPECT_EQ(hit.HealthDamage, 7.0f);
  EXPECT_GT(hit.FinalKnockback, 0.0f);
  EXPECT_EQ(m.participants[1]->Find<PlayerImpact>()->CurrentImpact(), 12.0f);
  // The orb's 7 health damage is taken from 100.
  EXPECT_EQ(m.participants[1]->Find<ParticipantHealth>()->CurrentHealth(), 93.0f);
  // The chain runs to its end: the hit ends the orb, the orb releases its ledger entry, and the
  // last entry takes the cast record with it.
  EXPECT_EQ(m.authority->FindProjectile(1), nullptr) << "the ended orb released its entry";
  EXPECT_EQ(m.authority->FindCast(cast.CastId), nullptr) << "and with it its cast";
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
}

TEST_F(CastAuthorityTest, AnOrbOfAnEarlierRoundNeverReleasesTheNewOneWithItsId) {
  // Both orbs in this test fly along z from different x positions, so they stay on parallel paths
  // and neither hits a wizard.
  ASSERT_TRUE(m.Cast(0, Orb, {0, 0, 1}).Accepted);
  const auto before = Projectile::ActiveProjectiles();
  ASSERT_EQ(before.size(), 1u);
  // The reference reads as false once the orb is destroyed, which is checked below.
  engine::Ref<Projectile> old = before[0];

  // A new round clears the ledger; the next orb gets id 1 again.
  m.authority->BeginNextRound();
  m.Caster(1).ResetCooldowns();
  ASSERT_TRUE(m.Cast(1, Orb, {0, 0, 1}).Accepted);
  ASSERT_NE(m.authority->FindProjectile(1), nullptr);
  // The id is the same but the owner is not, so whatever the old orb releases on its way out
  // cannot be identified by id alone.
  ASSERT_EQ(m.authority->FindProjectile(1)->OwnerParticipantId, ParticipantId(1));

  // The old orb goes late (the round driver's destroy, or its own stale check).
  m.w.scene.Destroy(old->Owner());
  // Carries out the destruction, and with it any release the old orb makes. The new orb's entry
  // and cast must both outlast it.
  m.w.Step();
  EXPECT_FALSE(old);
  const ProjectileSpawnResult* kept = m.authority->FindProjectile(1);
  ASSERT_NE(kept, nullptr) << "the new orb's entry survives";
  EXPECT_EQ(kept->OwnerParticipantId, ParticipantId(1));
  EXPECT_NE(m.authority->FindCast(1), nullptr);
}

TEST_F(CastAuthorityTest, AStaleOrbEndsOnItsOwnWithoutHittingAnyone) {
  ASSERT_TRUE(m.Cast(0, Orb, {1, 0, 0}).Accepted);
  // Configuring again clears the ledger while the orb is in the air, so the orb no longer has an
  // entry behind it.
  m.Configure();
  // The same aim and time produce a hit in the end-to-end test, so an empty hit list shows that
  // the orb was stopped. It is also gone before its 1 s lifetime is up.
  m.w.RunFor(0.6);
  EXPECT_TRUE(m.hits.empty());
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
}

// Runs until the cast's main splitter is gone; returns the most shards seen alive at once.
int FlySplitter(CastMatch& m) {
  // The loop runs a fixed 40 steps and does not stop early. The highest count is kept because the
  // shards are short-lived and may all be gone by the last step.
  int most = 0;
  for (int step = 0; step < 40; ++step) {
    m.w.Step();
    most = std::max(most, m.authority->CountProjectiles(ProjectileKind::SplitterShard));
  }
  return most;
}

TEST_F(CastAuthorityTest, ASplitterSplitsAtASolidWallButNotInATrigger) {
  // The wall stands across the splitter's path along z. Hitting it should release all five shards,
  // the count held in the cast's record.
  m.w.AddBox("Wall", {0, 1, 4}, {6, 3, 1});
  ASSERT_TRUE(m.Cast(0, Split, {0, 0, 1}).Accepted);
  EXPECT_EQ(FlySplitter(m), 5) << "the shipped splitter makes five shards";
  EXPECT_EQ(m.authority->CountProjectiles(ProjectileKind::SplitterMain), 0);
  EXPECT_EQ(m.authority->FindCast(1), nullptr) << "every shard ended and the cast went with the last";

  // The wall is replaced by a trigger box with the same place and size, so being solid is the only
  // difference between the two casts. The step puts the change into effect before the second cast.
  m.w.scene.Destroy(*m.w.scene.Find("Wall"));
  m.w.AddBox("Zone", {0, 1, 4}, {6, 3, 1}, true);
  m.w.Step();
  m.Caster(0).ResetCooldowns();
  const SpellCastResult second = m.Cast(0, Split, {0, 0, 1});
  ASSERT_TRUE(second.Accepted);
  EXPECT_EQ(FlySplitter(m), 0) << "a trigger ends the splitter without shards";
  // The second cast has no shards to wait for, so its record goes with the main projectile.
  EXPECT_EQ(m.authority->FindCast(second.CastId), nullptr);
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
}

TEST_F(CastAuthorityTest, FindParticipantObjectNamesRegisteredParticipantsOnly) {
  EXPECT_EQ(m.authority->FindParticipantObject(ParticipantId(1)), &m.participants[1]->Owner());
  // An id that was not registered gives null, so callers have to check the result before using it.
  EXPECT_EQ(m.authority->FindParticipantObject(ParticipantId(7)), nullptr);
}

}  // namespace
