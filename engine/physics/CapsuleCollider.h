#pragma once
// A capsule along the object's local y axis around `center`: `height` is the full length
// including both caps (at least 2 × radius). The radius scales with the larger of the x and
// z scales, the height with the y scale.
#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;

 protected:
  ColliderShape ComputeWorldShape() const override;
  Vec3 ShapeParameters() const override { return Vec3(radius, height, 0.0f); }
};

}  // namespace engine
