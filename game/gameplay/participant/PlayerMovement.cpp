#include "game/gameplay/participant/PlayerMovement.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerMovementSimulation.h"

namespace game {
namespace {
float Now(const engine::Component& c) { return c.GetScene().GetWorld().GetTime().GameTime(); }
}  // namespace

void PlayerMovement::OnWake() {
  if (!playerRigidbody) playerRigidbody = Find<engine::Rigidbody>();
  if (!playerCollider) playerCollider = Find<engine::Collider>();
  const engine::Vec3 forward = engine::Flatten(GetTransform().Forward());
  if (engine::SqrMagnitude(forward) >= DirectionEpsilon) aimDirection_ = engine::SafeNormalize(forward);
}

bool PlayerMovement::IsMovementControlSuspended() const { return Now(*this) < movementControlResumeTime_; }

void PlayerMovement::ApplyAuthoritativeMove(const engine::Vec2& input, const engine::Vec3& commandedAimDirection,
                                            bool commandedAiming) {
  SetMoveInput(input);
  SetAimDirection(commandedAimDirection);
  isAiming_ = commandedAiming;
}

void PlayerMovement::SetMoveInput(const engine::Vec2& input) {
  moveInput_ = movementEnabled_ ? PlayerMovementSimulation::SanitizeInput(input) : engine::Vec2(0.0f);
}

void PlayerMovement::SetAimDirection(const engine::Vec3& direction) {
  const engine::Vec3 flat(direction.x, 0.0f, direction.z);
  // Non-finite parts would store a NaN facing.
  if (!engine::IsFinite(flat)) return;
  const float sqr = engine::SqrMagnitude(flat);
  if (sqr >= DirectionEpsilon) aimDirection_ = flat / std::sqrt(sqr);
}

void PlayerMovement::SetMovementEnabled(bool isEnabled) {
  movementEnabled_ = isEnabled;
  if (!isEnabled) moveInput_ = engine::Vec2(0.0f);
}

void PlayerMovement::SuspendMovementControl(float duration) {
  if (!(duration > 0.0f)) return;
  movementControlResumeTime_ = std::max(movementControlResumeTime_, Now(*this) + duration);
}

void PlayerMovement::QueueAuthoritativeAttraction(const engine::Vec3& acceleration) {
  if (!engine::IsFinite(acceleration.x) || !engine::IsFinite(acceleration.z)) return;
  pendingAttraction_ = engine::ClampMagnitude(pendingAttraction_ + engine::Flatten(acceleration), MaximumPendingAttraction);
}

bool PlayerMovement::IsGrounded() const {
  const engine::Collider* collider = playerCollider.Get();
  if (!collider) return false;
  const engine::Bounds bounds = collider->Bounds();
  engine::RayHit hit;
  return engine::PhysicsWorld::Of(GetScene().GetWorld())
      .Raycast(bounds.center, -engine::Up, bounds.extents.y + groundCheckDistance, hit, groundLayers,
               engine::QueryTriggerInteraction::Ignore);
}

bool PlayerMovement::IsVoidExposed() {
  if (!health_) health_ = Find<ParticipantHealth>();
  const ParticipantHealth* health = health_.Get();
  return health && health->VoidExposed();
}

void PlayerMovement::Face(float step) {
  engine::Rigidbody& body = *playerRigidbody;
  body.TurnTo(PlayerMovementSimulation::IntegrateFacing(body.Rotation(), moveInput_, aimDirection_, isAiming_,
                                                              movementRotationSpeed, aimRotationSpeed, step));
}

void PlayerMovement::OnPhysicsStep() {
  engine::Rigidbody* body = playerRigidbody.Get();
  if (!body || body->isKinematic) {
    pendingAttraction_ = engine::Vec3(0.0f);
    attractionVelocity_ = engine::Vec3(0.0f);
    return;
  }
  body->SetAngularVelocity(engine::Vec3(0.0f));
  const engine::Vec3 attraction = pendingAttraction_;
  pendingAttraction_ = engine::Vec3(0.0f);  // consumed every step, used or not

  if (!movementEnabled_ || Now(*this) < movementControlResumeTime_) {
    attractionVelocity_ = engine::Vec3(0.0f);
    return;  // a knockback plays out undisturbed
  }
  const float step = GetScene().GetWorld().GetTime().FixedDeltaTime();
  const bool canSteer = IsVoidExposed() || IsGrounded();  // the cheap test first
  if (!canSteer) {
    attractionVelocity_ = engine::Vec3(0.0f);
    if (isAiming_) Face(step);
    return;
  }
  if (engine::SqrMagnitude(attraction) > DirectionEpsilon) {
    attractionVelocity_ = engine::ClampMagnitude(attractionVelocity_ + attraction * step, MaximumAttractionSpeed);
  } else {
    attractionVelocity_ = engine::MoveTowards(attractionVelocity_, engine::Vec3(0.0f), AttractionReleaseAcceleration * step);
  }
  const engine::Vec2 input = PlayerMovementSimulation::SanitizeInput(moveInput_);
  engine::Vec3 planar(std::max(movementSpeed, 0.0f) * input.x + attractionVelocity_.x, 0.0f,
                      std::max(movementSpeed, 0.0f) * input.y + attractionVelocity_.z);
  planar = engine::ClampMagnitude(planar, MaximumPlanarSpeed);
  body->SetLinearVelocity(engine::Vec3(planar.x, body->LinearVelocity().y, planar.z));
  Face(step);
}

}  // namespace game
