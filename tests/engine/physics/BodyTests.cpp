// Rigid bodies: gravity, resting contact, velocity, impulses, kinematic moves, frozen rotation,
// filtering of contacts and picking up transforms moved by code.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestScene.h"
#include "engine/physics/Physics.h"

namespace {

using engine::Quat;
using engine::Vec3;
using physics_test::ExpectNear;

// Each test gets a fresh scene. Tests that need a clean start for each of their cases build
// further scenes of their own.
struct PhysicsBodyFixture : ::testing::Test {
  physics_test::TestScene s;
};

TEST_F(PhysicsBodyFixture, InstallsItselfInItsWorld) {
  // The scene's physics must be the very object the world hands out, both by pointer and through
  // PhysicsWorld::Of.
  EXPECT_EQ(s.world.Physics(), &s.physics);
  EXPECT_EQ(&engine::PhysicsWorld::Of(s.world), &s.physics);
  EXPECT_EQ(s.physics.ColliderCount(), 4);
  EXPECT_EQ(s.physics.BodyCount(), 2);
  ExpectNear(s.physics.Gravity(), Vec3(0.0f, -9.81f, 0.0f), 1e-6f);
}

TEST_F(PhysicsBodyFixture, FallingBodyComesToRestOnTheFloor) {
  s.a.body->SetPosition(Vec3(0.0f, 4.0f, 0.0f));
  s.app.RunFor(0.3);
  // After 0.3 s of free fall the speed is about 9.81 * 0.3 = 2.9 and the drop about 0.44 of the 3
  // units available, so the body is still in the air.
  EXPECT_LT(s.a.body->LinearVelocity().y, -2.0f);  // falling freely
  s.app.RunFor(2.0);
  ExpectNear(s.a.body->Position(), Vec3(0.0f, 1.0f, 0.0f), 0.02f);
  EXPECT_NEAR(s.a.body->LinearVelocity().y, 0.0f, 0.05f);
  // The object's transform must follow the simulated pose, since other code reads the transform.
  ExpectNear(s.a.object->GetTransform().Position(), s.a.body->Position(), 1e-6f);
}

// A body's shape sits where its collider is: at the body's pose, off-centre, or off-centre after
// an edit at run time; each rests on the floor by its collider's lowest point.
TEST_F(PhysicsBodyFixture, ABodyRestsWhereItsColliderIsWithOrWithoutACentreOffset) {
  struct Case {
    Vec3 center;
    Vec3 editedCenter;
    // The capsule reaches 1 below its collider's centre, so the body rests at 1 - center.y, using
    // the edited centre: 1 - (-0.5) = 1.5 in the third case.
    float restingY;
  };
  const Case cases[] = {
      {Vec3(0.0f), Vec3(0.0f), 1.0f},
      {Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), 0.0f},
      {Vec3(0.0f), Vec3(0.0f, -0.5f, 0.0f), 1.5f},
      {Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f), 1.0f},
  };
  for (const Case& c : cases) {
    physics_test::TestScene scene;
    scene.a.collider->center = c.center;
    scene.a.body->SetPosition(Vec3(0.0f, 4.0f, 0.0f));
    scene.app.RunFor(0.5);
    // Half a second of falling from y = 4 covers about 1.2 units, so the edit reaches a shape that
    // is already simulated and still in the air.
    scene.a.collider->center = c.editedCenter;
    scene.app.RunFor(2.5);
    SCOPED_TRACE(c.restingY);
    ExpectNear(scene.a.body->Position(), Vec3(0.0f, c.restingY, 0.0f), 0.03f);
    engine::RayHit hit;
    // The ray must meet the shifted shape, not the body's pose: body at 1.5, centre at -0.5 and
    // top 1 above that give 2, the same height in all four cases.
    ASSERT_TRUE(scene.physics.Raycast(Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), 10.0f, hit));
    EXPECT_EQ(hit.collider, scene.a.collider);
    EXPECT_NEAR(hit.point.y, 2.0f, 0.03f);  // the capsule's top, 2 above the floor
  }
}

TEST_F(PhysicsBodyFixture, VelocitySetEveryStepMovesTheBodyByVelocityTimesTime) {
  // Sideways velocity is set anew in each step, so friction with the floor cannot wear it down.
  // The y part is read back from the body, leaving gravity and floor contact in charge of height.
  s.a.object->Add<physics_test::EachStep>([&] {
    const Vec3 v = s.a.body->LinearVelocity();
    s.a.body->SetLinearVelocity(Vec3(3.0f, v.y, -2.0f));
  });
  s.app.RunFor(0.5);  // settle
  const Vec3 start = s.a.body->Position();
  s.app.RunFor(1.0);
  const Vec3 moved = s.a.body->Position() - start;
  // 3 units per second for 1 second; the z part gives -2 in the same way.
  EXPECT_NEAR(moved.x, 3.0f, 0.1f);
  EXPECT_NEAR(moved.z, -2.0f, 0.1f);
  EXPECT_NEAR(moved.y, 0.0f, 0.02f);
}

TEST_F(PhysicsBodyFixture, ImpulseChangesVelocityByImpulseOverMassAtOnce) {
  struct Case {
    float mass;
    Vec3 impulse;
    Vec3 change;
  };
  // The change is impulse / mass: 10 / 4 = 2.5 and 2 / 4 = 0.5 in the second case, 0.1 / 0.05 = 2
  // in the third.
  for (const Case& c : {Case{1.0f, Vec3(10.0f, 2.0f, 0.0f), Vec3(10.0f, 2.0f, 0.0f)},
                        Case{4.0f, Vec3(10.0f, 2.0f, 0.0f), Vec3(2.5f, 0.5f, 0.0f)},
                        Case{0.05f, Vec3(0.0f, 0.0f, 0.1f), Vec3(0.0f, 0.0f, 2.0f)}}) {
    SCOPED_TRACE(c.mass);
    s.b.body->mass = c.mass;
    s.b.body->SetPosition(Vec3(-4.0f, 6.0f, 0.0f));  // in the air
    // The same body serves all the cases, so what the previous one left in its velocity has to be
    // cleared.
    s.b.body->SetLinearVelocity(Vec3(0.0f));
    s.b.body->AddImpulse(c.impulse);
    // Read before any step runs: the impulse changes the velocity within the call.
    ExpectNear(s.b.body->LinearVelocity(), c.change, 1e-5f);
    s.app.Frame(0.02);  // one step: gravity adds its share, nothing else
    // One step of gravity adds -9.81 * 0.02, about -0.196, to y.
    ExpectNear(s.b.body->LinearVelocity(), c.change + Vec3(0.0f, -9.81f * 0.02f, 0.0f), 1e-3f);
  }
}

TEST_F(PhysicsBodyFixture, KinematicBodyIgnoresGravityVelocityAndImpulses) {
  s.b.body->isKinematic = true;
  s.b.body->SetPosition(Vec3(-4.0f, 5.0f, 0.0f));
  // The body is kinematic by now, so the impulse is dropped and not kept for later; a full second
  // leaves both position and velocity as they were.
  s.b.body->AddImpulse(Vec3(10.0f, 0.0f, 0.0f));
  s.app.RunFor(1.0);
  ExpectNear(s.b.body->Position(), Vec3(-4.0f, 5.0f, 0.0f), 1e-5f);
  ExpectNear(s.b.body->LinearVelocity(), Vec3(0.0f), 1e-6f);
}

TEST_F(PhysicsBodyFixture, KinematicMovePositionGetsThereInOneStepAndPushesBodies) {
  s.b.body->isKinematic = true;
  s.b.body->SetPosition(Vec3(-2.0f, 1.0f, 0.0f));
  s.app.Frame(0.02);
  // Slide the kinematic capsule into A (standing at x = 0) at 3 units per second.
  s.b.object->Add<physics_test::EachStep>([&] {
    // Each step starts from the position the last one reached, so the target moves on by 3 * 0.02
    // = 0.06.
    s.b.body->MoveTo(s.b.body->Position() + Vec3(3.0f * 0.02f, 0.0f, 0.0f));
  });
  s.app.Frame(0.02);
  EXPECT_NEAR(s.b.body->Position().x, -2.0f + 0.06f, 1e-4f);
  s.app.RunFor(1.0);
  // 51 steps: the single frame above and the 50 steps of 0.02 in one second. -2 + 3.06 puts the
  // kinematic body at 1.06, beyond where A stood, so A must have been moved.
  EXPECT_NEAR(s.b.body->Position().x, -2.0f + 0.06f * 51, 0.01f);
  EXPECT_GT(s.a.body->Position().x, s.b.body->Position().x + 0.9f);  // pushed ahead, not passed through
}

TEST_F(PhysicsBodyFixture, MoveOfADynamicBodyPlacesItAndKeepsItsVelocity) {
  s.b.body->SetPosition(Vec3(-4.0f, 6.0f, 0.0f));
  s.b.body->SetLinearVelocity(Vec3(1.0f, 0.0f, 0.0f));
  // The move is held back until the next step, which places the body first and then simulates it
  // from there.
  s.b.body->MoveTo(Vec3(-6.0f, 6.0f, 2.0f));
  s.b.body->TurnTo(engine::YawRotation(90.0f));
  EXPECT_NEAR(s.b.body->Position().x, -4.0f, 1e-6f);  // only in the next step
  s.app.Frame(0.02);
  // Starting at the target, the step adds 1 * 0.02 to x. In y, gravity changes the velocity before
  // the position, hence 9.81 * 0.02 * 0.02, about 0.004 down.
  ExpectNear(s.b.body->Position(), Vec3(-6.0f + 0.02f, 6.0f - 9.81f * 0.02f * 0.02f, 2.0f), 1e-3f);
  EXPECT_NEAR(engine::AngleBetween(s.b.body->Rotation(), engine::YawRotation(90.0f)), 0.0f, 0.01f);
  // The jump must not turn into speed: -2 units in one 0.02 step would read as -100.
  EXPECT_NEAR(s.b.body->LinearVelocity().x, 1.0f, 1e-4f);
}

TEST_F(PhysicsBodyFixture, FrozenRotationKeepsAPushedCapsuleUpright) {
  // A heavy ball thrown at the top of each capsule: the free one tips, the frozen one does not.
  physics_test::CapsuleBody freeBody = s.Capsule("Free", Vec3(0.0f, 1.0f, 4.0f), false);
  auto throwAt = [&](const physics_test::CapsuleBody& target, const std::string& name) {
    engine::Entity& ball = s.scene.CreateEntity(name);
    // 0.8 above the centre is close to the capsule's top, so the hit has the leverage to tip it.
    // At 12 units per second the gap of under 2 units closes well within the second simulated
    // below.
    ball.GetTransform().SetPosition(target.body->Position() + Vec3(-2.0f, 0.8f, 0.0f));
    auto& rb = ball.AddWith<engine::Rigidbody>([](engine::Rigidbody& r) {
      r.mass = 5.0f;
      // Without gravity the ball keeps its height and hits where it was aimed.
      r.useGravity = false;
    });
    ball.AddWith<engine::SphereCollider>([](engine::SphereCollider& c) { c.radius = 0.3f; });
    rb.SetLinearVelocity(Vec3(12.0f, 0.0f, 0.0f));
  };
  throwAt(s.a, "BallA");
  throwAt(freeBody, "BallFree");
  s.app.RunFor(1.0);
  const Vec3 frozenUp = s.a.object->GetTransform().UpAxis();
  const Vec3 freeUp = freeBody.object->GetTransform().UpAxis();
  // The y part of the up axis is the cosine of the tilt: 0.9999 allows less than one degree, while
  // the free capsule below 0.95 leans by more than 18.
  EXPECT_GT(frozenUp.y, 0.9999f);
  EXPECT_LT(freeUp.y, 0.95f);
  EXPECT_GT(s.a.body->Position().x, 0.5f);  // it was pushed all the same
  s.a.body->SetAngularVelocity(Vec3(3.0f, 2.0f, 3.0f));
  // Freezing holds x and z, the axes that would tip the capsule, and leaves turning about y free,
  // so just the 2 survives.
  ExpectNear(s.a.body->AngularVelocity(), Vec3(0.0f, 2.0f, 0.0f), 1e-6f);
}

TEST_F(PhysicsBodyFixture, IgnoredPairAndLayerMatrixLetBodiesPassThroughEachOther) {
  enum class Rule { None, IgnorePair, LayerMatrix };
  // The run without a rule is the control: it shows that the bodies do block each other, so that
  // passing in the other two is due to the filter.
  for (Rule rule : {Rule::None, Rule::IgnorePair, Rule::LayerMatrix}) {
    SCOPED_TRACE(static_cast<int>(rule));
    physics_test::TestScene t;
    if (rule == Rule::IgnorePair) t.physics.IgnoreCollision(*t.a.collider, *t.b.collider);
    if (rule == Rule::LayerMatrix) {
      t.a.object->SetLayer(3);
      t.b.object->SetLayer(4);
      // Switches off just the pair 3 and 4. Contacts of either layer with the floor stay on, as
      // the height checks at the end confirm.
      t.physics.SetLayerCollision(3, 4, false);
    }
    t.b.object->Add<physics_test::EachStep>([&] {
      const Vec3 v = t.b.body->LinearVelocity();
      t.b.body->SetLinearVelocity(Vec3(6.0f, v.y, 0.0f));
    });
    t.app.RunFor(1.2);
    // At 6 units per second, 1.2 s covers about 7.2 units, enough to get well past A when nothing
    // blocks the way.
    const bool passed = t.b.body->Position().x > t.a.body->Position().x + 1.0f;
    EXPECT_EQ(passed, rule != Rule::None);
    // Both still stand on the floor: only the pair was filtered.
    EXPECT_NEAR(t.a.body->Position().y, 1.0f, 0.05f);
    EXPECT_NEAR(t.b.body->Position().y, 1.0f, 0.05f);
  }
}

TEST_F(PhysicsBodyFixture, IgnoringCanBeUndone) {
  s.physics.IgnoreCollision(*s.a.collider, *s.b.collider);
  // The pair has no order: it is set as (a, b), asked for as (b, a) and undone as (b, a).
  EXPECT_TRUE(s.physics.IsCollisionIgnored(*s.b.collider, *s.a.collider));
  s.physics.IgnoreCollision(*s.b.collider, *s.a.collider, false);
  EXPECT_FALSE(s.physics.IsCollisionIgnored(*s.a.collider, *s.b.collider));
  s.b.object->Add<physics_test::EachStep>([&] {
    const Vec3 v = s.b.body->LinearVelocity();
    s.b.body->SetLinearVelocity(Vec3(6.0f, v.y, 0.0f));
  });
  s.app.RunFor(1.2);
  // With contacts back, B stays behind A even while it pushes.
  EXPECT_LT(s.b.body->Position().x, s.a.body->Position().x);
}

TEST_F(PhysicsBodyFixture, StaticColliderMovedByItsTransformIsPickedUp) {
  // A ledge under B; moving it away by code lets B fall to the floor.
  engine::BoxCollider& ledge = s.Box("Ledge", Vec3(-4.0f, 2.5f, 0.0f), Vec3(2.0f, 1.0f, 2.0f));
  s.b.body->SetPosition(Vec3(-4.0f, 4.0f, 0.0f));
  s.app.RunFor(1.0);
  EXPECT_NEAR(s.b.body->Position().y, 4.0f, 0.03f);
  // B has come to rest by now, so taking the ledge away must also set a resting body moving again.
  ledge.GetTransform().SetPosition(Vec3(-4.0f, 2.5f, 8.0f));
  s.app.RunFor(1.5);
  EXPECT_NEAR(s.b.body->Position().y, 1.0f, 0.03f);
}

// Static colliders that stood still for long (the arena's regions before they sink) still
// carry bodies where they are moved to, through their parent or by a change of size.
TEST_F(PhysicsBodyFixture, LongStillStaticCollidersMovedLaterAreFollowed) {
  engine::Entity& region = s.scene.CreateEntity("Region");
  region.GetTransform().SetPosition(Vec3(-4.0f, 2.5f, 0.0f));
  // The collider sits on a child, so moving the region changes its world pose without its own
  // transform being set.
  engine::Entity& part = s.scene.CreateEntity("Part", &region.GetTransform());
  auto& ledge = part.AddWith<engine::BoxCollider>([](engine::BoxCollider& c) { c.size = Vec3(2.0f, 1.0f, 2.0f); });
  s.b.body->SetPosition(Vec3(-4.0f, 4.0f, 0.0f));
  s.app.RunFor(2.0);
  EXPECT_NEAR(s.b.body->Position().y, 4.0f, 0.03f);
  // The ledge's top goes from 3 to 2, and B has to follow from 4 down to 3.
  region.GetTransform().SetPosition(Vec3(-4.0f, 1.5f, 0.0f));  // sinks by one
  s.app.RunFor(1.5);
  EXPECT_NEAR(s.b.body->Position().y, 3.0f, 0.03f);
  // The height goes from 1 to 2 around the centre at 1.5, so the top rises to 2.5 and lifts B to
  // 3.5.
  ledge.size = Vec3(2.0f, 2.0f, 2.0f);  // grows half a unit up
  s.app.RunFor(1.0);
  EXPECT_NEAR(s.b.body->Position().y, 3.5f, 0.05f);
  region.GetTransform().SetPosition(Vec3(-4.0f, 1.5f, 8.0f));
  s.app.RunFor(1.5);
  EXPECT_NEAR(s.b.body->Position().y, 1.0f, 0.03f);
}

TEST_F(PhysicsBodyFixture, DisabledRigidbodyLeavesItsColliderStatic) {
  s.a.body->SetPosition(Vec3(0.0f, 3.0f, 0.0f));
  s.a.body->SetEnabled(false);
  // The body hangs at y = 3: without its rigidbody the collider stays in the physics world as a
  // static one and does not fall.
  s.app.RunFor(0.5);
  EXPECT_NEAR(s.a.body->Position().y, 3.0f, 1e-6f);
  EXPECT_EQ(s.a.collider->AttachedRigidbody(), nullptr);
  EXPECT_TRUE(s.a.collider->InPhysicsWorld());
  s.a.body->SetEnabled(true);
  // Checked without a step in between: enabling attaches the collider within the call. The fall of
  // 2 units that follows takes about 0.64 s of the 1.5 s given.
  EXPECT_EQ(s.a.collider->AttachedRigidbody(), s.a.body);
  s.app.RunFor(1.5);
  EXPECT_NEAR(s.a.body->Position().y, 1.0f, 0.03f);
}

TEST_F(PhysicsBodyFixture, NonFiniteInputIsRefused) {
  const float nan = std::nanf("");
  // One bad component refuses the whole value and the old one stays. Let in, a NaN would spread
  // through later steps to the position and to whatever the body touches.
  s.a.body->SetLinearVelocity(Vec3(nan, 0.0f, 0.0f));
  s.a.body->AddImpulse(Vec3(0.0f, INFINITY, 0.0f));
  s.a.body->MoveTo(Vec3(nan));
  s.a.body->TurnTo(Quat(nan, 0.0f, 0.0f, 0.0f));
  s.physics.SetGravity(Vec3(nan));
  s.app.RunFor(0.5);
  ExpectNear(s.a.body->Position(), Vec3(0.0f, 1.0f, 0.0f), 0.02f);
  ExpectNear(s.physics.Gravity(), Vec3(0.0f, -9.81f, 0.0f), 1e-6f);
}

TEST_F(PhysicsBodyFixture, SameInputsGiveTheSamePoses) {
  // Builds a new scene for each run, so nothing carries over, and the poses are then compared
  // exactly, without a tolerance.
  auto run = [] {
    physics_test::TestScene t;
    t.b.body->SetPosition(Vec3(-4.0f, 3.0f, 0.3f));
    t.b.body->SetLinearVelocity(Vec3(7.0f, 2.0f, 0.0f));
    t.app.RunFor(2.0);
    return std::pair(t.a.body->Position(), t.b.body->Position());
  };
  const auto first = run();
  const auto second = run();
  EXPECT_EQ(first.first, second.first);
  EXPECT_EQ(first.second, second.second);
  // Without a collision the comparison would cover free flight alone, so this makes sure contact
  // solving was part of it.
  EXPECT_GT(first.first.x, 0.01f);  // they did meet
}

TEST_F(PhysicsBodyFixture, DampingScalesVelocityPerStep) {
  s.b.body->useGravity = false;
  s.b.body->linearDamping = 1.0f;
  s.b.body->SetPosition(Vec3(-4.0f, 6.0f, 0.0f));
  s.b.body->SetLinearVelocity(Vec3(0.0f, 0.0f, 10.0f));
  s.app.RunFor(1.0);  // 50 steps, each × 1 / (1 + 0.02)
  // 1.02 to the power 50 is about 2.69, leaving about 3.72. Smooth decay over the same second
  // would leave 10 / e, about 3.68, which the tolerance of 0.01 tells apart.
  EXPECT_NEAR(s.b.body->LinearVelocity().z, 10.0f / std::pow(1.02f, 50.0f), 0.01f);
}

TEST_F(PhysicsBodyFixture, GravityIsSettableAndFollowedPerBody) {
  s.physics.SetGravity(Vec3(0.0f, 0.0f, 0.0f));
  s.b.body->SetPosition(Vec3(-4.0f, 5.0f, 0.0f));
  s.app.RunFor(0.5);
  EXPECT_NEAR(s.b.body->Position().y, 5.0f, 1e-5f);
  // Set through the static Physics this time, which must reach the same world as s.physics.
  engine::Physics::SetGravity(Vec3(0.0f, -20.0f, 0.0f));
  s.a.body->useGravity = false;
  s.a.body->SetPosition(Vec3(0.0f, 5.0f, 0.0f));
  s.app.Frame(0.02);
  // One step under the new gravity: -20 * 0.02 = -0.4. The other body has useGravity off and keeps
  // zero velocity in the same step.
  EXPECT_NEAR(s.b.body->LinearVelocity().y, -0.4f, 1e-4f);
  EXPECT_NEAR(s.a.body->LinearVelocity().y, 0.0f, 1e-6f);
}

}  // namespace
