// The small shared rules: ground directions in double precision, ricochet and splitter formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/spells/M25SpellRules.h"
#include "game/spells/M26SpellRules.h"
#include "game/spells/PlanarAim.h"

namespace {

using namespace game;
using engine::Vec3;

// Refusal depends on the whole vector as well as its ground part: an infinite height is refused
// although height is dropped from the result. A good vector such as 3,7,4 loses its 7 and is
// divided by 5.
TEST(CastPlanarAim, NormalisesOnTheGroundInDoublePrecision) {
  struct Row {
    Vec3 in;
    bool ok;
    Vec3 unit;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Row rows[] = {
      {{3, 7, 4}, true, {0.6f, 0, 0.8f}},
      {{1e30f, 0, 0}, true, {1, 0, 0}},  // a float length would be infinite
      {{-3e38f, 0, 3e38f}, true, {-std::sqrt(0.5f), 0, std::sqrt(0.5f)}},
      {{1e-20f, 0, 1e-20f}, false, {}},
      {{0.005f, 0, 0.005f}, false, {}},
      {{0, 1, 0}, false, {}},
      {{nan, 0, 1}, false, {}},
      {{1, std::numeric_limits<float>::infinity(), 0}, false, {}},
  };
  for (const Row& row : rows) {
    // Filled with 9 so that a write on a refused row would show.
    Vec3 unit{9.0f};
    EXPECT_EQ(TryNormalizePlanar(row.in, unit), row.ok) << row.in.x << "," << row.in.y << "," << row.in.z;
    if (!row.ok) {
      EXPECT_EQ(unit, Vec3(9.0f)) << "untouched on refusal";
      continue;
    }
    EXPECT_NEAR(unit.x, row.unit.x, 1e-6f);
    EXPECT_EQ(unit.y, 0.0f);
    EXPECT_NEAR(unit.z, row.unit.z, 1e-6f);
  }
  // This variant answers zero where the other refuses, and its cut-off is much lower: 0.001
  // normalises here, while 0.005 on both axes, a length of about 0.007, is refused above.
  EXPECT_EQ(NormalizePlanarOrZero({0, 5, 0}), Vec3(0.0f));
  EXPECT_EQ(NormalizePlanarOrZero({nan, 0, 0}), Vec3(0.0f));
  EXPECT_NEAR(NormalizePlanarOrZero({0.001f, 0, 0}).x, 1.0f, 1e-6f) << "the zero cut-off is the length 0.00001";
}

TEST(CastRicochetRules, BouncesAreCountedAgainstAMaximumOfFour) {
  struct Row {
    int count, maximum;
    bool ok;
  };
  // The count is of bounces already made, so 1 of 2 allows another and 2 of 2 does not. The fixed
  // cap overrides a larger maximum: 3 of 10 passes, 4 of 10 fails. Negative values are refused.
  const Row rows[] = {{0, 2, true}, {1, 2, true}, {2, 2, false}, {0, 0, false}, {4, 10, false},
                      {3, 10, true}, {-1, 2, false}, {0, -3, false}};
  for (const Row& row : rows) EXPECT_EQ(M25SpellRules::CanRicochetBounce(row.count, row.maximum), row.ok) << row.count << "/" << row.maximum;
}

TEST(CastRicochetRules, ReflectionStaysOnTheGround) {
  const Vec3 head = M25SpellRules::ReflectPlanar({1, 0, 0}, {-1, 0, 0});
  EXPECT_NEAR(head.x, -1.0f, 1e-6f);
  // Both inputs have to be normalised. The direction becomes 0.707,0,0.707 and the normal 0,0,-1,
  // their dot product is -0.707, and d - 2(d.n)n gives 0.707,0,-0.707. Using the normal at its
  // length of 2 would give a wrong angle.
  const Vec3 slanted = M25SpellRules::ReflectPlanar({1, 0, 1}, {0, 0, -2});
  EXPECT_NEAR(slanted.x, std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(slanted.z, -std::sqrt(0.5f), 1e-5f);
  // A normal tilted up still reflects on the ground only.
  const Vec3 tilted = M25SpellRules::ReflectPlanar({1, 0, 0}, {-1, 0.5f, 0});
  EXPECT_EQ(tilted.y, 0.0f);
  EXPECT_NEAR(engine::Magnitude(tilted), 1.0f, 1e-5f);
  EXPECT_EQ(M25SpellRules::ReflectPlanar({0, 1, 0}, {0, -1, 0}), Vec3(0.0f)) << "nothing left on the ground";
}

// The arguments act as the current time, the shield's end and the window's end. The window's end
// is inclusive (1.2 at 1.2 passes), the shield's end is exclusive, and a window end of 0 means
// there is none, even at time 0.
TEST(CastRicochetRules, PerfectReflectionWindow) {
  EXPECT_TRUE(M25SpellRules::IsPerfectReflectionActive(1.0, 2.0, 1.2));
  EXPECT_TRUE(M25SpellRules::IsPerfectReflectionActive(1.2, 2.0, 1.2));
  EXPECT_FALSE(M25SpellRules::IsPerfectReflectionActive(1.3, 2.0, 1.2));
  EXPECT_FALSE(M25SpellRules::IsPerfectReflectionActive(2.0, 2.0, 2.0)) << "the shield is down";
  EXPECT_FALSE(M25SpellRules::IsPerfectReflectionActive(0.0, 2.0, 0.0)) << "no window";
}

TEST(CastSplitterRules, ShardsFanEvenlyAcrossTheSpread) {
  const Vec3 forward{0, 0, 2};
  // The outer shards turn 30 degrees to either side, and sin 30 = 0.5 gives the x values below.
  // The forward vector of length 2 still yields unit directions.
  const Vec3 left = M26SpellRules::ShardDirection(forward, 0, 3, 30.0f);
  const Vec3 mid = M26SpellRules::ShardDirection(forward, 1, 3, 30.0f);
  const Vec3 right = M26SpellRules::ShardDirection(forward, 2, 3, 30.0f);
  EXPECT_NEAR(left.x, -0.5f, 1e-5f);
  EXPECT_NEAR(mid.x, 0.0f, 1e-5f);
  EXPECT_NEAR(mid.z, 1.0f, 1e-5f);
  EXPECT_NEAR(right.x, 0.5f, 1e-5f) << "positive angles turn from +z towards +x";
  // One shard flies straight ahead and not at an edge of the spread. With a single shard there are
  // no gaps to divide the angle over, so it needs its own case.
  const Vec3 single = M26SpellRules::ShardDirection(forward, 0, 1, 40.0f);
  EXPECT_NEAR(single.z, 1.0f, 1e-5f);
  // Valid indices run from 0 to count - 1; others give zero, as does a forward vector with no
  // ground part.
  for (int index : {-1, 3}) EXPECT_EQ(M26SpellRules::ShardDirection(forward, index, 3, 30.0f), Vec3(0.0f));
  EXPECT_EQ(M26SpellRules::ShardDirection({0, 1, 0}, 0, 3, 30.0f), Vec3(0.0f));
}

TEST(CastSplitterRules, MeteorScaleAndDirection) {
  EXPECT_FLOAT_EQ(M26SpellRules::MeteorKnockbackScale(0.0f, 2.0f), 1.0f);
  // The rim itself still counts, with 0.55 of the knockback, and just beyond it the scale drops to
  // 0. A zero radius or a NaN distance also gives 0.
  EXPECT_FLOAT_EQ(M26SpellRules::MeteorKnockbackScale(2.0f, 2.0f), 0.55f);
  EXPECT_FLOAT_EQ(M26SpellRules::MeteorKnockbackScale(2.1f, 2.0f), 0.0f);
  EXPECT_FLOAT_EQ(M26SpellRules::MeteorKnockbackScale(1.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(M26SpellRules::MeteorKnockbackScale(std::nanf(""), 2.0f), 0.0f);
  EXPECT_NEAR(M26SpellRules::MeteorDirection({0, 0, 0}, {3, 5, 0}, {0, 0, 1}).x, 1.0f, 1e-6f);
  // A target 0.01 from the centre is too close to give a direction, so the fallback is used. If
  // the fallback has no ground part either, world forward is the last resort.
  EXPECT_NEAR(M26SpellRules::MeteorDirection({0, 0, 0}, {0.01f, 0, 0}, {0, 0, -1}).z, -1.0f, 1e-6f);
  EXPECT_EQ(M26SpellRules::MeteorDirection({0, 0, 0}, {0, 0, 0}, {0, 1, 0}), engine::Forward);
}

}  // namespace
