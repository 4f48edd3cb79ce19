#pragma once
// Base of the colliders (BoxCollider, SphereCollider, CapsuleCollider).
//
// A collider takes part in physics while it is enabled on an active object: it enters the
// object's world when enabled and leaves it when disabled or destroyed (no trigger exit is
// reported then). Its body is the Rigidbody on its own object or on the nearest parent
// (AttachedRigidbody); without one it is static. A static collider may still be moved by code
// through its transform: the move is picked up before the next step or query. The shape
// follows the transform's position, rotation and LossyScale.
//
// The fields may be edited at any time; edits take effect before the next step or query.
// Contacts combine friction and restitution as the geometric mean of the two colliders' values.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/ColliderShape.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace detail {
struct ColliderEntry;
}

class Collider : public Component {
 public:
  // A trigger reports overlaps (OnOverlapBegin/Exit) instead of colliding.
  bool isTrigger = false;
  // Offset of the shape in the object's local space (scaled with the object).
  Vec3 center{0.0f};
  float friction = 0.4f;
  float restitution = 0.0f;

  ~Collider() override;

  // The world-space box around the shape, from the transform as it is now.
  engine::Bounds Bounds() const;
  // The point on the collider closest to `point`; the point itself when it is inside.
  Vec3 ClosestPoint(const Vec3& point) const;
  // The enabled Rigidbody on this object or the nearest parent that has one; null when static.
  Rigidbody* AttachedRigidbody() const;
  // The shape in world space, from the transform as it is now.
  ColliderShape WorldShape() const { return ComputeWorldShape(); }
  // Whether the collider is in its world's physics (enabled, active, not being destroyed).
  bool InPhysicsWorld() const { return entry_ != nullptr; }

  void OnEnabled() final;
  void OnDisabled() final;
  void OnDestroyed() final;

 protected:
  virtual ColliderShape ComputeWorldShape() const = 0;
  // The subclass's own size fields, so that the physics world notices when they are edited.
  virtual Vec3 ShapeParameters() const = 0;

 private:
  friend class PhysicsWorld;
  detail::ColliderEntry* entry_ = nullptr;  // owned by the physics world, cleared when it leaves
  std::vector<Ref<Collider>> ignored_;      // pairs set with PhysicsWorld::IgnoreCollision
};

}  // namespace engine
