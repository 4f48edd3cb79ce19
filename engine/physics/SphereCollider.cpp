/*
 * Builds the sphere in world space: radius 0.5 under scale (1, -3, 2) gives 1.5, signs being
 * dropped first.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace engine {

ColliderShape SphereCollider::ComputeWorldShape() const {
  const Transform& t = GetTransform();
  const Vec3 s = glm::abs(t.LossyScale());
  return ColliderShape::Sphere(t.TransformPoint(center), std::fabs(radius) * std::max({s.x, s.y, s.z}));
}

}  // namespace engine
