#pragma once
// A rigid body: makes its object, and the colliders on it and on its children (down to the next
// Rigidbody), move under physics. It takes part while enabled on an active object.
//
// Dynamic bodies (the default) fall under gravity, collide and are moved by velocity; after each
// step the physics world writes their pose to the transform. Kinematic bodies ignore gravity,
// velocity and impulses and move only where code puts them (MoveTo/TurnTo or the
// transform); they push dynamic bodies and count as bodies for triggers.
//
// Velocity and impulses act at once on the values read back here and reach the solver at the
// next step. Setting the transform (or SetPosition) teleports the body, keeping its velocity.
// Non-finite values are refused (ignored), so a broken input can never poison the world.
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;
namespace detail {
struct BodyEntry;
}

class Rigidbody : public Component {
 public:
  // Values at or below 0.0000001 (or not finite) count as that minimum (or as 1).
  float mass = 1.0f;
  bool isKinematic = false;
  bool useGravity = true;
  // Off: the body takes part in no contact and no trigger pair: it pushes nothing, nothing pushes
  // it and no trigger (its own colliders' included) reports it. Ray, shape-cast and overlap
  // queries still see its colliders, so a copy driven from elsewhere can still be aimed at.
  bool detectCollisions = true;
  // Stored for presentation; the simulation is the same either way.
  bool interpolate = false;
  // Lock rotation about the world axes (an upright capsule freezes x and z so it never tips).
  bool freezeRotationX = false;
  bool freezeRotationY = false;
  bool freezeRotationZ = false;
  // Per second: each step scales velocity by 1 / (1 + damping × dt).
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;

  ~Rigidbody() override;

  void FreezeRotation(bool freeze) { freezeRotationX = freezeRotationY = freezeRotationZ = freeze; }

  Vec3 LinearVelocity() const { return linearVelocity_; }
  void SetLinearVelocity(const Vec3& velocity);
  // Radians per second about the world axes; frozen axes stay 0.
  Vec3 AngularVelocity() const { return angularVelocity_; }
  void SetAngularVelocity(const Vec3& velocity);
  // Central impulse: velocity += impulse / mass at once. Ignored for kinematic bodies.
  void AddImpulse(const Vec3& impulse);

  // Takes effect in the next step: a kinematic body moves there during the step (pushing what
  // it meets); a dynamic one is placed there, keeping its velocity.
  void MoveTo(const Vec3& position);
  void TurnTo(const Quat& rotation);

  // The body's pose: its object's world pose (written after every step).
  Vec3 Position() const;
  Quat Rotation() const;
  // Teleport now (through the transform); the velocity is kept.
  void SetPosition(const Vec3& position);
  void SetRotation(const Quat& rotation);

  float EffectiveMass() const;
  bool InPhysicsWorld() const { return entry_ != nullptr; }

  void OnEnabled() final;
  void OnDisabled() final;
  void OnDestroyed() final;

 private:
  friend class PhysicsWorld;
  detail::BodyEntry* entry_ = nullptr;  // owned by the physics world, cleared when it leaves
  Vec3 linearVelocity_{0.0f};
  Vec3 angularVelocity_{0.0f};
  bool velocityDirty_ = false;
  std::optional<Vec3> pendingPosition_;
  std::optional<Quat> pendingRotation_;
};

}  // namespace engine
