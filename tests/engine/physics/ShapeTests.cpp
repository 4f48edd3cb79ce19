// Collider geometry: bounds, closest points and exact rays, with centre offsets, rotation and
// scale; the attached body.
#include <gtest/gtest.h>

#include "PhysicsTestScene.h"
#include "engine/physics/ColliderShape.h"

namespace {

using engine::ColliderShape;
using engine::Vec3;
using physics_test::ExpectNear;

// GoogleTest builds a new fixture for each test, so the pillar turned and scaled in one test is
// back in its starting pose for the next. No test here runs a frame, so every result must come
// from the current transforms and fields.
struct PhysicsShapeFixture : ::testing::Test {
  physics_test::TestScene s;
};

TEST_F(PhysicsShapeFixture, BoundsFollowCentreRotationAndScale) {
  const engine::Bounds floor = s.floor->Bounds();
  ExpectNear(floor.center, Vec3(0.0f, -0.5f, 0.0f), 1e-6f);
  ExpectNear(floor.Size(), Vec3(20.0f, 1.0f, 20.0f), 1e-6f);
  ExpectNear(floor.Max(), Vec3(10.0f, 0.0f, 10.0f), 1e-6f);

  // The capsule is 2 tall and centred at y 1, so its bounds run from the floor at 0 up to 2.
  const engine::Bounds capsule = s.a.collider->Bounds();
  ExpectNear(capsule.Min(), Vec3(-0.5f, 0.0f, -0.5f), 1e-6f);
  ExpectNear(capsule.Max(), Vec3(0.5f, 2.0f, 0.5f), 1e-6f);

  // A pillar turned 45 degrees about y and scaled 2× in y, with a raised centre.
  s.pillar->center = Vec3(0.0f, 0.25f, 0.0f);
  s.pillar->GetTransform().SetRotation(engine::YawRotation(45.0f));
  s.pillar->GetTransform().SetLocalScale(Vec3(1.0f, 2.0f, 1.0f));
  const engine::Bounds turned = s.pillar->Bounds();
  // The centre offset is scaled along with the shape: 0.25 × 2 = 0.5, added to the pillar's y of
  // 1, gives 1.5.
  ExpectNear(turned.center, Vec3(5.0f, 1.5f, 0.0f), 1e-5f);
  // The bounds stay aligned to the world axes, so the turned square footprint widens them: 0.5 ·
  // cos 45° + 0.5 · sin 45° = 0.70711 in x and z. The half height of 1 doubles to 2.
  ExpectNear(turned.extents, Vec3(0.70711f, 2.0f, 0.70711f), 1e-4f);

  // A sphere takes the largest scale, a capsule the larger of x and z for its radius.
  engine::Entity& ball = s.scene.CreateEntity("Ball");
  ball.GetTransform().SetLocalScale(Vec3(1.0f, 3.0f, 2.0f));
  auto& sphere = ball.Add<engine::SphereCollider>();
  ExpectNear(sphere.Bounds().extents, Vec3(1.5f), 1e-6f);
  auto& capsuleShape = ball.Add<engine::CapsuleCollider>();
  // The radius grows by the larger of 1 and 2, from 0.5 to 1, while the half height takes the y
  // scale of 3, from 1 to 3.
  ExpectNear(capsuleShape.Bounds().extents, Vec3(1.0f, 3.0f, 1.0f), 1e-6f);
}

TEST_F(PhysicsShapeFixture, ClosestPointIsOnTheSurfaceOrThePointItselfInside) {
  struct Case {
    engine::Collider* collider;
    Vec3 query;
    Vec3 expected;
  };
  // The box cases clamp each axis on its own, so (7, 5, 2) lands on the corner (5.5, 2, 0.5). The
  // last capsule point lies about 0.22 from the lower segment end at y 0.5, within the radius of
  // 0.5, and so comes back unchanged.
  for (const Case& c : {
           Case{s.pillar, Vec3(0.0f, 1.0f, 0.0f), Vec3(4.5f, 1.0f, 0.0f)},
           Case{s.pillar, Vec3(7.0f, 5.0f, 2.0f), Vec3(5.5f, 2.0f, 0.5f)},
           Case{s.pillar, Vec3(5.1f, 1.0f, 0.2f), Vec3(5.1f, 1.0f, 0.2f)},
           Case{s.a.collider, Vec3(3.0f, 1.0f, 0.0f), Vec3(0.5f, 1.0f, 0.0f)},
           Case{s.a.collider, Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f, 2.0f, 0.0f)},
           Case{s.a.collider, Vec3(0.1f, 0.3f, 0.0f), Vec3(0.1f, 0.3f, 0.0f)},
       }) {
    ExpectNear(c.collider->ClosestPoint(c.query), c.expected, 1e-5f);
  }
}

TEST_F(PhysicsShapeFixture, ExactRaysOnEveryShapeKind) {
  struct Case {
    ColliderShape shape;
    Vec3 origin;
    Vec3 direction;
    bool hits;
    float distance;
    Vec3 normal;
  };
  // The last argument holds half extents: turned, the 2 along z puts a face at x −2, which a ray
  // from x −5 meets after 3.
  const ColliderShape box = ColliderShape::Box(Vec3(0.0f), engine::YawRotation(90.0f), Vec3(1.0f, 0.5f, 2.0f));
  const ColliderShape ball = ColliderShape::Sphere(Vec3(0.0f, 1.0f, 0.0f), 0.5f);
  const ColliderShape lying = ColliderShape::Capsule(Vec3(-1.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), 0.5f);
  // The last ray passes 0.3 beyond the segment's end at x 1, so it meets the round cap at height
  // √(0.25 − 0.09) = 0.4, with normal (0.3, 0.4) / 0.5 = (0.6, 0.8).
  for (const Case& c : {
           // Turned 90 degrees: the box's long z side now lies along x.
           Case{box, Vec3(-5.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), true, 3.0f, Vec3(-1.0f, 0.0f, 0.0f)},
           Case{box, Vec3(0.0f, 3.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), true, 2.5f, Vec3(0.0f, 1.0f, 0.0f)},
           Case{box, Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), false, 0.0f, Vec3(0.0f)},  // inside
           Case{ball, Vec3(0.0f, 1.0f, -3.0f), Vec3(0.0f, 0.0f, 1.0f), true, 2.5f, Vec3(0.0f, 0.0f, -1.0f)},
           Case{ball, Vec3(0.6f, 1.0f, -3.0f), Vec3(0.0f, 0.0f, 1.0f), false, 0.0f, Vec3(0.0f)},
           Case{lying, Vec3(0.5f, 3.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), true, 2.5f, Vec3(0.0f, 1.0f, 0.0f)},
           Case{lying, Vec3(-4.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), true, 2.5f, Vec3(-1.0f, 0.0f, 0.0f)},
           Case{lying, Vec3(1.3f, 3.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), true, 3.0f - 0.4f, Vec3(0.6f, 0.8f, 0.0f)},
       }) {
    // Starts at a value no case expects, so a reported hit that leaves the distance unset fails
    // the check below.
    float distance = -1.0f;
    Vec3 normal(0.0f);
    EXPECT_EQ(c.shape.Raycast(c.origin, c.direction, 10.0f, distance, normal), c.hits);
    // For a miss only the return value is checked; the zeros in those rows are never compared.
    if (!c.hits) continue;
    EXPECT_NEAR(distance, c.distance, 1e-5f);
    ExpectNear(normal, c.normal, 1e-5f);
  }
}

TEST_F(PhysicsShapeFixture, AttachedRigidbodyIsOnTheObjectOrTheNearestParent) {
  // The hand has no body of its own, so its collider can only find A's through the parent.
  engine::Entity& hand = s.scene.CreateEntity("Hand", &s.a.object->GetTransform());
  auto& grip = hand.Add<engine::SphereCollider>();
  EXPECT_EQ(grip.AttachedRigidbody(), s.a.body);
  EXPECT_EQ(s.a.collider->AttachedRigidbody(), s.a.body);
  EXPECT_EQ(s.floor->AttachedRigidbody(), nullptr);
  // Once detached, the hand has no body above it, and the next lookup must show that without a
  // step in between.
  hand.GetTransform().SetParent(nullptr);
  EXPECT_EQ(grip.AttachedRigidbody(), nullptr);
}

}  // namespace
