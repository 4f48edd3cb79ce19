#pragma once
// Turns the participant's stored move into body velocity once per physics step, turns the body
// toward the aim or the walking direction, adds the pull of gravity wells and holds the steering
// lock that knockback imposes. The stored input is overwritten by every move the authority takes
// and reused by each step until the next one.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Rigidbody;
class Collider;
}  // namespace engine

namespace game {

class ParticipantHealth;

class PlayerMovement : public engine::Component {
 public:
  static constexpr float DirectionEpsilon = 0.0001f;
  static constexpr float MaximumAttractionSpeed = 8.0f;
  static constexpr float AttractionReleaseAcceleration = 18.0f;
  static constexpr float MaximumPendingAttraction = 30.0f;
  static constexpr float MaximumPlanarSpeed = 14.0f;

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
  void SetAiming(bool aiming) { isAiming_ = aiming; }
  void SetMovementEnabled(bool isEnabled);
  // A shorter lock never shortens a longer one; durations ≤ 0 are ignored.
  void SuspendMovementControl(float duration);
  // Ignored when x or z is not finite; the gathered pull is capped at length 30.
  void QueueAuthoritativeAttraction(const engine::Vec3& acceleration);

  engine::Vec2 MoveInput() const { return moveInput_; }
  engine::Vec3 AimDirection() const { return aimDirection_; }
  bool IsAiming() const { return isAiming_; }
  bool MovementEnabled() const { return movementEnabled_; }
  float MovementControlResumeTime() const { return movementControlResumeTime_; }
  engine::Vec3 PendingAttraction() const { return pendingAttraction_; }
  engine::Vec3 AttractionVelocity() const { return attractionVelocity_; }
  // Tests and prediction seed the attraction velocity directly.
  void SetAttractionVelocity(const engine::Vec3& v) { attractionVelocity_ = v; }

 private:
  bool IsGrounded() const;
  bool IsVoidExposed();
  void Face(float step);

  engine::Ref<ParticipantHealth> health_;
  engine::Vec2 moveInput_{0.0f};
  engine::Vec3 aimDirection_{0.0f, 0.0f, 1.0f};
  bool isAiming_ = false;
  bool movementEnabled_ = true;
  float movementControlResumeTime_ = 0.0f;
  engine::Vec3 pendingAttraction_{0.0f};
  engine::Vec3 attractionVelocity_{0.0f};
};

}  // namespace game
