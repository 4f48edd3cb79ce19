/*
 * Builds the world-space box; taking the absolute scaled size keeps half sizes positive under
 * mirrored scales.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Transform.h"

namespace engine {

ColliderShape BoxCollider::ComputeWorldShape() const {
  const Transform& t = GetTransform();
  return ColliderShape::Box(t.TransformPoint(center), t.Rotation(), glm::abs(size * t.LossyScale()) * 0.5f);
}

}  // namespace engine
