#pragma once
// A box of `size` (full edge lengths in the object's local space) around `center`.
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
 public:
  Vec3 size{1.0f};

 protected:
  ColliderShape ComputeWorldShape() const override;
  Vec3 ShapeParameters() const override { return size; }
};

}  // namespace engine
