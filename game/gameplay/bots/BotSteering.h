#pragma once
// The bot's steering rules as pure functions, so that the walking direction and the pushes away
// from the arena edge and from pillars can be checked by tables. Vectors lie in the ground plane
// (y = 0); `t` is the unit direction to the target.
#include <span>

#include "engine/core/Math.h"

namespace game::BotSteering {

struct Distances {
  float tooClose = 3.0f;
  float preferredMinimum = 5.0f;
  float preferredMaximum = 8.0f;
};

// Square to `t` on the ground: up × t, times the circling direction (+1 or -1).
engine::Vec3 CirclingVector(const engine::Vec3& t, float strafeDirection);

// Backs straight away when too close, backs away while circling inside the preferred band's
// lower edge, walks straight at a target beyond it, and circles inside it.
engine::Vec3 WalkingDirection(float distance, const engine::Vec3& t, const engine::Vec3& circling,
                              const Distances& distances);

// The push back toward `centre` on each axis inside the band of width `dangerDistance` along the
// edge of the square of half-width `extent`, scaled by `strength`. A negative or non-finite
// extent counts as 0; an extent of 0 (nowhere is safe but the centre) pushes at full strength
// toward the centre from anywhere off it. No band (danger distance 0 or less) means no push.
engine::Vec3 EdgePush(const engine::Vec3& position, const engine::Vec3& centre, float extent, float dangerDistance,
                      float strength);

// The half-width a bot keeps inside on a collapsing arena: while region `warningRegion` (> 0) is
// warned, the next region in (its half-width `innerRegionExtent`) less 1; otherwise the current
// safe half-width less 1. Never below 0.
float CollapsingSafeExtent(int warningRegion, float innerRegionExtent, float currentSafeExtent);

inline constexpr float PillarAvoidanceRadius = 2.4f;
inline constexpr float PillarAvoidanceFalloff = 1.2f;
inline constexpr float PillarAvoidanceStrength = 2.0f;

// Sum over the pillars (ground-plane points (x, z) stored as Vec2 (x, y)) nearer than 2.4: the
// unit direction away from the pillar plus the circling vector, weighted by how near it is.
engine::Vec3 PillarPush(const engine::Vec3& position, std::span<const engine::Vec2> pillars,
                        const engine::Vec3& circling);

// The walking direction plus both pushes, cut to length 1 when longer.
engine::Vec3 Combine(const engine::Vec3& walking, const engine::Vec3& edgePush, const engine::Vec3& pillarPush);

// `v` turned about the up axis by `degrees` (positive turns +z toward +x).
engine::Vec3 TurnAboutUp(const engine::Vec3& v, float degrees);

}  // namespace game::BotSteering
