/*
 * Runs movement commands through the command source, the gameplay authority and the physics body,
 * then reads back speed, facing and stored input. The fixture starts each of its tests with two
 * registered participants standing on the floor. Attraction has to be queued again for each step,
 * while a submitted move stays stored until another one replaces it or a refusal clears it. The
 * authority tests build their own scene and check how ids, duplicates and mid-match joins decide
 * who is registered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/gameplay/TestScene.h"
#include "game/gameplay/participant/PlayerMovementSimulation.h"

namespace game {
namespace {

using test::TestScene;

float PlanarSpeed(const engine::Rigidbody& body) {
  const engine::Vec3 v = body.LinearVelocity();
  return std::sqrt(v.x * v.x + v.z * v.z);
}

struct MovementScene : ::testing::Test {
  TestScene t;
  PlayerElimination* p0 = nullptr;
  PlayerElimination* p1 = nullptr;
  void SetUp() override {
    p0 = &t.AddParticipant("P0", {0, 1, 0});
    p1 = &t.AddParticipant("P1", {5, 1, 5});
    t.Configure({p0, p1});
    t.Step(10);  // settle on the floor
  }
  ParticipantCommandSource& Source(PlayerElimination* p) { return *p->Find<ParticipantCommandSource>(); }
  PlayerMovement& Movement(PlayerElimination* p) { return *p->Find<PlayerMovement>(); }
  engine::Rigidbody& Body(PlayerElimination* p) { return *p->Find<engine::Rigidbody>(); }
};

TEST_F(MovementScene, WalkingAtSpeedSixCoversAboutSixUnitsPerSecond) {
  const engine::Vec3 start = p0->GetTransform().Position();
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(Source(p0).SubmitMove({1, 0}, {1, 0, 0}, false));
    t.Step();
  }
  const engine::Vec3 end = p0->GetTransform().Position();
  EXPECT_NEAR(end.x - start.x, 6.0f, 0.25f);
  EXPECT_NEAR(end.z - start.z, 0.0f, 0.05f);
  EXPECT_NEAR(end.y, start.y, 0.05f);  // stays on the floor
}

TEST_F(MovementScene, WalkPlusAttractionIsCappedAtFourteen) {
  Movement(p0).movementSpeed = 10.0f;
  Source(p0).SubmitMove({1, 0}, {1, 0, 0}, false);
  for (int i = 0; i < 30; ++i) {
    Movement(p0).QueueAuthoritativeAttraction({100, 0, 0});  // capped at 30 when gathered
    t.Step();
  }
  // A pull of 30 adds 0.6 per step of 0.02 s, so the attraction reaches its own limit of 8 after
  // 14 steps, well before the 30 are over. Walk 10 plus 8 would make 18; the cap cuts the body's
  // speed to 14 without lowering the stored attraction.
  EXPECT_NEAR(glm::length(Movement(p0).AttractionVelocity()), 8.0f, 1e-4f);
  EXPECT_NEAR(PlanarSpeed(Body(p0)), 14.0f, 1e-3f);
  // Speed 6 with the same pull lands exactly on the cap too.
  Movement(p0).movementSpeed = 6.0f;
  // Queued again because a step consumes the pending pull; without it this step would already fade
  // the attraction below 8.
  Movement(p0).QueueAuthoritativeAttraction({100, 0, 0});
  t.Step();
  EXPECT_NEAR(PlanarSpeed(Body(p0)), 14.0f, 1e-3f);
  // Once the pull stops, the attraction fades at 18 units/s²: gone after 8/18 s.
  for (int i = 0; i < 22; ++i) t.Step();
  // Each step takes off 18 * 0.02 = 0.36, so 22 steps remove 7.92 of the 8 and leave 0.08.
  EXPECT_NEAR(glm::length(Movement(p0).AttractionVelocity()), 0.08f, 0.01f);
  t.Step();
  // The last 0.08 is less than one step's 0.36; the fade stops at exactly zero instead of pushing
  // the other way.
  EXPECT_EQ(glm::length(Movement(p0).AttractionVelocity()), 0.0f);
}

TEST_F(MovementScene, FacingTurnsAtMostSpeedTimesStepAndLandsOnTarget) {
  // Facing +z at start; aim at +x (90° away) at 720°/s: 14.4° per step, there in 7 steps.
  Source(p0).SubmitMove({0, 0}, {1, 0, 0}, true);
  const engine::Quat before = Body(p0).Rotation();
  t.Step();
  EXPECT_NEAR(engine::AngleBetween(before, Body(p0).Rotation()), 14.4f, 0.05f);
  t.Step(7);
  EXPECT_NEAR(engine::AngleBetween(Body(p0).Rotation(), engine::LookRotation({1, 0, 0})), 0.0f, 0.01f);
}

TEST_F(MovementScene, KinematicBodyDropsAttractionAndIsNotMoved) {
  Body(p0).isKinematic = true;
  const engine::Vec3 start = p0->GetTransform().Position();
  Source(p0).SubmitMove({1, 0}, {1, 0, 0}, false);
  Movement(p0).QueueAuthoritativeAttraction({5, 0, 0});
  t.Step(10);
  // The pull is discarded, not kept for later, so it cannot jerk the body once it is dynamic
  // again.
  EXPECT_EQ(Movement(p0).PendingAttraction(), engine::Vec3(0.0f));
  EXPECT_EQ(Movement(p0).AttractionVelocity(), engine::Vec3(0.0f));
  EXPECT_NEAR(glm::distance(p0->GetTransform().Position(), start), 0.0f, 1e-4f);
}

TEST_F(MovementScene, BodyInTheAirKeepsItsVelocityAndOnlyAimingTurnsIt) {
  // Lift P1 high above the floor: no ground under the probe.
  p1->GetTransform().SetPosition({5, 30, 5});
  Body(p1).SetLinearVelocity({3, 0, 0});
  t.Step();
  Source(p1).SubmitMove({0, 1}, {0, 0, 1}, false);  // walk input must not steer in the air
  t.Step(5);
  // On the floor the walk input would have set the velocity to 6 along z and 0 along x; in the air
  // the 3 along x survives.
  EXPECT_NEAR(Body(p1).LinearVelocity().x, 3.0f, 0.05f);
  EXPECT_NEAR(Body(p1).LinearVelocity().z, 0.0f, 0.05f);
  const engine::Quat facing = Body(p1).Rotation();
  Source(p1).SubmitMove({0, 0}, {1, 0, 0}, true);
  t.Step();
  EXPECT_GT(engine::AngleBetween(facing, Body(p1).Rotation()), 1.0f);
}

TEST_F(MovementScene, MovesAreRefusedOutsidePlayAndForUnregisteredParticipants) {
  auto& stranger = t.AddParticipant("Stranger", {-5, 1, -5});
  // Bound to the authority but never registered with it.
  stranger.Find<ParticipantIdentity>();
  auto& source = *stranger.Find<ParticipantCommandSource>();
  // The source is bound by hand to the real authority, so the refusal comes from the authority not
  // knowing id 7 and not from a missing binding.
  source.Configure(&stranger.Owner().FindOrAdd<ParticipantIdentity>(), engine::MakeRef<IGameplayAuthority>(t.authority));
  stranger.Owner().Find<ParticipantIdentity>()->participantId = 7;
  EXPECT_FALSE(source.SubmitMove({1, 0}, {1, 0, 0}, true));

  Source(p0).SubmitMove({1, 0}, {0, 0, 1}, true);
  t.gate->open = false;
  EXPECT_FALSE(Source(p0).SubmitMove({1, 0}, {1, 0, 0}, true));
  // The closed gate does more than ignore the command: it clears the walk and the aiming flag
  // accepted just before, or the participant would go on walking with the stored input.
  EXPECT_EQ(Movement(p0).MoveInput(), engine::Vec2(0.0f));
  EXPECT_EQ(Movement(p0).AimDirection(), engine::Vec3(1, 0, 0));  // the aim is still taken
  EXPECT_FALSE(Movement(p0).IsAiming());

  // The gate is opened again first, so that elimination alone is left as the reason for the
  // refusal.
  t.gate->open = true;
  p0->ApplyAuthoritativeElimination();
  EXPECT_FALSE(Source(p0).SubmitMove({1, 0}, {0, 0, 1}, false));
  EXPECT_EQ(Movement(p0).MoveInput(), engine::Vec2(0.0f));
}

TEST_F(MovementScene, NonFiniteAimIsRefusedAndStoresNothing) {
  Source(p0).SubmitMove({0.5f, 0}, {0, 0, 1}, true);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Infinity and NaN are tried in different components, because one bad component is enough to
  // refuse the command. Unlike a closed gate, this refusal leaves the earlier move and aim
  // untouched: the stored walk stays at 0.5.
  for (const engine::Vec3 aim : {engine::Vec3(inf, 0, 0), engine::Vec3(0, 0, nan), engine::Vec3(0, nan, 1)}) {
    EXPECT_FALSE(Source(p0).SubmitMove({1, 0}, aim, true));
    EXPECT_EQ(Movement(p0).AimDirection(), engine::Vec3(0, 0, 1));
    EXPECT_EQ(Movement(p0).MoveInput(), engine::Vec2(0.5f, 0));
  }
  t.Step(3);
  // A NaN let through would spread into the rotation as soon as a step turns the body, since
  // aiming is on.
  EXPECT_TRUE(engine::IsFinite(Body(p0).Rotation()));
}

TEST_F(MovementScene, CommandNumberingStartsAtOnePerKind) {
  // Authority that accepts moves and notes the sequence numbers of moves, casts and upgrades in
  // separate lists, in the order they arrive. The interface hands out its events by reference, so
  // the recorder has to own six event objects, though it raises none of them.
  struct Recorder : engine::Component, IGameplayAuthority {
    std::vector<std::uint32_t> moves, casts, upgrades;
    engine::Event<const SpellCastResult&> e1;
    engine::Event<const ProjectileSpawnResult&> e2;
    engine::Event<const SpellHitResult&> e3;
    engine::Event<const ParticipantEliminatedResult&> e4;
    engine::Event<const RoundResolvedResult&> e5;
    engine::Event<const UpgradeAppliedResult&> e6;
    engine::Event<const SpellCastResult&>& SpellCastResolved() override { return e1; }
    engine::Event<const ProjectileSpawnResult&>& ProjectileSpawned() override { return e2; }
    engine::Event<const SpellHitResult&>& SpellHitResolved() override { return e3; }
    engine::Event<const ParticipantEliminatedResult&>& ParticipantEliminated() override { return e4; }
    engine::Event<const RoundResolvedResult&>& RoundResolved() override { return e5; }
    engine::Event<const UpgradeAppliedResult&>& UpgradeApplied() override { return e6; }
    bool SubmitMove(const MoveCommand& c) override { moves.push_back(c.SequenceNumber); return true; }
    SpellCastResult SubmitCast(const CastSpellCommand& c) override { casts.push_back(c.SequenceNumber); return {}; }
    ImpactChangedResult ApplyImpact(ParticipantId, float) override { return {}; }
    SpellHitResult SubmitHit(const SpellHitRequest&) override { return {}; }
    ParticipantEliminatedResult SubmitElimination(const EliminationRequest&) override { return {}; }
    UpgradeAppliedResult SubmitUpgradeChoice(const UpgradeChoiceCommand& c) override {
      upgrades.push_back(c.SequenceNumber);
      return {};
    }
    bool TryCreateProjectileSpawn(const ProjectileSpawnRequest&, ProjectileSpawnResult&) override { return false; }
    void ReleaseProjectile(std::int64_t) override {}
  };
  auto& go = t.scene.CreateEntity("Solo");
  auto& identity = go.Add<ParticipantIdentity>();
  auto& source = go.Add<ParticipantCommandSource>();
  auto& recorder = go.Add<Recorder>();

  // Before Configure the source itself answers with a rejection numbered 0. This attempt uses up
  // no number: the first cast after binding is still 1.
  const auto unbound = source.SubmitCast(2, {1, 0, 0});
  EXPECT_EQ(unbound.RejectionReason, GameplayRejectionReason::UnknownParticipant);
  EXPECT_EQ(unbound.SequenceNumber, 0u);
  EXPECT_FALSE(source.SubmitMove({}, {}, false));

  source.Configure(&identity, engine::MakeRef<IGameplayAuthority>(&recorder));
  source.SubmitCast(0, {1, 0, 0});
  source.SubmitMove({}, {}, false);
  source.SubmitMove({}, {}, false);
  source.SubmitUpgradeChoice("x");
  EXPECT_EQ(recorder.casts, (std::vector<std::uint32_t>{1}));
  // Two moves count to 2 while casts and upgrades stay at 1, so the three kinds do not share a
  // counter.
  EXPECT_EQ(recorder.moves, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(recorder.upgrades, (std::vector<std::uint32_t>{1}));

  source.ResetNetworkCommandSequences();
  source.SubmitMove({}, {}, false);
  EXPECT_EQ(recorder.moves.back(), 1u);
  // The first argument is the move number last used. Adding 1 to the largest 32-bit value wraps to
  // 0, which is well defined for unsigned integers.
  source.SetSequences(0xFFFFFFFFu, 0, 0);
  source.SubmitMove({}, {}, false);
  EXPECT_EQ(recorder.moves.back(), 0u);  // wraps
}

TEST(AuthorityRegistrationTests, ListPositionsAndIdentityIdsDecideRegistration) {
  TestScene t;
  auto& withoutIdentity = t.AddParticipant("A", {0, 1, 0});
  auto& carriesThree = t.AddParticipant("B", {2, 1, 0}, 3);
  // The list index is the fallback id: the null at 0 is skipped, A has no id and gets 1 from its
  // position, B sits at 2 but keeps its own 3.
  std::vector<engine::Ref<PlayerElimination>> list{nullptr, &withoutIdentity, &carriesThree};
  t.authority->Configure(engine::MakeRef<IMatchCommandGate>(t.gate), list);
  EXPECT_EQ(t.authority->GetParticipant(ParticipantId(1)), &withoutIdentity);
  EXPECT_EQ(t.authority->GetParticipant(ParticipantId(3)), &carriesThree);
  EXPECT_EQ(t.authority->GetMatchState().ParticipantCount(), 2);
  EXPECT_EQ(withoutIdentity.Find<ParticipantIdentity>()->Id(), ParticipantId(1));
}

TEST(AuthorityRegistrationTests, DuplicateIdsKeepTheLaterAndUnbindTheDisplaced) {
  TestScene t;
  std::vector<std::string> errors;
  // Subscribed before Configure, because the duplicate is reported while the list is being
  // registered.
  t.world.GetLog().MessageReceived.Subscribe([&](const std::string& text, const std::string&, engine::LogType type) {
    if (type == engine::LogType::Error) errors.push_back(text);
  });
  auto& first = t.AddParticipant("First", {0, 1, 0}, 2);
  auto& second = t.AddParticipant("Second", {3, 1, 0}, 2);
  t.Configure({&first, &second});
  EXPECT_EQ(t.authority->GetParticipant(ParticipantId(2)), &second);
  EXPECT_EQ(t.authority->GetMatchState().ParticipantCount(), 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("First"), std::string::npos);
  // The displaced participant's moves no longer reach the kept one.
  auto& displaced = *first.Find<ParticipantCommandSource>();
  EXPECT_FALSE(displaced.SubmitMove({1, 0}, {1, 0, 0}, true));
  EXPECT_EQ(second.Find<PlayerMovement>()->MoveInput(), engine::Vec2(0.0f));
}

TEST(AuthorityRegistrationTests, SessionParticipantsAndMidMatchRegistration) {
  TestScene t;
  auto& a = t.AddParticipant("A", {0, 1, 0}, 0);
  auto& b = t.AddParticipant("B", {2, 1, 0}, 1);
  auto& c = t.AddParticipant("C", {4, 1, 0}, 2);
  t.Configure({&a, &b});
  // Eliminating 1 leaves 0 as the only one alive, so resolving the round gives it the point that
  // the later checks look for.
  t.authority->SubmitElimination(EliminationRequest{ParticipantId(1), {}});
  t.authority->TryResolveRound(5);
  EXPECT_EQ(t.authority->GetScore(ParticipantId(0)), 1);
  // Joining a resolved round: registered but not alive, scores kept.
  EXPECT_TRUE(t.authority->TryRegisterSessionParticipant(ParticipantId(2), &c, true));
  EXPECT_FALSE(t.authority->GetMatchState().IsAlive(ParticipantId(2)));
  EXPECT_EQ(t.authority->GetScore(ParticipantId(0)), 1);
  EXPECT_FALSE(t.authority->TryRegisterSessionParticipant(ParticipantId(2), &c, true));
  // Registering mid-match restarts the bookkeeping.
  auto& d = t.AddParticipant("D", {6, 1, 0});
  EXPECT_TRUE(t.authority->TryRegisterParticipant(ParticipantId(3), &d));
  EXPECT_EQ(t.authority->GetScore(ParticipantId(0)), 0);
  EXPECT_EQ(t.authority->CurrentRound(), 1);
  EXPECT_TRUE(t.authority->TryUnregisterParticipant(ParticipantId(3)));
  EXPECT_EQ(t.authority->GetParticipant(ParticipantId(3)), nullptr);
}

}  // namespace
}  // namespace game
