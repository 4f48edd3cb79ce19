/*
 * Computes the arena's boxes and the motion limit against them, without touching the scene. Build
 * lays out a centre square, a ring of four boxes for each further region, and then the pillars,
 * each tagged with the region whose mask bit controls it. ConstrainMotion grows the tall boxes and
 * uses RayEntry to find where a move would enter them.
 */
#include "game/arena/ArenaGeometryPlan.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/arena/ArenaDefinition.h"
#include "game/arena/ArenaSnapshot.h"

namespace game {
namespace {

using engine::Vec3;

constexpr float kObstacleMinTop = 1.0f;
constexpr float kObstacleGrowth = 0.5f;
constexpr float kStopShort = 0.01f;
constexpr float kMinMove = 0.00001f;

void Add(std::vector<ArenaBox>& boxes, const char* part, int region, Vec3 center, Vec3 size) {
  boxes.push_back(ArenaBox{std::string(part) + "_Region" + std::to_string(region), center, size, region});
}

bool Contains(const ArenaBounds& box, const Vec3& p) {
  const Vec3 d = glm::abs(p - box.Center);
  return d.x <= box.Extents.x && d.y <= box.Extents.y && d.z <= box.Extents.z;
}

}  // namespace

std::vector<ArenaBox> ArenaGeometryPlan::Build(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) {
  std::vector<ArenaBox> boxes;
  for (int r = 0; r < arena.RegionCount(); ++r) {
    const float e = arena.Extent(r);
    if (r == 0) {
      Add(boxes, "Center", r, Vec3(0.0f), Vec3(2.0f * e, 1.0f, 2.0f * e));
      continue;
    }
    // The ring between half-widths p and e is cut so that its corners belong to North and South
    // only. For p = 4 and e = 6, North is 12 by 2 at z = 5 and East is 2 by 8 at x = 5.
    const float p = arena.Extent(r - 1);
    const float c = (e + p) * 0.5f;
    const float w = e - p;
    Add(boxes, "North", r, Vec3(0.0f, 0.0f, c), Vec3(2.0f * e, 1.0f, w));
    Add(boxes, "South", r, Vec3(0.0f, 0.0f, -c), Vec3(2.0f * e, 1.0f, w));
    Add(boxes, "East", r, Vec3(c, 0.0f, 0.0f), Vec3(w, 1.0f, 2.0f * p));
    Add(boxes, "West", r, Vec3(-c, 0.0f, 0.0f), Vec3(w, 1.0f, 2.0f * p));
  }
  const ArenaLayout* layout = arena.ResolveLayout(snapshot.LayoutId);
  if (!layout) return boxes;
  // A square with this side has its corners on the circle: radius 0.7 gives a side of about 0.99.
  const float side = arena.ObstacleRadius() * std::sqrt(2.0f);
  for (int i = 0; i < layout->Count(); ++i) {
    const auto at = arena.ResolveSocket(*layout, i, snapshot.Rotation, snapshot.Mirror);
    if (!at) continue;
    Add(boxes, "Pillar", arena.RegionAt(*at), Vec3(at->x, PillarCenterHeight, at->y), Vec3(side, PillarHeight, side));
  }
  return boxes;
}

bool ArenaGeometryPlan::IsEnabled(int region, int safeRegionMask) {
  // The range check keeps the shift valid and off the sign bit; it also rejects region -1.
  return region >= 0 && region < 31 && (safeRegionMask & (1 << region)) != 0;
}

float ArenaGeometryPlan::RayEntry(const Vec3& origin, const Vec3& direction, const ArenaBounds& box) {
  float entry = 0.0f;
  float leave = std::numeric_limits<float>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    const float lo = box.Center[axis] - box.Extents[axis];
    const float hi = box.Center[axis] + box.Extents[axis];
    // A ray parallel to this pair of faces never crosses them, so dividing would be meaningless:
    // it either lies between them throughout or misses the box.
    if (std::fabs(direction[axis]) < 1e-8f) {
      if (origin[axis] < lo || origin[axis] > hi) return -1.0f;
      continue;
    }
    float t0 = (lo - origin[axis]) / direction[axis];
    float t1 = (hi - origin[axis]) / direction[axis];
    if (t0 > t1) std::swap(t0, t1);
    // The ray is inside the box only while it is inside all three slabs, hence the latest entry
    // and the earliest exit.
    entry = std::max(entry, t0);
    leave = std::min(leave, t1);
    if (entry > leave) return -1.0f;
  }
  return entry > 0.0f ? entry : -1.0f;
}

Vec3 ArenaGeometryPlan::ConstrainMotion(const Vec3& origin, const Vec3& destination, std::span<const ArenaBounds> obstacles) {
  const Vec3 move = destination - origin;
  float length = glm::length(move);
  // Written as a negation so that a NaN length also returns here, before the division.
  if (!(length >= kMinMove)) return destination;
  const Vec3 direction = move / length;
  for (const ArenaBounds& obstacle : obstacles) {
    // Ground boxes top out at 0.5 and are skipped; pillars reach 1.8 + 1.3 = 3.1.
    if (obstacle.Center.y + obstacle.Extents.y < kObstacleMinTop) continue;
    const ArenaBounds grown{obstacle.Center, obstacle.Extents + Vec3(kObstacleGrowth)};
    if (Contains(grown, origin)) continue;
    const float t = RayEntry(origin, direction, grown);
    // The shortened length carries over, so a later obstacle matters only if it is entered within
    // what is left. Entry at 3 on a move of 5 leaves 2.99.
    if (t >= 0.0f && t <= length) length = std::max(0.0f, t - kStopShort);
  }
  return origin + direction * length;
}

}  // namespace game
