#include "game/spells/PlanarAim.h"

#include "game/contracts/PlanarDirection.h"

#include <cmath>

namespace game {

double PlanarSquaredLength(const engine::Vec3& v) {
  if (!engine::IsFinite(v)) return std::nan("");
  const double x = v.x;
  const double z = v.z;
  return x * x + z * z;
}

bool TryNormalizePlanar(const engine::Vec3& v, engine::Vec3& unit) {
  // A cast aim must be finite in all three parts; the ground rule itself is shared.
  return engine::IsFinite(v) && TryPlanarDirection(v, unit);
}

engine::Vec3 NormalizePlanarOrZero(const engine::Vec3& v) {
  const double squared = PlanarSquaredLength(v);
  if (!std::isfinite(squared)) return engine::Vec3(0.0f);
  const double length = std::sqrt(squared);
  if (!(length > 0.00001)) return engine::Vec3(0.0f);
  return engine::Vec3(static_cast<float>(v.x / length), 0.0f, static_cast<float>(v.z / length));
}

}  // namespace game
