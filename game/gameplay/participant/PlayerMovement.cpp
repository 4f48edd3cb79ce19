/*
 * Carries the latest command and the simulation state between the body and the step function. The
 * move, aim, lock and attraction setters pass their input through the simulation's helpers, so
 * what is stored is already limited. Each physics step reads velocity and rotation from the body,
 * runs the step, keeps the returned state and writes back what the result reports as changed.
 */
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
// The steering lock is set and tested on this clock, the same one handed to the step.
float Now(const engine::Component& c) { return c.GetScene().GetWorld().GetTime().GameTime(); }
}  // namespace

void PlayerMovement::OnWake() {
  if (!playerRigidbody) playerRigidbody = Find<engine::Rigidbody>();
  if (!playerCollider) playerCollider = Find<engine::Collider>();
  const engine::Vec3 forward = engine::Flatten(GetTransform().Forward());
  // The first aim follows the initial facing; a transform pointing almost straight up or down
  // leaves the default aim.
  if (engine::SqrMagnitude(forward) >= DirectionEpsilon) command_.aimDirection = engine::SafeNormalize(forward);
}

bool PlayerMovement::IsMovementControlSuspended() const { return Now(*this) < state_.controlResumeTime; }

void PlayerMovement::ApplyAuthoritativeMove(const engine::Vec2& input, const engine::Vec3& commandedAimDirection,
                                            bool commandedAiming) {
  SetMoveInput(input);
  SetAimDirection(commandedAimDirection);
  command_.isAiming = commandedAiming;
}

void PlayerMovement::SetMoveInput(const engine::Vec2& input) {
  command_.moveInput = Simulation::StoredMoveInput(input, state_.movementEnabled);
}

void PlayerMovement::SetAimDirection(const engine::Vec3& direction) {
  command_.aimDirection = Simulation::StoredAim(command_.aimDirection, direction);
}

void PlayerMovement::SetMovementEnabled(bool isEnabled) {
  state_.movementEnabled = isEnabled;
  // A held input would otherwise be used again by the first step after movement is switched back
  // on, before a new command arrives.
  if (!isEnabled) command_.moveInput = engine::Vec2(0.0f);
}

void PlayerMovement::SuspendMovementControl(float duration) {
  state_.controlResumeTime = Simulation::ExtendedLock(state_.controlResumeTime, Now(*this), duration);
}

void PlayerMovement::QueueAuthoritativeAttraction(const engine::Vec3& acceleration) {
  state_.pendingAttraction = Simulation::GatheredAttraction(state_.pendingAttraction, acceleration);
}

bool PlayerMovement::IsGrounded() const {
  const engine::Collider* collider = playerCollider.Get();
  if (!collider) return false;
  const engine::Bounds bounds = collider->Bounds();
  engine::RayHit hit;
  // One ray from the centre of the bounds: with a half height of 1 and the default 0.15 it reaches
  // 1.15 down.
  return engine::PhysicsWorld::Of(GetScene().GetWorld())
      .Raycast(bounds.center, -engine::Up, bounds.extents.y + groundCheckDistance, hit, groundLayers,
               engine::QueryTriggerInteraction::Ignore);
}

bool PlayerMovement::IsVoidExposed() {
  // Looked up on demand, since OnWake does not fetch it; a participant without health counts as
  // not exposed.
  if (!health_) health_ = Find<ParticipantHealth>();
  const ParticipantHealth* health = health_.Get();
  return health && health->VoidExposed();
}

void PlayerMovement::OnPhysicsStep() {
  engine::Rigidbody* body = playerRigidbody.Get();
  // A missing body counts as kinematic, so the step drops any attraction and returns early.
  state_.kinematic = !body || body->isKinematic;
  if (body) {
    state_.velocity = body->LinearVelocity();
    state_.facing = body->Rotation();
  }
  const engine::Time& time = GetScene().GetWorld().GetTime();
  // The cheap test first; the probe runs only when the step asks.
  const auto result = Simulation::Step(state_, command_, CurrentTuning(), time.GameTime(), time.FixedDeltaTime(),
                                       [this] { return IsVoidExposed() || IsGrounded(); });
  // Stored even without a body, so that attraction already consumed is not applied again later.
  state_ = result.state;
  if (!body) return;
  if (result.StopsSpin()) body->SetAngularVelocity(engine::Vec3(0.0f));
  if (result.WritesVelocity()) body->SetLinearVelocity(state_.velocity);
  if (result.turned) body->TurnTo(state_.facing);
}

}  // namespace game
