/*
 * Ties a collider's enabled state to its registration in the physics world and answers shape
 * queries from a freshly computed world shape. OnEnabled registers; OnDisabled, OnDestroyed and,
 * if still registered, the destructor unregister.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RayHit.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::~Collider() {
  if (entry_) {
    // Find may return null, in which case there is no physics world to leave.
    if (PhysicsWorld* physics = PhysicsWorld::Find(GetScene().GetWorld())) physics->Unregister(*this);
  }
}

Bounds Collider::Bounds() const { return ComputeWorldShape().WorldBounds(); }

Vec3 Collider::ClosestPoint(const Vec3& point) const { return ComputeWorldShape().ClosestPoint(point); }

Rigidbody* Collider::AttachedRigidbody() const {
  for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
    for (const auto& component : t->Owner().Components()) {
      // A body outside the physics world is passed over, so the search can continue to a parent's
      // active body.
      if (auto* body = dynamic_cast<Rigidbody*>(component.get()); body && body->InPhysicsWorld()) return body;
    }
  }
  return nullptr;
}

void Collider::OnEnabled() { PhysicsWorld::Of(GetScene().GetWorld()).Register(*this); }

void Collider::OnDisabled() {
  if (PhysicsWorld* physics = PhysicsWorld::Find(GetScene().GetWorld())) physics->Unregister(*this);
}

void Collider::OnDestroyed() { OnDisabled(); }

Rigidbody* RayHit::AttachedRigidbody() const { return collider ? collider->AttachedRigidbody() : nullptr; }

Entity* RayHit::Object() const { return collider ? &collider->Owner() : nullptr; }

}  // namespace engine
