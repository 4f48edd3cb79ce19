/*
 * Computes movement from the state, command, tuning and time passed in, and keeps nothing between
 * calls. Step tests its cases in a fixed order, kinematic, locked, airborne, then steered, and
 * only the last sets a new velocity. The other functions limit input, aim, lock time and
 * attraction before they are stored or used, and turn the facing at a limited rate.
 */
#include "game/gameplay/participant/PlayerMovementSimulation.h"

#include <algorithm>
#include <cmath>

namespace game {

PlayerMovementSimulation::StepResult PlayerMovementSimulation::Step(const State& state, const Command& command,
                                                                    const Tuning& tuning, float now,
                                                                    float deltaTime, GroundQuery ground) {
  // Starts as a copy, so whatever a branch leaves alone carries over, such as the lock time and
  // the velocity.
  StepResult result{state, Outcome::Inert};
  State& next = result.state;
  next.grounded = false;
  if (state.kinematic) {
    next.pendingAttraction = engine::Vec3(0.0f);
    next.attractionVelocity = engine::Vec3(0.0f);
    return result;
  }
  const engine::Vec3 attraction = state.pendingAttraction;
  next.pendingAttraction = engine::Vec3(0.0f);  // consumed every step, used or not

  // The lock covers the times before controlResumeTime; at exactly that time steering is free
  // again.
  if (!state.movementEnabled || now < state.controlResumeTime) {
    next.attractionVelocity = engine::Vec3(0.0f);
    result.outcome = Outcome::Locked;  // a knockback plays out undisturbed
    return result;
  }
  // Asked only here, so kinematic and locked steps cost no probe and report no ground. An empty
  // query counts as airborne.
  next.grounded = ground && ground();
  if (!next.grounded) {
    // The body keeps its velocity in the air, but the built-up attraction is dropped and starts
    // from zero after landing.
    next.attractionVelocity = engine::Vec3(0.0f);
    result.outcome = Outcome::Airborne;
    // In the air only aiming turns the body; walking input does not.
    if (command.isAiming) {
      next.facing = IntegrateFacing(state.facing, command.moveInput, command.aimDirection, true,
                                    tuning.movementRotationSpeed, tuning.aimRotationSpeed, deltaTime);
      result.turned = true;
    }
    return result;
  }
  next.attractionVelocity = AdvanceAttraction(state.attractionVelocity, attraction, deltaTime);
  const engine::Vec3 planar = SteeredPlanarVelocity(command.moveInput, tuning.movementSpeed, next.attractionVelocity);
  // Vertical speed stays as the body had it, so steering does not cancel a fall or a lift.
  next.velocity = engine::Vec3(planar.x, state.velocity.y, planar.z);
  next.facing = IntegrateFacing(state.facing, command.moveInput, command.aimDirection, command.isAiming,
                                tuning.movementRotationSpeed, tuning.aimRotationSpeed, deltaTime);
  result.turned = true;
  result.outcome = Outcome::Steered;
  return result;
}

engine::Vec2 PlayerMovementSimulation::StoredMoveInput(const engine::Vec2& input, bool movementEnabled) {
  return movementEnabled ? SanitizeInput(input) : engine::Vec2(0.0f);
}

engine::Vec3 PlayerMovementSimulation::StoredAim(const engine::Vec3& previous, const engine::Vec3& direction) {
  const engine::Vec3 flat(direction.x, 0.0f, direction.z);
  // Non-finite parts would store a NaN facing.
  if (!engine::IsFinite(flat)) return previous;
  const float sqr = engine::SqrMagnitude(flat);
  // The height is dropped and the rest scaled to length 1: (3, 5, 4) becomes (0.6, 0, 0.8).
  return sqr >= DirectionEpsilon ? flat / std::sqrt(sqr) : previous;
}

float PlayerMovementSimulation::ExtendedLock(float resumeTime, float now, float duration) {
  if (!(duration > 0.0f)) return resumeTime;
  // With a lock until 5.0 and now at 4.8, a duration of 0.35 extends it to 5.15, while 0.1 would
  // end at 4.9 and leaves 5.0.
  return std::max(resumeTime, now + duration);
}

engine::Vec3 PlayerMovementSimulation::GatheredAttraction(const engine::Vec3& pending,
                                                          const engine::Vec3& acceleration) {
  // Height is not tested because flattening drops it; a NaN in x or z would spoil the whole sum.
  if (!engine::IsFinite(acceleration.x) || !engine::IsFinite(acceleration.z)) return pending;
  // Capped after each addition: two pulls of 20 in the same direction gather 30, not 40.
  return engine::ClampMagnitude(pending + engine::Flatten(acceleration), MaximumPendingAttraction);
}

engine::Vec3 PlayerMovementSimulation::AdvanceAttraction(const engine::Vec3& attractionVelocity,
                                                         const engine::Vec3& attraction, float deltaTime) {
  // A very faint pull counts as none; the velocity then falls toward zero at a constant rate
  // without passing it.
  if (engine::SqrMagnitude(attraction) > DirectionEpsilon) {
    return engine::ClampMagnitude(attractionVelocity + attraction * deltaTime, MaximumAttractionSpeed);
  }
  return engine::MoveTowards(attractionVelocity, engine::Vec3(0.0f), AttractionReleaseAcceleration * deltaTime);
}

engine::Vec3 PlayerMovementSimulation::SteeredPlanarVelocity(const engine::Vec2& input, float speed,
                                                             const engine::Vec3& attractionVelocity) {
  const engine::Vec2 s = SanitizeInput(input);
  const float k = std::max(speed, 0.0f);
  // Input y runs along world z. The cap applies to the sum, so walking can counter a pull: speed 6
  // with input x 1 against -4 leaves 2.
  const engine::Vec3 planar(k * s.x + attractionVelocity.x, 0.0f, k * s.y + attractionVelocity.z);
  return engine::ClampMagnitude(planar, MaximumPlanarSpeed);
}

engine::Vec2 PlayerMovementSimulation::SanitizeInput(const engine::Vec2& input) {
  if (!engine::IsFinite(input)) return engine::Vec2(0.0f);
  const float sqr = engine::SqrMagnitude(input);
  // Only long input is shortened: (3, 4) becomes (0.6, 0.8), while (0.3, 0.4) keeps its length of
  // 0.5 and walks at half speed.
  if (sqr > 1.0f) return input / std::sqrt(sqr);
  return input;
}

// The walking part alone, without attraction and without the planar cap.
engine::Vec3 PlayerMovementSimulation::CalculatePlanarVelocity(const engine::Vec2& input, float speed) {
  const engine::Vec2 s = SanitizeInput(input);
  const float k = std::max(speed, 0.0f);
  return engine::Vec3(k * s.x, 0.0f, k * s.y);
}

engine::Vec3 PlayerMovementSimulation::IntegratePosition(const engine::Vec3& position, const engine::Vec2& input,
                                                         float speed, float deltaTime) {
  const engine::Vec2 s = SanitizeInput(input);
  const float k = std::max(speed, 0.0f);
  // Negative time counts as 0, like negative speed, so neither moves the position backward. Speed
  // 6 with input (0, 1) over 0.5 seconds adds 3 to z.
  const float d = std::max(deltaTime, 0.0f);
  return engine::Vec3(position.x + d * k * s.x, position.y, position.z + d * k * s.y);
}

engine::Quat PlayerMovementSimulation::IntegrateFacing(const engine::Quat& rotation, const engine::Vec2& movement,
                                                       const engine::Vec3& aimDirection, bool isAiming,
                                                       float movementRotationSpeed, float aimRotationSpeed,
                                                       float deltaTime) {
  engine::Vec3 target;
  float threshold;
  // While aiming, the walking direction is ignored, even when the aim is too short to turn toward.
  if (isAiming) {
    target = engine::Flatten(aimDirection);
    threshold = DirectionEpsilon;
  } else {
    const engine::Vec2 s = SanitizeInput(movement);
    target = engine::Vec3(s.x, 0.0f, s.y);
    threshold = MovementFacingSqrEpsilon;
  }
  // Without a usable target the facing stays, so a participant that stops walking does not turn.
  if (!engine::IsFinite(target) || engine::SqrMagnitude(target) < threshold) return rotation;

  const float speed = std::max(isAiming ? aimRotationSpeed : movementRotationSpeed, 0.0f);
  const float dt = std::max(deltaTime, 0.0f);
  const engine::Quat targetRotation = engine::LookRotation(engine::SafeNormalize(target), engine::Up);

  // A quaternion and its negative are the same rotation, hence the absolute value. Rounding can
  // lift the dot above 1, where acos would give NaN.
  const float c = std::min(std::fabs(engine::Dot(rotation, targetRotation)), 1.0f);
  // Within about 0.16 degrees the turn snaps to the target, which also avoids dividing by a tiny
  // angle below.
  if (c > 0.999999f) return targetRotation;
  const float angle = 2.0f * std::acos(c) * engine::Rad2Deg;
  if (angle == 0.0f) return targetRotation;
  // The share of the remaining angle covered in this step: 540 degrees per second over 0.02
  // seconds is 10.8, so a 90 degree turn gives 0.12. The cap at 1 prevents overshoot.
  const float t = std::min(speed * dt / angle, 1.0f);
  return engine::SlerpUnclamped(rotation, targetRotation, t);
}

}  // namespace game
