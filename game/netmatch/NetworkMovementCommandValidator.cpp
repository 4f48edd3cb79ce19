/*
 * Checks movement and aim vectors and brings them to a usable form. Both entry points refuse
 * non-finite components first, then share TryFlatten for the aim; they differ in what a too short
 * aim gives, forward in one and zero in the other.
 */
#include "game/netmatch/NetworkMovementCommandValidator.h"

#include <cmath>

namespace game {

namespace {
bool AllFinite(const engine::Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The flattened direction normalised in double; false when shorter than the epsilon.
bool TryFlatten(const engine::Vec3& v, engine::Vec3& unit) {
  const double x = v.x;
  const double z = v.z;
  const double squared = x * x + z * z;
  // Height is already left out, so an aim straight up, such as (0, 5, 0), counts as too short.
  if (!(squared >= NetworkMovementCommandValidator::DirectionEpsilon)) return false;
  const double length = std::sqrt(squared);
  unit = engine::Vec3(static_cast<float>(x / length), 0.0f, static_cast<float>(z / length));
  return true;
}
}  // namespace

bool NetworkMovementCommandValidator::IsFinite(float value) { return std::isfinite(value); }

bool NetworkMovementCommandValidator::TrySanitize(const engine::Vec2& movement, const engine::Vec3& aimDirection,
                                                  engine::Vec2& sanitizedMovement, engine::Vec3& sanitizedAim) {
  // Outputs are written before the inputs are read, so a caller must not pass the same variable as
  // both.
  sanitizedMovement = engine::Vec2(0.0f);
  sanitizedAim = engine::Vec3(0.0f, 0.0f, 1.0f);
  if (!IsFinite(movement.x) || !IsFinite(movement.y) || !AllFinite(aimDirection)) return false;
  const double x = movement.x;
  const double y = movement.y;
  const double squared = x * x + y * y;
  // Only long inputs are scaled: (3, 4) becomes (0.6, 0.8), while (0.3, 0.4) passes unchanged and
  // keeps its partial strength.
  if (squared > 1.0) {
    const double length = std::sqrt(squared);
    sanitizedMovement = engine::Vec2(static_cast<float>(x / length), static_cast<float>(y / length));
  } else {
    sanitizedMovement = movement;
  }
  engine::Vec3 unit;
  if (TryFlatten(aimDirection, unit)) sanitizedAim = unit;
  return true;
}

bool NetworkMovementCommandValidator::TrySanitizeAim(const engine::Vec3& aimDirection, bool requireNonZero,
                                                     engine::Vec3& sanitizedAim) {
  sanitizedAim = engine::Vec3(0.0f);
  if (!AllFinite(aimDirection)) return false;
  engine::Vec3 unit;
  // The output is still zero here, so a caller that allows a zero aim must handle it as no
  // direction.
  if (!TryFlatten(aimDirection, unit)) return !requireNonZero;
  sanitizedAim = unit;
  return AllFinite(unit);
}

}  // namespace game
