// The local projectile in a headless scene with real physics, against a scripted authority.
#include <gtest/gtest.h>

#include "tests/gameplay/authority/CastTestSupport.h"

namespace {

using namespace casttest;

// Runs real projectiles against an authority that records what they ask of it. Issue creates a
// spawn result and its ledger entry, Launch turns that into a flying Projectile, and Step or
// RunFor advances the scene. The tests then read the authority's lists of hits, bounces, splits
// and releases. Projectile::ActiveProjectiles is static, so it shows what is still flying without
// needing a reference to a projectile that may be gone.
class CastProjectileTest : public ::testing::Test {
 protected:
  CastWorld w;
  // Initialised from w, so it must stay declared after it.
  engine::Entity& caster = w.AddBody("Caster", {0, 1, 0}, 0);

  // Issues and launches a projectile for participant 0, with the caster's body as its source. The
  // returned reference is good only until the projectile is destroyed, so tests copy the ids they
  // need before running the scene that far.
  Projectile& Fire(SpellId spell, const engine::Vec3& direction, float speed = 10.0f, float lifetime = 4.0f,
                   ProjectileKind kind = ProjectileKind::Standard, int maximumBounces = 0,
                   const engine::Vec3& from = {0, 1.5f, 0}) {
    return w.Launch(w.authority->Issue(spell, ParticipantId(0), from, direction, speed, lifetime, kind, maximumBounces),
                    &caster);
  }
  // A reply for hitResponse that plays a shield: the target becomes the new source and the
  // direction is reversed.
  static SpellHitResult Reflected(const SpellHitRequest& r) {
    SpellHitResult result;
    result.Accepted = true;
    result.Reflected = true;
    result.SourceParticipantId = r.TargetParticipantId;
    result.TargetParticipantId = r.TargetParticipantId;
    result.Direction = -r.Direction;
    return result;
  }
};

TEST_F(CastProjectileTest, AFireOrbFliesHitsAParticipantOnceAndIsReleased) {
  auto& target = w.AddBody("Target", {5, 1, 0}, 1);
  Projectile& orb = Fire(SpellId::FireOrb, {1, 0, 0});
  // The orb is destroyed by its hit: everything asked of it afterwards is read now.
  const std::int64_t id = orb.SpawnResult().ProjectileId;
  const auto castId = orb.SpawnResult().CastId;
  // Five steps carry the orb 1 unit at 10 units a second, so a step is 0.02 seconds.
  w.Step(5);
  EXPECT_NEAR(orb.GetTransform().Position().x, 1.0f, 0.05f) << "10 units a second, straight on";
  EXPECT_NEAR(orb.GetTransform().Position().y, 1.5f, 1e-4f) << "no gravity";
  w.RunFor(0.6);

  ASSERT_EQ(w.authority->hits.size(), 1u);
  const SpellHitRequest& hit = w.authority->hits[0];
  EXPECT_EQ(hit.ProjectileId, id);
  EXPECT_EQ(hit.CastId, castId);
  EXPECT_EQ(hit.SourceParticipantId, ParticipantId(0));
  EXPECT_EQ(hit.TargetParticipantId, ParticipantId(1));
  EXPECT_EQ(hit.SpellId, "force_orb");
  EXPECT_EQ(hit.Impact, 10.0f);
  EXPECT_EQ(hit.BaseKnockback, 8.0f);
  EXPECT_EQ(hit.Direction, engine::Vec3(1, 0, 0));
  EXPECT_NEAR(hit.HitPosition.x, target.GetTransform().Position().x - 0.5f, 0.05f) << "on the capsule's surface";
  EXPECT_EQ(w.feedback->Count("ProjectileHit"), 1);
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
  // The release carries the ledger generation, here 1, beside the id.
  EXPECT_EQ(w.authority->generationReleases, (std::vector<std::pair<std::int64_t, std::uint64_t>>{{id, 1}}));
}

TEST_F(CastProjectileTest, ItIgnoresItsOwnCasterAndEndsAtItsLifetime) {
  // Spawned inside the caster's capsule.
  Fire(SpellId::FireOrb, {0, 0, 1}, 1.0f, 0.3f, ProjectileKind::Standard, 0, {0, 1, 0});
  // At 1 unit a second the orb has moved only 0.2, still inside the capsule of radius 0.5, so it
  // has overlapped its caster all along without a hit.
  w.RunFor(0.2);
  EXPECT_TRUE(w.authority->hits.empty());
  EXPECT_EQ(Projectile::ActiveProjectiles().size(), 1u);
  // Brings the total to 0.35 seconds, just past the lifetime of 0.3.
  w.RunFor(0.15);
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
  EXPECT_EQ(w.authority->released.size(), 1u);
}

TEST_F(CastProjectileTest, InvalidSpawnsAreDestroyedAtOnceAndStillReleaseTheirId) {
  struct Row {
    const char* name;
    engine::Vec3 direction;
    float speed;
    std::int64_t id;
  };
  // A purely vertical direction is refused like a zero one, and an id of 0 counts as no id.
  const Row rows[] = {
      {"straight up", {0, 1, 0}, 10.0f, 40},
      {"zero direction", {0, 0, 0}, 10.0f, 41},
      {"no id", {1, 0, 0}, 10.0f, 0},
      {"non-finite speed", {1, 0, 0}, std::nanf(""), 42},
  };
  for (const Row& row : rows) {
    // Filled in by hand rather than through Issue, so the bad values reach the projectile as they
    // are.
    ProjectileSpawnResult spawn;
    spawn.ProjectileId = row.id;
    spawn.SpellId = "force_orb";
    spawn.Direction = row.direction;
    spawn.Speed = row.speed;
    spawn.Lifetime = 1.0f;
    Projectile& p = w.Launch(spawn, &caster);
    EXPECT_FALSE(p.IsInitialized()) << row.name;
    // The destruction is only pending at this point, so p can still be read; the step after the
    // loop carries it out.
    EXPECT_TRUE(p.Owner().IsDestroyPending()) << row.name;
  }
  w.Step();
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
  // Four releases for four rows means that even the spawn with id 0 reports back.
  EXPECT_EQ(w.authority->generationReleases.size(), 4u) << "each still hands its id back";
}

TEST_F(CastProjectileTest, AFireOrbEndsOnAPillarWhileARicochetOrbsTriggerPassesIt) {
  // The near face is at x = 2.5, which the fire orb reaches within 0.25 seconds.
  w.AddBox("Pillar", {3, 1, 0}, {1, 2, 1});
  Fire(SpellId::FireOrb, {1, 0, 0});
  // A trigger volume the ricochet orb crosses: its trigger ignores every non-participant.
  w.AddBox("Zone", {0, 1, -3}, {2, 2, 1}, true);
  Projectile& ricochet = Fire(SpellId::RicochetOrb, {0, 0, -1}, 10.0f, 0.6f, ProjectileKind::Standard, 2);
  // Long enough for the ricochet orb to travel 4 units, right through the zone between z = -2.5
  // and -3.5, but short of its 0.6 second lifetime.
  w.RunFor(0.4);
  EXPECT_TRUE(w.authority->hits.empty());
  const auto active = Projectile::ActiveProjectiles();
  ASSERT_EQ(active.size(), 1u) << "the orb ended on the pillar";
  EXPECT_EQ(active[0], &ricochet);
  EXPECT_TRUE(w.authority->bounces.empty()) << "triggers are not bounced off";
}

TEST_F(CastProjectileTest, ARicochetOrbBouncesAsOftenAsAllowedThenEndsAtTheNextWall) {
  // A corridor along x with walls at both ends.
  w.AddBox("East", {4.5f, 1, 0}, {1, 3, 6});
  w.AddBox("West", {-4.5f, 1, 0}, {1, 3, 6});
  Projectile& orb = Fire(SpellId::RicochetOrb, {1, 0, 0}, 15.0f, 10.0f, ProjectileKind::Standard, 2);
  const std::int64_t id = orb.SpawnResult().ProjectileId;

  // At 15 units a second the orb meets the east wall after about 0.25 seconds and has no time to
  // reach the west one.
  w.RunFor(0.35);
  ASSERT_EQ(w.authority->bounces.size(), 1u);
  EXPECT_NEAR(orb.TravelDirection().x, -1.0f, 1e-4f);
  EXPECT_EQ(orb.SpawnResult().BounceCount, 1);
  EXPECT_LT(orb.GetTransform().Position().x, 4.0f - 0.24f) << "kept off the wall";

  // Crossing the corridor takes about half a second, so each further 0.6 seconds allows one more
  // wall contact.
  w.RunFor(0.6);
  ASSERT_EQ(w.authority->bounces.size(), 2u);
  EXPECT_NEAR(orb.TravelDirection().x, 1.0f, 1e-4f);

  w.RunFor(0.6);
  EXPECT_EQ(w.authority->bounces.size(), 2u) << "no third bounce";
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
  EXPECT_EQ(w.feedback->Count("RicochetBounce"), 2);
  // Compared with the id copied at the start, since the orb itself is gone by now.
  EXPECT_EQ(w.authority->released, (std::vector<std::int64_t>{id}));
}

TEST_F(CastProjectileTest, ARicochetOrbNeverBouncesMoreThanFourTimes) {
  w.AddBox("East", {2.5f, 1, 0}, {1, 3, 6});
  w.AddBox("West", {-2.5f, 1, 0}, {1, 3, 6});
  // Asks for nine bounces to show that the limit of four wins over the spawn's own figure.
  Fire(SpellId::RicochetOrb, {1, 0, 0}, 15.0f, 10.0f, ProjectileKind::Standard, 9);
  // Nine bounces in this narrow corridor would take a little over 2 seconds, so neither the time
  // allowed nor the 10 second lifetime is what stops the orb at four.
  w.RunFor(3.0);
  EXPECT_EQ(w.authority->bounces.size(), 4u);
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
}

TEST_F(CastProjectileTest, ARicochetOrbRefusedByTheAuthorityEnds) {
  w.AddBox("East", {3, 1, 0}, {1, 3, 6});
  Projectile& orb = Fire(SpellId::RicochetOrb, {1, 0, 0}, 15.0f, 10.0f, ProjectileKind::Standard, 2);
  // The ledger now names another owner, so the bounce reported for participant 0 no longer matches
  // and is refused. A refused bounce is not recorded.
  w.authority->ledger[orb.SpawnResult().ProjectileId].OwnerParticipantId = ParticipantId(3);
  w.RunFor(0.4);
  EXPECT_TRUE(w.authority->bounces.empty());
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
}

TEST_F(CastProjectileTest, AGrazedWallIsBouncedOffOnceAndTheOrbSlidesAwayFromIt) {
  // A long wall along x whose face is z = -1; the orb meets it at a shallow angle and still
  // overlaps it well after the bounce.
  w.AddBox("Side", {5, 1, -1.5f}, {20, 3, 1});
  // Two bounces are allowed, so counting the lasting overlap as a new contact would use up the
  // second one and show in the count below.
  Projectile& orb = Fire(SpellId::RicochetOrb, engine::SafeNormalize(engine::Vec3(1, 0, -0.12f)), 12.0f, 10.0f,
                         ProjectileKind::Standard, 2, {0, 1.5f, -0.6f});
  w.RunFor(0.6);
  ASSERT_EQ(w.authority->bounces.size(), 1u);
  EXPECT_GT(orb.TravelDirection().x, 0.9f) << "still heading on along the wall";
  EXPECT_GT(orb.TravelDirection().z, 0.0f) << "and away from it";
  EXPECT_GT(orb.GetTransform().Position().z, -0.7f);
  EXPECT_EQ(Projectile::ActiveProjectiles().size(), 1u);
}

TEST_F(CastProjectileTest, ASplitterSplitsAtASolidWallAheadOfItself) {
  w.AddBox("Wall", {3, 1, 0}, {1, 3, 6});
  // The kind matters as well as the spell: Fire defaults to Standard, and the shards of the same
  // spell do not split again.
  Projectile& splitter = Fire(SpellId::Splitter, {1, 0, 0}, 10.0f, 4.0f, ProjectileKind::SplitterMain);
  const std::int64_t parent = splitter.SpawnResult().ProjectileId;
  // The splitter touches the wall after roughly 0.22 seconds, so the shards are still in flight
  // when they are counted.
  w.RunFor(0.25);
  ASSERT_EQ(w.authority->splits.size(), 1u);
  const auto& split = w.authority->splits[0];
  EXPECT_EQ(split.parent, parent);
  EXPECT_EQ(split.forward, engine::Vec3(1, 0, 0));
  // The trigger touches the wall face (x = 2.5) with the sphere's rim: centre about 2.2, split 0.12 ahead.
  EXPECT_NEAR(split.position.x, 2.2f + 0.12f, 0.25f);
  const auto active = Projectile::ActiveProjectiles();
  ASSERT_EQ(active.size(), 3u) << "the main projectile went, its three shards fly";
  for (Projectile* shard : active) {
    EXPECT_EQ(shard->SpawnResult().Kind, ProjectileKind::SplitterShard);
    EXPECT_TRUE(shard->IsInitialized());
    EXPECT_EQ(shard->Caster(), &caster) << "the owner's object, from the authority";
  }
  // The main projectile is released at the split, before any of its shards.
  EXPECT_EQ(w.authority->released.front(), parent);
  w.RunFor(0.5);
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
  EXPECT_EQ(w.authority->splits.size(), 1u) << "shards never split";
}

TEST_F(CastProjectileTest, ASplitterEndsWithoutSplittingInATriggerAndSplitsWhereItIsWhenItsTimeRunsOut) {
  // Same place and size as the solid wall of the previous test, but a trigger. The lifetime of 4
  // seconds is far off, so only the zone can have ended the splitter.
  w.AddBox("Zone", {3, 1, 0}, {1, 3, 6}, true);
  Fire(SpellId::Splitter, {1, 0, 0}, 10.0f, 4.0f, ProjectileKind::SplitterMain);
  w.RunFor(0.3);
  EXPECT_TRUE(w.authority->splits.empty());
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());

  // Flies along z, clear of the zone. With 0.2 seconds at 10 units a second it runs out of time
  // near z = 2.
  Projectile& timed = Fire(SpellId::Splitter, {0, 0, 1}, 10.0f, 0.2f, ProjectileKind::SplitterMain);
  (void)timed;
  w.RunFor(0.3);
  ASSERT_EQ(w.authority->splits.size(), 1u);
  EXPECT_NEAR(w.authority->splits[0].position.z, 2.0f, 0.25f);
}

TEST_F(CastProjectileTest, ARefusedSplitEndsTheMainProjectileWithoutShards) {
  // With no shards to hand out, the authority refuses the split but still records the request,
  // hence the one entry below.
  w.authority->shardsPerSplit = 0;
  w.AddBox("Wall", {3, 1, 0}, {1, 3, 6});
  Fire(SpellId::Splitter, {1, 0, 0}, 10.0f, 4.0f, ProjectileKind::SplitterMain);
  w.RunFor(0.3);
  EXPECT_EQ(w.authority->splits.size(), 1u);
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
}

TEST_F(CastProjectileTest, AReflectedOrbTurnsIgnoresItsNewOwnerAndCanHitItsFirstCaster) {
  auto& shielded = w.AddBody("Shielded", {4, 1, 0}, 1);
  w.authority->hitResponse = Reflected;
  // Starts at x = 1.2, outside the caster's capsule, so the later hit on the caster comes from the
  // return flight.
  Projectile& orb = Fire(SpellId::FireOrb, {1, 0, 0}, 10.0f, 4.0f, ProjectileKind::Standard, 0, {1.2f, 1.5f, 0});
  // The orb meets the shield after about 0.2 seconds and is on its way back, still short of the
  // caster. It survives a reflected hit, so the reference stays usable for the checks below.
  w.RunFor(0.3);
  ASSERT_EQ(w.authority->hits.size(), 1u);
  EXPECT_EQ(orb.CurrentOwner(), ParticipantId(1));
  EXPECT_EQ(orb.Caster(), &shielded);
  EXPECT_NEAR(orb.TravelDirection().x, -1.0f, 1e-5f);
  EXPECT_EQ(orb.SpawnResult().OwnerParticipantId, ParticipantId(1));

  // Back to the authority's default reply, so that the next hit ends the orb instead of turning it
  // again.
  w.authority->hitResponse = nullptr;
  w.RunFor(0.4);
  ASSERT_EQ(w.authority->hits.size(), 2u) << "the reflector is ignored, the first caster is hit";
  EXPECT_EQ(w.authority->hits[1].SourceParticipantId, ParticipantId(1));
  EXPECT_EQ(w.authority->hits[1].TargetParticipantId, ParticipantId(0));
  EXPECT_EQ(w.authority->hits[1].Direction, engine::Vec3(-1, 0, 0));
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
}

TEST_F(CastProjectileTest, BlockedAndRejectedHitsEndTheOrbWithoutAHitCue) {
  w.AddBody("Blocker", {3, 1, 0}, 1);
  w.AddBody("Stranger", {0, 1, 3}, 2);
  // Accepted and blocked together: acceptance alone must not bring on the hit cue.
  w.authority->hitResponse = [](const SpellHitRequest&) {
    SpellHitResult result;
    result.Accepted = true;
    result.Blocked = true;
    return result;
  };
  Fire(SpellId::FireOrb, {1, 0, 0});
  w.RunFor(0.4);
  // A default result is not accepted, which makes it a rejection.
  w.authority->hitResponse = [](const SpellHitRequest&) { return SpellHitResult{}; };
  // Aimed along z at the stranger, away from the blocker on the x axis.
  Fire(SpellId::FireOrb, {0, 0, 1});
  w.RunFor(0.4);
  EXPECT_EQ(w.authority->hits.size(), 2u);
  EXPECT_EQ(w.feedback->Count("ProjectileHit"), 0);
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty());
}

TEST_F(CastProjectileTest, CrossingProjectilesBothFlyOn) {
  // The two start 4 units apart on the same line, away from the caster, and meet at x = 0 after
  // 0.2 seconds. After 0.4 seconds each should be near the other's starting point.
  Projectile& a = Fire(SpellId::FireOrb, {1, 0, 0}, 10.0f, 4.0f, ProjectileKind::Standard, 0, {-2, 1.5f, 3});
  Projectile& b = Fire(SpellId::FireOrb, {-1, 0, 0}, 10.0f, 4.0f, ProjectileKind::Standard, 0, {2, 1.5f, 3});
  w.RunFor(0.4);
  EXPECT_EQ(Projectile::ActiveProjectiles().size(), 2u);
  EXPECT_GT(a.GetTransform().Position().x, 1.5f);
  EXPECT_LT(b.GetTransform().Position().x, -1.5f);
}

TEST_F(CastProjectileTest, DestroyAllActiveEndsEveryProjectileAndEachReleasesItsEntry) {
  // Spaced 2 units apart, at x = 2, 4 and 6, so that they touch neither each other nor the caster.
  for (int i = 0; i < 3; ++i) Fire(SpellId::FireOrb, {0, 0, 1}, 1.0f, 4.0f, ProjectileKind::Standard, 0, {2.0f * i + 2, 1.5f, 0});
  Projectile::DestroyAllActive();
  EXPECT_TRUE(Projectile::ActiveProjectiles().empty()) << "the list empties at once";
  EXPECT_TRUE(w.authority->released.empty()) << "releases come with the destruction";
  w.Step();
  EXPECT_EQ(w.authority->released.size(), 3u);
}

TEST_F(CastProjectileTest, AProjectileOfAClearedLedgerEndsWithoutTouchingTheNewOne) {
  w.AddBody("Target", {4, 1, 0}, 1);
  Projectile& old = Fire(SpellId::FireOrb, {1, 0, 0});
  const std::int64_t id = old.SpawnResult().ProjectileId;
  w.Step();
  // The authority clears its ledger (a new round) and issues the same id again.
  w.authority->generation = 2;
  w.authority->ledger.clear();
  w.authority->nextProjectileId = id;
  // Only issued, never launched: this creates the new ledger entry under the old id without a
  // second projectile in the scene.
  w.authority->Issue(SpellId::FireOrb, ParticipantId(0), {0, 1.5f, 5}, {0, 0, 1}, 0.0f, 4.0f);
  // Time enough for the old orb to reach the target, had it kept flying.
  w.RunFor(0.5);
  EXPECT_TRUE(w.authority->hits.empty()) << "a stale projectile submits nothing";
  EXPECT_TRUE(w.authority->released.empty());
  ASSERT_EQ(w.authority->generationReleases.size(), 1u);
  // The old projectile hands back the generation it was launched under, not the current one. That
  // lets the authority tell the two uses of the id apart and keep the new entry.
  EXPECT_EQ(w.authority->generationReleases[0], std::make_pair(id, std::uint64_t{1}));
  EXPECT_EQ(w.authority->ledger.count(id), 1u) << "the new projectile's entry stays";
}

TEST_F(CastProjectileTest, AnAuthorityThatOnlyForwardsGetsPlainReleases) {
  auto& forwarder = w.scene.CreateEntity("Forwarder").Add<ForwardingAuthority>();
  // The scripted authority serves only to produce a valid spawn here; the projectile is never
  // bound to it.
  ProjectileSpawnResult spawn = w.authority->Issue(SpellId::RicochetOrb, ParticipantId(0), {0, 1.5f, 0}, {1, 0, 0},
                                                   10.0f, 0.1f, ProjectileKind::Standard, 2);
  Projectile& p = w.projectileTemplate->Spawn(w.scene, spawn.Position, engine::IdentityRotation());
  // Spawned and initialised by hand rather than through Fire, so that the forwarder is the
  // authority it reports to.
  p.Initialize(spawn, engine::MakeRef<IGameplayAuthority>(&forwarder), &caster, w.projectileTemplate);
  // Outlasts the 0.1 second lifetime, so the release comes from an ordinary expiry.
  w.RunFor(0.2);
  EXPECT_EQ(forwarder.released, (std::vector<std::int64_t>{spawn.ProjectileId}));
}

}  // namespace
