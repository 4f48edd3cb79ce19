// The floor intersection and ground direction under the mouse aim.
#include <gtest/gtest.h>

#include <limits>

#include "game/input/GroundAim.h"

namespace {

using engine::Ray;
using engine::Vec3;
using game::GroundAim;

// Every row runs through the same loop, so a new case needs only a ray, a plane height and the
// expected outcome. The point is ignored when hits is false, which is why those rows leave it
// empty.
TEST(GroundAim, MeetsTheFloorOnlyInFrontOfTheRay) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Ray ray;
    float height;
    bool hits;
    Vec3 point;
  };
  // The slanted third row shows the arithmetic: the direction is (0.707, -0.707, 0), so falling 10
  // units takes a distance of 14.14 and moves x by 10, giving (10, 0, 0).
  const Case cases[] = {
      {{{1, 10, 2}, {0, -1, 0}}, 0.0f, true, {1, 0, 2}},
      {{{1, 10, 2}, {0, -1, 0}}, 0.5f, true, {1, 0.5f, 2}},
      {{{0, 10, 0}, glm::normalize(Vec3(1, -1, 0))}, 0.0f, true, {10, 0, 0}},
      {{{0, 10, 0}, {1, 0, 0}}, 0.0f, false, {}},               // parallel
      {{{0, 10, 0}, {1, 1e-7f, 0}}, 0.0f, false, {}},           // as good as parallel
      {{{0, 10, 0}, glm::normalize(Vec3(0, 1, 1))}, 0.0f, false, {}},  // floor behind
      {{{0, 0, 0}, {0, -1, 0}}, 0.0f, false, {}},               // distance 0 is not in front
      {{{0, -3, 0}, {0, 1, 0}}, 0.0f, true, {0, 0, 0}},         // from below
      {{{nan, 10, 0}, {0, -1, 0}}, 0.0f, false, {}},
      {{{0, 10, 0}, {0, -1, inf}}, 0.0f, false, {}},
      {{{0, 10, 0}, {0, -1, 0}}, nan, false, {}},
  };
  for (const Case& c : cases) {
    const auto point = GroundAim::IntersectPlane(c.ray, c.height);
    ASSERT_EQ(point.has_value(), c.hits) << c.ray.origin.x << "," << c.ray.origin.y << " dir " << c.ray.direction.y;
    if (!point) continue;
    EXPECT_NEAR(point->x, c.point.x, 1e-4f);
    EXPECT_NEAR(point->y, c.point.y, 1e-4f);
    EXPECT_NEAR(point->z, c.point.z, 1e-4f);
  }
}

TEST(GroundAim, DirectionIsFlatUnitAndRefusedWithinAHundredthOfTheWizard) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Vec3 origin, target;
    bool gives;
    Vec3 direction;
  };
  // Height takes no part in the result. From (0, 1.5, 0) to (3, 0, 4) the flat offset is (3, 4)
  // with length 5, hence (0.6, 0, 0.8); the second row drops 14 units and still gives a plain -z.
  const Case cases[] = {
      {{0, 1.5f, 0}, {3, 0, 4}, true, {0.6f, 0, 0.8f}},
      {{1, 9, 1}, {1, -5, -4}, true, {0, 0, -1}},
      {{0, 1.5f, 0}, {0.006f, 0, 0.0079f}, false, {}},  // 0.0099 away
      {{0, 1.5f, 0}, {0.011f, 0, 0}, true, {1, 0, 0}},
      {{0, 1.5f, 0}, {0, -30, 0}, false, {}},           // straight below
      {{0, 0, 0}, {nan, 0, 1}, false, {}},
  };
  for (const Case& c : cases) {
    const auto direction = GroundAim::DirectionTo(c.origin, c.target);
    ASSERT_EQ(direction.has_value(), c.gives) << c.target.x << "," << c.target.z;
    if (!direction) continue;
    EXPECT_NEAR(direction->x, c.direction.x, 1e-4f);
    // Compared exactly, unlike x and z: any height left in the direction, even a rounding error,
    // fails here.
    EXPECT_EQ(direction->y, 0.0f);
    EXPECT_NEAR(direction->z, c.direction.z, 1e-4f);
  }
}

}  // namespace
