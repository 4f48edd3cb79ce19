#pragma once
// Turns the participant's stored move into body velocity once per physics step, turns the body
// toward the aim or the walking direction, adds the pull of gravity wells and holds the steering
// lock that knockback imposes. The stored input is overwritten by every move the authority takes
// and reused by each step until the next one. The rule itself is PlayerMovementSimulation::Step:
// this component gathers the body's state and the ground probe, runs it and writes the result.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/gameplay/participant/PlayerMovementSimulation.h"

namespace engine {
class Rigidbody;
class Collider;
}  // namespace engine

namespace game {

class ParticipantHealth;

class PlayerMovement : public engine::Component {
 public:
  using Simulation = PlayerMovementSimulation;
  static constexpr float DirectionEpsilon = Simulation::DirectionEpsilon;
  static constexpr float MaximumAttractionSpeed = Simulation::MaximumAttractionSpeed;
  static constexpr float AttractionReleaseAcceleration = Simulation::AttractionReleaseAcceleration;
  static constexpr float MaximumPendingAttraction = Simulation::MaximumPendingAttraction;
  static constexpr float MaximumPlanarSpeed = Simulation::MaximumPlanarSpeed;

  // Per-participant tuning, set when the scene is built.
  float movementSpeed = 6.0f;  // negative counts as 0
  float movementRotationSpeed = 540.0f;
  float aimRotationSpeed = 720.0f;
  float groundCheckDistance = 0.15f;
  std::uint32_t groundLayers = 0xFFFFFFFFu;
  engine::Ref<engine::Rigidbody> playerRigidbody;  // found on wake when not set
  engine::Ref<engine::Collider> playerCollider;    // found on wake when not set

  void OnWake() override;
  void OnPhysicsStep() override;

  float MovementSpeed() const { return movementSpeed; }
  float MovementRotationSpeed() const { return movementRotationSpeed; }
  float AimRotationSpeed() const { return aimRotationSpeed; }
  bool IsMovementControlSuspended() const;

  void ApplyAuthoritativeMove(const engine::Vec2& input, const engine::Vec3& commandedAimDirection, bool commandedAiming);
  void SetMoveInput(const engine::Vec2& input);
  // Keeps the previous aim when the planar part is shorter than 0.01.
  void SetAimDirection(const engine::Vec3& direction);
  void SetAiming(bool aiming) { command_.isAiming = aiming; }
  void SetMovementEnabled(bool isEnabled);
  // A shorter lock never shortens a longer one; durations ≤ 0 are ignored.
  void SuspendMovementControl(float duration);
  // Ignored when x or z is not finite; the gathered pull is capped at length 30.
  void QueueAuthoritativeAttraction(const engine::Vec3& acceleration);

  engine::Vec2 MoveInput() const { return command_.moveInput; }
  engine::Vec3 AimDirection() const { return command_.aimDirection; }
  bool IsAiming() const { return command_.isAiming; }
  bool MovementEnabled() const { return state_.movementEnabled; }
  float MovementControlResumeTime() const { return state_.controlResumeTime; }
  engine::Vec3 PendingAttraction() const { return state_.pendingAttraction; }
  engine::Vec3 AttractionVelocity() const { return state_.attractionVelocity; }
  // Tests and prediction seed the attraction velocity directly.
  void SetAttractionVelocity(const engine::Vec3& v) { state_.attractionVelocity = v; }
  // Whether the last physics step found ground under the body (or the Void holding it).
  bool WasGrounded() const { return state_.grounded; }

  const Simulation::Command& StoredCommand() const { return command_; }
  Simulation::Tuning CurrentTuning() const { return {movementSpeed, movementRotationSpeed, aimRotationSpeed}; }

 private:
  bool IsGrounded() const;
  bool IsVoidExposed();

  engine::Ref<ParticipantHealth> health_;
  Simulation::Command command_;
  // Velocity and facing are gathered from the body before each step; the rest carries over.
  Simulation::State state_;
};

}  // namespace game
