#pragma once
// A sphere of `radius` around `center`; the radius scales with the largest axis of the scale.
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

 protected:
  ColliderShape ComputeWorldShape() const override;
  Vec3 ShapeParameters() const override { return Vec3(radius, 0.0f, 0.0f); }
};

}  // namespace engine
