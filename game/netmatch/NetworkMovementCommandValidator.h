#pragma once
// Screening of move and cast inputs that cross the network, on both ends. Lengths are taken in
// double precision: in single precision the square of a component like 1e30 overflows, and an
// aim such as (1e30, 0, 1e30) would come out as zero instead of a valid diagonal.
#include "engine/core/Math.h"

namespace game {

struct NetworkMovementCommandValidator {
  static constexpr double DirectionEpsilon = 0.0001;

  // False for infinities and NaN.
  static bool IsFinite(float value);
  // Fails on any non-finite component. The movement is clamped to length 1; the aim is
  // flattened and normalised, or forward (0, 0, 1) when its flattened squared length is below
  // 0.0001. The outputs start as zero movement and the forward aim.
  static bool TrySanitize(const engine::Vec2& movement, const engine::Vec3& aimDirection,
                          engine::Vec2& sanitizedMovement, engine::Vec3& sanitizedAim);
  // A cast aim: fails on any non-finite component; flattened and normalised; a flattened squared
  // length below 0.0001 leaves zero and succeeds exactly when `requireNonZero` is false.
  static bool TrySanitizeAim(const engine::Vec3& aimDirection, bool requireNonZero, engine::Vec3& sanitizedAim);
};

}  // namespace game
