#pragma once
// Directions on the ground: the vertical part removed; shorter than 0.01 counts as none.
#include "engine/core/Math.h"

namespace game {

inline constexpr float PlanarDirectionEpsilon = 0.0001f;

// The flattened, normalised vector when x and z are finite and x² + z² (in double) is at least
// 0.0001; else false, leaving `direction` untouched.
bool TryPlanarDirection(const engine::Vec3& v, engine::Vec3& direction);

// From `from` to `to` on the ground; else the flattened fallback; else world forward.
engine::Vec3 OutwardDirection(const engine::Vec3& from, const engine::Vec3& to, const engine::Vec3& fallback);

}  // namespace game
