// Rays, sphere and capsule casts and overlap queries on the shared scene.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "PhysicsTestScene.h"
#include "engine/physics/Physics.h"

namespace {

using engine::Collider;
using engine::QueryTriggerInteraction;
using engine::RayHit;
using engine::Vec3;
using physics_test::ExpectNear;

constexpr Vec3 Down{0.0f, -1.0f, 0.0f};
constexpr Vec3 PlusX{1.0f, 0.0f, 0.0f};

struct PhysicsQueryFixture : ::testing::Test {
  physics_test::TestScene s;
};

TEST_F(PhysicsQueryFixture, GroundProbeFromInsideACapsuleHitsTheFloorBelowIt) {
  // The probe starts at the capsule's centre: the capsule itself is not hit.
  const engine::Bounds bounds = s.a.collider->Bounds();
  RayHit hit;
  ASSERT_TRUE(s.physics.Raycast(bounds.center, Down, bounds.extents.y + 0.15f, hit, engine::AllLayers,
                                QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider, s.floor);
  EXPECT_NEAR(hit.distance, 1.0f, 1e-5f);
  ExpectNear(hit.point, Vec3(0.0f, 0.0f, 0.0f), 1e-5f);
  ExpectNear(hit.normal, Vec3(0.0f, 1.0f, 0.0f), 1e-5f);
  // Lifted 0.2 the probe no longer reaches.
  s.a.body->SetPosition(Vec3(0.0f, 1.2f, 0.0f));
  EXPECT_FALSE(s.physics.Raycast(s.a.collider->Bounds().center, Down, 1.15f, hit));
}

TEST_F(PhysicsQueryFixture, RayJustAboveTheFloorIsExact) {
  RayHit hit;
  ASSERT_TRUE(s.physics.Raycast(Vec3(1.0f, 0.1f, 0.0f), PlusX, 10.0f, hit));
  EXPECT_EQ(hit.collider, s.pillar);
  EXPECT_NEAR(hit.distance, 3.5f, 1e-5f);
  ExpectNear(hit.normal, Vec3(-1.0f, 0.0f, 0.0f), 1e-5f);
  // Grazing the floor's top face from above never hits it.
  EXPECT_FALSE(s.physics.Raycast(Vec3(-9.0f, 0.001f, 3.0f), PlusX, 18.0f, hit));
  // Too short to reach.
  EXPECT_FALSE(s.physics.Raycast(Vec3(1.0f, 0.1f, 0.0f), PlusX, 3.49f, hit));
}

TEST_F(PhysicsQueryFixture, RaysSeeTriggersOnlyWhenAsked) {
  engine::BoxCollider& zone = s.Box("Zone", Vec3(2.0f, 1.0f, 0.0f), Vec3(1.0f, 2.0f, 1.0f), true);
  struct Case {
    QueryTriggerInteraction rule;
    bool globalHits;
    Collider* expected;
  };
  for (const Case& c : {Case{QueryTriggerInteraction::Collide, false, &zone},
                        Case{QueryTriggerInteraction::Ignore, true, s.pillar},
                        Case{QueryTriggerInteraction::UseGlobal, true, &zone},
                        Case{QueryTriggerInteraction::UseGlobal, false, s.pillar}}) {
    s.physics.SetQueriesHitTriggers(c.globalHits);
    RayHit hit;
    ASSERT_TRUE(s.physics.Raycast(Vec3(0.8f, 1.0f, 0.0f), PlusX, 10.0f, hit, engine::AllLayers, c.rule));
    EXPECT_EQ(hit.collider, c.expected);
  }
}

TEST_F(PhysicsQueryFixture, LayerMaskExcludesLayers) {
  s.pillar->Owner().SetLayer(8);
  RayHit hit;
  EXPECT_FALSE(s.physics.Raycast(Vec3(1.0f, 1.0f, 0.0f), PlusX, 10.0f, hit, ~engine::LayerBit(8)));
  ASSERT_TRUE(s.physics.Raycast(Vec3(1.0f, 1.0f, 0.0f), PlusX, 10.0f, hit, engine::LayerBit(8)));
  EXPECT_EQ(hit.collider, s.pillar);
  // Downward: the floor is on layer 0.
  EXPECT_FALSE(s.physics.Raycast(Vec3(2.0f, 1.0f, 0.0f), Down, 5.0f, hit, engine::LayerBit(8)));
}

TEST_F(PhysicsQueryFixture, RayHitsSortsByDistanceCapsAndCounts) {
  // From behind B, through B, A and the pillar, at capsule height.
  const Vec3 origin(-8.0f, 1.0f, 0.0f);
  std::array<RayHit, 2> buffer;
  int found = 0;
  const int stored = engine::Physics::RayHits(origin, PlusX, 20.0f, buffer, engine::AllLayers,
                                                 QueryTriggerInteraction::UseGlobal, &found);
  EXPECT_EQ(stored, 2);
  EXPECT_EQ(found, 3);
  EXPECT_EQ(buffer[0].collider, s.b.collider);
  EXPECT_NEAR(buffer[0].distance, 3.5f, 1e-4f);
  EXPECT_EQ(buffer[1].collider, s.a.collider);
  EXPECT_NEAR(buffer[1].distance, 7.5f, 1e-4f);
  const std::vector<RayHit> all = s.physics.RayHits(origin, PlusX, 20.0f);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].collider, s.pillar);
  EXPECT_NEAR(all[2].distance, 12.5f, 1e-4f);
}

TEST_F(PhysicsQueryFixture, BadQueriesFindNothing) {
  RayHit hit;
  const float nan = std::nanf("");
  EXPECT_FALSE(s.physics.Raycast(Vec3(1.0f, 1.0f, 0.0f), Vec3(0.0f), 10.0f, hit));
  EXPECT_FALSE(s.physics.Raycast(Vec3(1.0f, 1.0f, 0.0f), Vec3(nan, 1.0f, 0.0f), 10.0f, hit));
  EXPECT_FALSE(s.physics.Raycast(Vec3(nan), PlusX, 10.0f, hit));
  EXPECT_FALSE(s.physics.Raycast(Vec3(1.0f, 1.0f, 0.0f), PlusX, -1.0f, hit));
  EXPECT_FALSE(s.physics.SphereSweep(Vec3(1.0f, 1.0f, 0.0f), nan, PlusX, 10.0f, hit));
  EXPECT_TRUE(s.physics.SphereOverlaps(Vec3(0.0f, 1.0f, 0.0f), -1.0f).empty());
  // An infinite length is cut, not refused.
  EXPECT_TRUE(s.physics.Raycast(Vec3(1.0f, 1.0f, 0.0f), PlusX, INFINITY, hit));
}

TEST_F(PhysicsQueryFixture, SphereAndCapsuleCastsHitThePillarWhereTheyTouchIt) {
  RayHit hit;
  ASSERT_TRUE(s.physics.SphereSweep(Vec3(2.0f, 1.0f, 0.0f), 0.25f, PlusX, 10.0f, hit));
  EXPECT_EQ(hit.collider, s.pillar);
  EXPECT_NEAR(hit.distance, 2.25f, 0.005f);
  EXPECT_NEAR(hit.point.x, 4.5f, 0.005f);
  ExpectNear(hit.normal, Vec3(-1.0f, 0.0f, 0.0f), 0.01f);

  // An upright capsule 0.1 above the floor: sweeps over the floor and stops at the pillar.
  ASSERT_TRUE(s.physics.CapsuleSweep(Vec3(2.0f, 0.6f, 0.0f), Vec3(2.0f, 1.4f, 0.0f), 0.5f, PlusX, 10.0f, hit));
  EXPECT_EQ(hit.collider, s.pillar);
  EXPECT_NEAR(hit.distance, 2.0f, 0.005f);

  // Away from the pillar nothing is met.
  EXPECT_FALSE(s.physics.SphereSweep(Vec3(2.0f, 1.0f, 0.0f), 0.25f, Vec3(0.0f, 0.0f, 1.0f), 8.0f, hit));
}

TEST_F(PhysicsQueryFixture, CastsReportWhatTouchesTheStartAtDistanceZero) {
  const Vec3 start(4.3f, 1.0f, 0.0f);  // a 0.25 sphere here reaches into the pillar
  std::array<RayHit, 4> hits;
  const int n = s.physics.SphereSweepHits(start, 0.25f, Vec3(-1.0f, 0.0f, 0.0f), 1.0f, hits);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(hits[0].collider, s.pillar);
  EXPECT_EQ(hits[0].distance, 0.0f);
  ExpectNear(hits[0].point, Vec3(4.5f, 1.0f, 0.0f), 1e-5f);
  ExpectNear(hits[0].normal, Vec3(1.0f, 0.0f, 0.0f), 1e-6f);

  // A capsule standing on the floor, cast toward the pillar: the floor at 0, then the pillar.
  const std::vector<RayHit> all =
      s.physics.CapsuleSweepHits(Vec3(2.0f, 0.5f, 0.0f), Vec3(2.0f, 1.5f, 0.0f), 0.5f, PlusX, 10.0f);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider, s.floor);
  EXPECT_EQ(all[0].distance, 0.0f);
  EXPECT_EQ(all[1].collider, s.pillar);
  EXPECT_NEAR(all[1].distance, 2.0f, 0.005f);

  // The participant's own capsule counts too when the cast starts inside it.
  const std::vector<RayHit> own =
      s.physics.CapsuleSweepHits(Vec3(0.0f, 0.55f, 0.0f), Vec3(0.0f, 1.45f, 0.0f), 0.4f, PlusX, 1.0f);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].collider, s.a.collider);
  EXPECT_EQ(own[0].distance, 0.0f);
}

TEST_F(PhysicsQueryFixture, OverlapsFindTouchingCollidersInEntryOrderUpToTheCap) {
  // A sphere around A's feet touches the floor and A.
  std::array<Collider*, 1> one{};
  int found = 0;
  EXPECT_EQ(s.physics.SphereOverlaps(Vec3(0.0f, 0.2f, 0.0f), 0.4f, one, engine::AllLayers,
                                    QueryTriggerInteraction::UseGlobal, &found),
            1);
  EXPECT_EQ(found, 2);
  EXPECT_EQ(one[0], s.floor);
  EXPECT_EQ(s.physics.SphereOverlaps(Vec3(0.0f, 0.2f, 0.0f), 0.4f),
            (std::vector<Collider*>{s.floor, s.a.collider}));

  // A box between A and the pillar reaching neither, then grown to reach the pillar.
  const engine::Quat none = engine::IdentityRotation();
  EXPECT_TRUE(s.physics.BoxOverlaps(Vec3(2.5f, 1.0f, 0.0f), Vec3(0.5f, 0.5f, 0.5f), none).empty());
  EXPECT_EQ(s.physics.BoxOverlaps(Vec3(2.5f, 1.0f, 0.0f), Vec3(2.01f, 0.5f, 0.5f), none),
            (std::vector<Collider*>{s.pillar, s.a.collider}));
  // Turned 45 degrees, a box whose corner reaches the pillar face.
  EXPECT_EQ(s.physics.BoxOverlaps(Vec3(3.2f, 1.0f, 0.0f), Vec3(1.0f, 0.5f, 1.0f), engine::YawRotation(45.0f)),
            (std::vector<Collider*>{s.pillar}));

  // A capsule lying between the two bodies touches both but not the floor.
  std::array<Collider*, 4> buffer{};
  EXPECT_EQ(s.physics.CapsuleOverlaps(Vec3(-3.6f, 1.0f, 0.0f), Vec3(-0.4f, 1.0f, 0.0f), 0.2f, buffer), 2);
  EXPECT_EQ(buffer[0], s.a.collider);
  EXPECT_EQ(buffer[1], s.b.collider);
}

TEST_F(PhysicsQueryFixture, DisabledInactiveAndDestroyedCollidersAreNeverHit) {
  auto pillarHit = [&] {
    RayHit hit;
    return s.physics.Raycast(Vec3(1.0f, 1.0f, 0.0f), PlusX, 10.0f, hit) && hit.collider == s.pillar;
  };
  ASSERT_TRUE(pillarHit());
  s.pillar->SetEnabled(false);
  EXPECT_FALSE(pillarHit());
  EXPECT_FALSE(s.pillar->InPhysicsWorld());
  s.pillar->SetEnabled(true);
  EXPECT_TRUE(pillarHit());
  s.pillar->Owner().SetActive(false);
  EXPECT_FALSE(pillarHit());
  s.pillar->Owner().SetActive(true);
  EXPECT_TRUE(pillarHit());
  s.scene.Destroy(s.pillar->Owner());  // destruction is deferred; the pillar is gone at once for queries
  EXPECT_FALSE(pillarHit());
  s.app.Frame(0.02);
  EXPECT_EQ(s.physics.ColliderCount(), 3);
}

TEST_F(PhysicsQueryFixture, QueriesSeeCollidersMovedByCodeAtOnce) {
  s.pillar->GetTransform().SetPosition(Vec3(3.0f, 1.0f, 0.0f));
  RayHit hit;
  ASSERT_TRUE(s.physics.Raycast(Vec3(1.0f, 1.0f, 0.0f), PlusX, 10.0f, hit));
  EXPECT_NEAR(hit.distance, 1.5f, 1e-5f);
  s.pillar->size = Vec3(3.0f, 2.0f, 1.0f);  // edits of the shape count too
  ASSERT_TRUE(s.physics.Raycast(Vec3(1.0f, 1.0f, 0.0f), PlusX, 10.0f, hit));
  EXPECT_NEAR(hit.distance, 0.5f, 1e-5f);
  // A body moved by its transform is found where it now is.
  s.b.object->GetTransform().SetPosition(Vec3(2.0f, 1.0f, 5.0f));
  ASSERT_TRUE(s.physics.Raycast(Vec3(2.0f, 1.0f, 8.0f), Vec3(0.0f, 0.0f, -1.0f), 10.0f, hit));
  EXPECT_EQ(hit.collider, s.b.collider);
  EXPECT_NEAR(hit.distance, 2.5f, 1e-5f);
}

// Queries between steps: edits of the fields queries see count without any transform moving,
// the bodies are found where the last step left them, and so is a body carried by another.
TEST_F(PhysicsQueryFixture, QueriesBetweenStepsSeeFieldEditsAndTheLastStep) {
  RayHit hit;
  ASSERT_TRUE(s.physics.Raycast(Vec3(1.0f, 1.0f, 0.0f), PlusX, 10.0f, hit));
  EXPECT_EQ(hit.collider, s.pillar);
  s.pillar->center = Vec3(0.0f, 0.0f, 2.0f);
  EXPECT_FALSE(s.physics.Raycast(Vec3(1.0f, 1.0f, 0.0f), PlusX, 10.0f, hit));
  s.pillar->center = Vec3(0.0f);
  s.pillar->isTrigger = true;
  EXPECT_FALSE(s.physics.Raycast(Vec3(1.0f, 1.0f, 0.0f), PlusX, 10.0f, hit, engine::AllLayers,
                                 QueryTriggerInteraction::Ignore));
  s.pillar->isTrigger = false;
  ASSERT_TRUE(s.physics.Raycast(Vec3(1.0f, 1.0f, 0.0f), PlusX, 10.0f, hit));
  EXPECT_EQ(hit.collider, s.pillar);

  engine::Entity& rider = s.scene.CreateEntity("Rider", &s.b.object->GetTransform());
  rider.GetTransform().SetLocalPosition(Vec3(0.0f, 0.0f, 3.0f));
  rider.AddWith<engine::Rigidbody>([](engine::Rigidbody& rb) { rb.isKinematic = true; });
  auto& riderBall = rider.AddWith<engine::SphereCollider>([](engine::SphereCollider& c) { c.radius = 0.5f; });
  for (int i = 0; i < 25; ++i) {
    s.b.body->SetLinearVelocity(Vec3(0.0f, 0.0f, 2.0f));
    s.app.Frame(0.02);
    const float z = s.b.object->GetTransform().Position().z;
    ASSERT_TRUE(s.physics.Raycast(Vec3(-4.0f, 1.0f, z - 3.0f), Vec3(0.0f, 0.0f, 1.0f), 10.0f, hit));
    EXPECT_EQ(hit.collider, s.b.collider);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    ASSERT_TRUE(s.physics.Raycast(Vec3(-4.0f, 5.0f, z + 3.0f), Down, 10.0f, hit));
    EXPECT_EQ(hit.collider, &riderBall);
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
  }
  EXPECT_GT(s.b.object->GetTransform().Position().z, 0.5f);
}

}  // namespace
