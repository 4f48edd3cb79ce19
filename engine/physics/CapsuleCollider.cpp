#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace engine {

ColliderShape CapsuleCollider::ComputeWorldShape() const {
  const Transform& t = GetTransform();
  const Vec3 s = glm::abs(t.LossyScale());
  const float r = std::fabs(radius) * std::max(s.x, s.z);
  const float halfSegment = std::max(0.0f, std::fabs(height) * s.y * 0.5f - r);
  const Vec3 c = t.TransformPoint(center);
  const Vec3 axis = t.Rotation() * Vec3(0.0f, halfSegment, 0.0f);
  ColliderShape shape = ColliderShape::Capsule(c - axis, c + axis, r);
  // Keep the object's own rotation so the shape turns with it even when it is a sphere.
  shape.rotation = t.Rotation();
  return shape;
}

}  // namespace engine
