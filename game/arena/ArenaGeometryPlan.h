#pragma once
// The gameplay boxes of one arena state, as pure data: the ground of every region and one box per
// pillar, each tagged with the region it belongs to so it can vanish with it. Every ground box is
// one unit tall and centred at height 0, so the walkable surface is at 0.5. The scene side turns
// the plan into box colliders (ArenaGeometry); the motion constraint below works on the same
// boxes for owner-side prediction.
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace game {

class ArenaDefinition;
struct ArenaSnapshot;

struct ArenaBox {
  std::string Name;     // "{part}_Region{region}", e.g. "North_Region2" or "Pillar_Region1"
  engine::Vec3 Center;  // local to the arena's geometry root
  engine::Vec3 Size;
  int Region = -1;      // -1: a pillar outside every region (never enabled)
};

// An axis-aligned box by centre and half-size.
struct ArenaBounds {
  engine::Vec3 Center{0.0f};
  engine::Vec3 Extents{0.0f};
};

class ArenaGeometryPlan {
 public:
  static constexpr float PillarCenterHeight = 1.8f;
  static constexpr float PillarHeight = 2.6f;

  // Region 0: "Center"; region r >= 1: "North", "South" (full width), "East", "West" (between
  // them); then one "Pillar" per socket of the snapshot's layout after mirror and rotation, the
  // square inscribed in its circle. An unknown layout gives the ground only.
  static std::vector<ArenaBox> Build(const ArenaDefinition& arena, const ArenaSnapshot& snapshot);

  // A box is enabled exactly while its region's bit is set in the mask.
  static bool IsEnabled(int region, int safeRegionMask);

  // Shortens the move origin -> destination so that it stops 0.01 before any obstacle reaching a
  // height of at least 1 (pillars, not ground), each grown by 0.5 on every axis; an obstacle whose
  // grown box holds the origin does not stop it. Moves shorter than 0.00001 are returned as given.
  static engine::Vec3 ConstrainMotion(const engine::Vec3& origin, const engine::Vec3& destination,
                                      std::span<const ArenaBounds> obstacles);

  // Distance along unit `direction` from `origin` to where the ray enters `box`; negative when it
  // misses or starts inside.
  static float RayEntry(const engine::Vec3& origin, const engine::Vec3& direction, const ArenaBounds& box);
};

}  // namespace game
