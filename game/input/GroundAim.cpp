/*
 * Solves for the point where a ray crosses a given height and reduces the offset between two
 * points to a ground direction, giving an empty optional where no usable answer exists.
 */
#include "game/input/GroundAim.h"

#include <cmath>

namespace game {

std::optional<engine::Vec3> GroundAim::IntersectPlane(const engine::Ray& ray, float planeHeight) {
  if (!engine::IsFinite(ray.origin) || !engine::IsFinite(ray.direction) || !engine::IsFinite(planeHeight)) {
    return std::nullopt;
  }
  if (std::fabs(ray.direction.y) < ParallelEpsilon) return std::nullopt;
  // From height 10 with direction.y at -0.5 and the plane at 0, this is -10 / -0.5 = 20; a ray
  // pointing up from there gives a negative distance and is refused.
  const float distance = (planeHeight - ray.origin.y) / ray.direction.y;
  if (!(distance > 0.0f) || !engine::IsFinite(distance)) return std::nullopt;
  const engine::Vec3 point = ray.GetPoint(distance);
  if (!engine::IsFinite(point)) return std::nullopt;
  return point;
}

std::optional<engine::Vec3> GroundAim::DirectionTo(const engine::Vec3& origin, const engine::Vec3& target) {
  engine::Vec3 direction;
  if (!TryPlanarDirection(target - origin, direction)) return std::nullopt;
  return direction;
}

}  // namespace game
