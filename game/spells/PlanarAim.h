#pragma once
// Ground-plane directions for the cast path, computed in double precision: a float length of an
// aim like (1e30, 0, 0) overflows and would normalise it to zero. A direction counts when its
// flattened squared length is at least PlanarAimEpsilon.
#include "engine/core/Math.h"

namespace game {

inline constexpr double PlanarAimEpsilon = 0.0001;

// x² + z² in double; NaN when a component is not finite.
double PlanarSquaredLength(const engine::Vec3& v);

// The flattened unit direction when v is finite (all three components) and long enough on the
// ground; false otherwise, leaving `unit` untouched.
bool TryNormalizePlanar(const engine::Vec3& v, engine::Vec3& unit);

// The flattened direction divided by its length when that exceeds 0.00001, else zero (also for
// non-finite input).
engine::Vec3 NormalizePlanarOrZero(const engine::Vec3& v);

}  // namespace game
