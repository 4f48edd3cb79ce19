// A body that detects no collisions: no contacts (it neither pushes nor is held up), no trigger
// pairs, while queries still see its colliders; switching the flag takes effect at the next step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsTestScene.h"
#include "engine/physics/RayHit.h"

namespace {

using engine::Vec3;
using Lines = std::vector<std::string>;

struct DetectCollisionsFixture : ::testing::Test {
  Lines lines;
  physics_test::TestScene s;

  // A kinematic A sweeps along +x through B's spot (B placed 1.5 ahead of it) at 4 units a second.
  void SweepKinematicAThroughB() {
    s.a.body->isKinematic = true;
    s.b.body->SetPosition(Vec3(1.5f, 1.0f, 0.0f));
    s.a.object->Add<physics_test::EachStep>([this] {
      const Vec3 p = s.a.body->Position();
      s.a.body->MoveTo(p + Vec3(4.0f * 0.02f, 0.0f, 0.0f));
    });
    s.app.RunFor(0.75);
  }
};

TEST_F(DetectCollisionsFixture, AKinematicBodyThatDetectsCollisionsPushesWhatItMeets) {
  SweepKinematicAThroughB();
  EXPECT_GT(s.b.body->Position().x, 2.0f);
}

TEST_F(DetectCollisionsFixture, AKinematicBodyThatDetectsNoCollisionsPushesNothing) {
  s.a.body->detectCollisions = false;
  SweepKinematicAThroughB();
  EXPECT_GT(s.a.body->Position().x, 2.5f);  // it went through
  physics_test::ExpectNear(s.b.body->Position(), Vec3(1.5f, 1.0f, 0.0f), 0.02f);
}

TEST_F(DetectCollisionsFixture, ADynamicBodyThatDetectsNoCollisionsFallsThroughTheFloor) {
  s.app.RunFor(0.2);
  const float resting = s.a.body->Position().y;
  EXPECT_NEAR(resting, 1.0f, 0.05f);
  // Switched off while resting on the floor: the held contact goes at the next step.
  s.a.body->detectCollisions = false;
  s.app.RunFor(0.5);
  EXPECT_LT(s.a.body->Position().y, 0.0f);
  s.a.body->detectCollisions = true;
  s.a.body->SetPosition(Vec3(0.0f, 1.0f, 0.0f));
  s.a.body->SetLinearVelocity(Vec3(0.0f));
  s.app.RunFor(0.3);
  EXPECT_NEAR(s.a.body->Position().y, 1.0f, 0.05f);
}

TEST_F(DetectCollisionsFixture, NoTriggerPairsYetQueriesStillSeeTheBody) {
  engine::BoxCollider& zone = s.Box("Zone", Vec3(0.0f, 1.0f, 0.0f), Vec3(2.0f, 2.0f, 2.0f), true);
  zone.Owner().Add<physics_test::TriggerLog>(lines);
  s.a.body->isKinematic = true;
  s.a.body->detectCollisions = false;
  s.app.RunFor(0.3);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(s.physics.TriggerPairCount(), 0);
  engine::RayHit hit;
  ASSERT_TRUE(s.physics.Raycast(Vec3(0.0f, 1.0f, -5.0f), Vec3(0.0f, 0.0f, 1.0f), 10.0f, hit,
                                engine::AllLayers, engine::QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider, s.a.collider);
  // Back on: the zone reports it.
  s.a.body->detectCollisions = true;
  s.app.RunFor(0.1);
  EXPECT_EQ(lines, (Lines{"Zone>A"}));
}

}  // namespace
