/*
 * Exercises the three static calls of ArenaGeometryPlan: Build turns an arena and a snapshot into
 * ground and pillar boxes, IsEnabled reads from a region mask whether a region's boxes are on, and
 * ConstrainMotion cuts a move short before an obstacle. The Build tests share the good test arena
 * and vary the snapshot's layout and placement; the other two need just numbers and bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ArenaTestSupport.h"
#include "game/arena/ArenaGeometryPlan.h"
#include "game/arena/ArenaSnapshot.h"

namespace {

using engine::Vec3;
using game::ArenaBounds;
using game::ArenaBox;
using game::ArenaGeometryPlan;

game::ArenaSnapshot LayoutSnapshot(std::int32_t layoutId, std::int32_t rotation, bool mirror) {
  game::ArenaSnapshot s;
  s.ArenaId = 7;
  s.LayoutId = layoutId;
  s.Rotation = rotation;
  s.Mirror = mirror;
  s.SafeRegionMask = 0b1111;
  s.WarningRegion = -1;
  return s;
}

const ArenaBox* Find(const std::vector<ArenaBox>& boxes, const std::string& name) {
  for (const auto& b : boxes) {
    if (b.Name == name) return &b;
  }
  return nullptr;
}

TEST(ArenaGeometryPlanTests, GroundBoxesTileEveryRegionExactlyOnce) {
  const auto arena = arena_test::MakeArena(arena_test::GoodArenaData());
  const auto boxes = ArenaGeometryPlan::Build(*arena, LayoutSnapshot(1, 0, false));
  // Region 0 is one box and each of the three rings around it takes four, 1 + 3 * 4 = 13; layout 1
  // adds four pillars.
  ASSERT_EQ(boxes.size(), 13u + 4u);

  const ArenaBox* north = Find(boxes, "North_Region1");
  ASSERT_TRUE(north);
  EXPECT_EQ(north->Center, Vec3(0, 0, 5));
  EXPECT_EQ(north->Size, Vec3(12, 1, 2));
  // North spans its ring's full width (2 * 6 = 12 for region 1), so East must fit between the
  // strips: 2 * 9 = 18 long for region 3. If both took the corners, they would overlap.
  const ArenaBox* east = Find(boxes, "East_Region3");
  ASSERT_TRUE(east);
  EXPECT_EQ(east->Center, Vec3(10.5f, 0, 0));
  EXPECT_EQ(east->Size, Vec3(3, 1, 18));
  EXPECT_EQ(Find(boxes, "Center_Region0")->Size, Vec3(8, 1, 8));

  // Points off the seams: each lies in exactly one ground box, of the region RegionAt names.
  for (float x = -11.9f; x < 12.0f; x += 0.37f) {
    for (float z = -11.9f; z < 12.0f; z += 0.41f) {
      int hits = 0;
      int region = -2;
      for (const auto& b : boxes) {
        if (b.Name.rfind("Pillar", 0) == 0) continue;
        // The strict comparison gives a point on a seam no hits, so the sampling steps must keep
        // missing the seams at 4, 6 and 9.
        if (std::fabs(x - b.Center.x) < b.Size.x / 2 && std::fabs(z - b.Center.z) < b.Size.z / 2) {
          ++hits;
          region = b.Region;
        }
      }
      ASSERT_EQ(hits, 1) << x << "," << z;
      EXPECT_EQ(region, arena->RegionAt({x, z}));
    }
  }
  for (const auto& b : boxes) {
    if (b.Name.rfind("Pillar", 0) != 0) {
      EXPECT_EQ(b.Center.y + b.Size.y / 2, 0.5f) << b.Name;
    }
  }
}

TEST(ArenaGeometryPlanTests, PillarsFollowTheSnapshotsPlacement) {
  const auto arena = arena_test::MakeArena(arena_test::GoodArenaData());
  // Layout 2: (3, 0) region 0, (-5, 0) region 1, (10.5, 0) region 3; mirrored then one turn.
  const auto boxes = ArenaGeometryPlan::Build(*arena, LayoutSnapshot(2, 1, true));
  std::vector<ArenaBox> pillars;
  for (const auto& b : boxes) {
    if (b.Name.rfind("Pillar", 0) == 0) pillars.push_back(b);
  }
  ASSERT_EQ(pillars.size(), 3u);
  EXPECT_EQ(pillars[0].Name, "Pillar_Region0");
  // Socket (3, 0) ends at (0, -3); turning before mirroring would give z = 3. Height 1.8 less half
  // of 2.6 puts the foot at 0.5, the top of the ground.
  EXPECT_EQ(pillars[0].Center, Vec3(0, 1.8f, -3));
  EXPECT_EQ(pillars[1].Center, Vec3(0, 1.8f, 5));
  EXPECT_EQ(pillars[1].Region, 1);
  EXPECT_EQ(pillars[2].Center, Vec3(0, 1.8f, -10.5f));
  EXPECT_EQ(pillars[2].Region, 3);
  // The box is the square inscribed in the pillar's circle: radius 0.7 gives a side of about 0.99.
  EXPECT_FLOAT_EQ(pillars[0].Size.x, 0.7f * std::sqrt(2.0f));
  EXPECT_EQ(pillars[0].Size.y, 2.6f);

  // An unknown layout yields the bare ground instead of an error.
  EXPECT_EQ(ArenaGeometryPlan::Build(*arena, LayoutSnapshot(99, 0, false)).size(), 13u);
}

TEST(ArenaGeometryPlanTests, BoxesSwitchWithTheirRegion) {
  EXPECT_TRUE(ArenaGeometryPlan::IsEnabled(0, 0b0001));
  EXPECT_FALSE(ArenaGeometryPlan::IsEnabled(3, 0b0111));
  EXPECT_TRUE(ArenaGeometryPlan::IsEnabled(2, 0b0111));
  // A mask of -1 has every bit set, so regions -1 and 40 must be refused by their range; shifting
  // by them would be undefined.
  EXPECT_FALSE(ArenaGeometryPlan::IsEnabled(-1, -1));
  EXPECT_FALSE(ArenaGeometryPlan::IsEnabled(40, -1));
  EXPECT_FALSE(ArenaGeometryPlan::IsEnabled(0, 0));
}

TEST(ArenaGeometryPlanTests, MotionStopsShortOfGrownPillars) {
  const ArenaBounds pillar{{3, 1.8f, 0}, {0.5f, 1.3f, 0.5f}};
  const ArenaBounds ground{{0, 0, 0}, {20, 0.5f, 20}};
  const std::vector<ArenaBounds> obstacles{ground, pillar};
  const Vec3 stopped = ArenaGeometryPlan::ConstrainMotion({0, 1, 0}, {5, 1, 0}, obstacles);
  // The near face is at 3 - 0.5 = 2.5 and the move ends 0.51 before it, growth and gap together.
  // From the far side the same distance gives 3.5 + 0.51 = 4.01.
  EXPECT_NEAR(stopped.x, 1.99f, 1e-5f);
  EXPECT_EQ(stopped.y, 1.0f);
  EXPECT_EQ(stopped.z, 0.0f);

  struct Case {
    Vec3 from, to, expected;
  } cases[] = {
      {{0, 1, 0}, {1.5f, 1, 0}, {1.5f, 1, 0}},        // ends before the pillar
      {{2.2f, 1, 0}, {5, 1, 0}, {5, 1, 0}},            // starts inside the grown box
      {{0, 1, 2}, {5, 1, 2}, {5, 1, 2}},               // passes beside it
      {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}},               // no move
      {{6, 1, 0}, {0, 1, 0}, {4.01f, 1, 0}},           // from the other side
  };
  for (const Case& c : cases) {
    const Vec3 got = ArenaGeometryPlan::ConstrainMotion(c.from, c.to, obstacles);
    EXPECT_NEAR(got.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(got.z, c.expected.z, 1e-5f);
  }
}

}  // namespace
