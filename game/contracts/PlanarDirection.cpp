#include "game/contracts/PlanarDirection.h"

#include <cmath>

namespace game {

bool TryPlanarDirection(const engine::Vec3& v, engine::Vec3& direction) {
  if (!engine::IsFinite(v.x) || !engine::IsFinite(v.z)) return false;
  // In double: a huge but finite vector must not overflow into a zero direction.
  const double x = v.x, z = v.z;
  const double sqr = x * x + z * z;
  if (sqr < PlanarDirectionEpsilon) return false;
  const double length = std::sqrt(sqr);
  direction = engine::Vec3(static_cast<float>(x / length), 0.0f, static_cast<float>(z / length));
  return true;
}

engine::Vec3 OutwardDirection(const engine::Vec3& from, const engine::Vec3& to, const engine::Vec3& fallback) {
  engine::Vec3 d;
  if (TryPlanarDirection(to - from, d)) return d;
  if (TryPlanarDirection(fallback, d)) return d;
  return engine::Forward;
}

}  // namespace game
