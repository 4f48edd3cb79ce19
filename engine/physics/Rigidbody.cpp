/*
 * Keeps a body's velocity and requested pose as state that the setters change at once, with a
 * dirty flag marking a changed velocity and optional targets holding a pose request. Enabling
 * registers the body with its world's physics, and disabling or destroying it takes it out.
 * Whether entry_ is set decides if MoveTo and TurnTo wait or write the transform directly.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Rigidbody::~Rigidbody() {
  if (entry_) {
    if (PhysicsWorld* physics = PhysicsWorld::Find(GetScene().GetWorld())) physics->Unregister(*this);
  }
}

// The finite check comes first because std::max would pass a NaN mass through. The floor keeps
// AddImpulse from dividing by zero.
float Rigidbody::EffectiveMass() const {
  if (!std::isfinite(mass)) return 1.0f;
  return std::max(mass, 0.0000001f);
}

void Rigidbody::SetLinearVelocity(const Vec3& velocity) {
  if (!IsFinite(velocity)) return;
  linearVelocity_ = velocity;
  velocityDirty_ = true;
}

void Rigidbody::SetAngularVelocity(const Vec3& velocity) {
  if (!IsFinite(velocity)) return;
  angularVelocity_ = Vec3(freezeRotationX ? 0.0f : velocity.x, freezeRotationY ? 0.0f : velocity.y,
                          freezeRotationZ ? 0.0f : velocity.z);
  velocityDirty_ = true;
}

void Rigidbody::AddImpulse(const Vec3& impulse) {
  if (isKinematic || !IsFinite(impulse)) return;
  // With mass 2, an impulse of 10 along x adds 5 to the x velocity.
  linearVelocity_ += impulse / EffectiveMass();
  velocityDirty_ = true;
}

void Rigidbody::MoveTo(const Vec3& position) {
  if (!IsFinite(position)) return;
  if (!entry_) {
    GetTransform().SetPosition(position);
    return;
  }
  // A later call replaces a target that is still waiting.
  pendingPosition_ = position;
}

void Rigidbody::TurnTo(const Quat& rotation) {
  // A quaternion of almost no length holds no usable rotation, so it is dropped before
  // normalizing.
  if (!IsFinite(rotation) || glm::length(rotation) < 1e-6f) return;
  const Quat q = glm::normalize(rotation);
  if (!entry_) {
    GetTransform().SetRotation(q);
    return;
  }
  pendingRotation_ = q;
}

Vec3 Rigidbody::Position() const { return GetTransform().Position(); }

Quat Rigidbody::Rotation() const { return GetTransform().Rotation(); }

void Rigidbody::SetPosition(const Vec3& position) {
  if (IsFinite(position)) GetTransform().SetPosition(position);
}

void Rigidbody::SetRotation(const Quat& rotation) {
  if (IsFinite(rotation) && glm::length(rotation) >= 1e-6f) GetTransform().SetRotation(glm::normalize(rotation));
}

void Rigidbody::OnEnabled() { PhysicsWorld::Of(GetScene().GetWorld()).Register(*this); }

void Rigidbody::OnDisabled() {
  if (PhysicsWorld* physics = PhysicsWorld::Find(GetScene().GetWorld())) physics->Unregister(*this);
}

void Rigidbody::OnDestroyed() { OnDisabled(); }

}  // namespace engine
