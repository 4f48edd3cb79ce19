// Capsules against boxes: the closest point of a segment to a box, and bodies resting on, against
// and pushed out of boxes by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "PhysicsTestScene.h"
#include "engine/physics/detail/CapsuleBoxContact.h"

namespace {

using engine::Quat;
using engine::Vec3;
using physics_test::ExpectNear;

TEST(CapsuleBoxContact, ClosestPointOfASegmentToABox) {
  const btVector3 half(1, 1, 1);
  struct Case {
    btVector3 a, b;
    float squaredDistance;
    float t;  // negative: any point of the closest stretch
  };
  const Case cases[] = {
      {{0, 2, 0}, {0, 4, 0}, 1.0f, 0.0f},      // above the top face, the lower end nearest
      {{0, 4, 0}, {0, 2, 0}, 1.0f, 1.0f},      // the same, ends swapped
      {{-3, 2, 0}, {3, 2, 0}, 1.0f, -1.0f},    // parallel to the top face
      {{2, 2, -1}, {2, 2, 1}, 2.0f, -1.0f},    // parallel to an edge
      {{3, 3, 3}, {5, 5, 5}, 12.0f, 0.0f},     // off a corner
      {{-2, 0, 0}, {2, 0, 0}, 0.0f, -1.0f},    // through the box
      {{2, 2, 0}, {2, 2, 0}, 2.0f, -1.0f},     // a point
  };
  for (const Case& c : cases) {
    btScalar squared = -1;
    const btScalar t = engine::detail::ClosestSegmentParameterToBox(c.a, c.b, half, squared);
    SCOPED_TRACE(testing::Message() << c.a.x() << "," << c.a.y() << "," << c.a.z());
    EXPECT_NEAR(squared, c.squaredDistance, 1e-5f);
    if (c.t >= 0.0f) {
      EXPECT_NEAR(t, c.t, 1e-5f);
    }
    EXPECT_GE(t, 0.0f);
    EXPECT_LE(t, 1.0f);
  }
}

// Against a dense sampling of the segment, for segments in every direction and at every
// distance: the closest point found is never farther than any sample, nor much nearer.
TEST(CapsuleBoxContact, ClosestPointAgreesWithASampledSegment) {
  const btVector3 half(1.5, 0.5, 4.0);
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<btScalar>(state >> 8) / static_cast<btScalar>(1u << 24) * 12 - 6;
  };
  const auto squaredAt = [&half](const btVector3& p) {
    btScalar sum = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const btScalar outside = std::max(std::fabs(p[axis]) - half[axis], btScalar(0));
      sum += outside * outside;
    }
    return sum;
  };
  for (int i = 0; i < 500; ++i) {
    const btVector3 a(next(), next(), next());
    const btVector3 b(next(), next(), next());
    btScalar squared = -1;
    const btScalar t = engine::detail::ClosestSegmentParameterToBox(a, b, half, squared);
    ASSERT_GE(t, 0.0f);
    ASSERT_LE(t, 1.0f);
    EXPECT_NEAR(squared, squaredAt(a + (b - a) * t), 1e-4f);
    btScalar sampled = squaredAt(a);
    for (int k = 1; k <= 2000; ++k) sampled = std::min(sampled, squaredAt(a + (b - a) * (btScalar(k) / 2000)));
    EXPECT_LE(squared, sampled + 1e-4f) << i;
    EXPECT_GE(squared, sampled - 0.05f) << i;
  }
}

struct CapsuleBoxFixture : ::testing::Test {
  physics_test::TestScene s;
};

// A free capsule dropped on its side comes to lie on the floor, its axis level.
TEST_F(CapsuleBoxFixture, ACapsuleOnItsSideLiesOnTheFloor) {
  s.a.body->freezeRotationX = false;
  s.a.body->freezeRotationZ = false;
  s.a.body->SetPosition(Vec3(0.0f, 3.0f, 0.0f));
  s.a.body->SetRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0.0f, 0.0f, 1.0f)));
  s.app.RunFor(3.0);
  EXPECT_NEAR(s.a.body->Position().y, 0.5f, 0.03f);
  const Vec3 axis = s.a.body->Rotation() * Vec3(0.0f, 1.0f, 0.0f);
  EXPECT_LT(std::fabs(axis.y), 0.05f);
}

// Walking into the pillar stops at its face; a capsule put into a box is pushed out of it.
TEST_F(CapsuleBoxFixture, BoxesStopCapsulesAndPushThemOut) {
  s.a.object->Add<physics_test::EachStep>([&] { s.a.body->SetLinearVelocity(Vec3(3.0f, 0.0f, 0.0f)); });
  s.app.RunFor(3.0);
  EXPECT_NEAR(s.a.body->Position().x, 4.0f, 0.05f) << "the pillar's face is at x 4.5";

  // Sunk into the floor by its round end only, and with its segment reaching in.
  for (const float y : {0.6f, 0.2f}) {
    s.b.body->SetPosition(Vec3(-4.0f, y, 0.0f));
    s.b.body->SetLinearVelocity(Vec3(0.0f));
    s.app.RunFor(1.0);
    EXPECT_NEAR(s.b.body->Position().y, 1.0f, 0.05f) << y;
  }
}

}  // namespace
