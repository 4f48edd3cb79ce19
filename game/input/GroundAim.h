#pragma once
// Mouse aim on the arena floor: where a camera ray meets a horizontal plane, and the ground
// direction from a wizard to that point. Pure functions; every refusal keeps the caller's aim.
#include <optional>

#include "engine/core/Math.h"
#include "engine/core/Ray.h"
#include "game/contracts/PlanarDirection.h"

namespace game {

struct GroundAim {
  // Offsets shorter than this (squared) give no direction: the pointer rests on the wizard.
  // The shared ground-direction rule (TryPlanarDirection) decides it.
  static constexpr float MinimumOffsetSqr = PlanarDirectionEpsilon;
  // Ray directions whose height changes less than this run parallel to the floor.
  static constexpr float ParallelEpsilon = 1e-6f;

  // The point where the ray meets the plane y = planeHeight; none when the ray runs parallel to
  // it, the point lies behind the ray's origin (distance not above 0) or anything is not finite.
  static std::optional<engine::Vec3> IntersectPlane(const engine::Ray& ray, float planeHeight);

  // The unit ground direction from `origin` to `target` (heights ignored); none when the two
  // are within 0.01 of each other on the ground or not finite.
  static std::optional<engine::Vec3> DirectionTo(const engine::Vec3& origin, const engine::Vec3& target);
};

}  // namespace game
