#include "game/gameplay/participant/PlayerMovementSimulation.h"

#include <algorithm>
#include <cmath>

namespace game {

engine::Vec2 PlayerMovementSimulation::SanitizeInput(const engine::Vec2& input) {
  if (!engine::IsFinite(input)) return engine::Vec2(0.0f);
  const float sqr = engine::SqrMagnitude(input);
  if (sqr > 1.0f) return input / std::sqrt(sqr);
  return input;
}

engine::Vec3 PlayerMovementSimulation::CalculatePlanarVelocity(const engine::Vec2& input, float speed) {
  const engine::Vec2 s = SanitizeInput(input);
  const float k = std::max(speed, 0.0f);
  return engine::Vec3(k * s.x, 0.0f, k * s.y);
}

engine::Vec3 PlayerMovementSimulation::IntegratePosition(const engine::Vec3& position, const engine::Vec2& input,
                                                         float speed, float deltaTime) {
  const engine::Vec2 s = SanitizeInput(input);
  const float k = std::max(speed, 0.0f);
  const float d = std::max(deltaTime, 0.0f);
  return engine::Vec3(position.x + d * k * s.x, position.y, position.z + d * k * s.y);
}

engine::Quat PlayerMovementSimulation::IntegrateFacing(const engine::Quat& rotation, const engine::Vec2& movement,
                                                       const engine::Vec3& aimDirection, bool isAiming,
                                                       float movementRotationSpeed, float aimRotationSpeed,
                                                       float deltaTime) {
  engine::Vec3 target;
  float threshold;
  if (isAiming) {
    target = engine::Flatten(aimDirection);
    threshold = DirectionEpsilon;
  } else {
    const engine::Vec2 s = SanitizeInput(movement);
    target = engine::Vec3(s.x, 0.0f, s.y);
    threshold = MovementFacingSqrEpsilon;
  }
  if (!engine::IsFinite(target) || engine::SqrMagnitude(target) < threshold) return rotation;

  const float speed = std::max(isAiming ? aimRotationSpeed : movementRotationSpeed, 0.0f);
  const float dt = std::max(deltaTime, 0.0f);
  const engine::Quat targetRotation = engine::LookRotation(engine::SafeNormalize(target), engine::Up);

  const float c = std::min(std::fabs(engine::Dot(rotation, targetRotation)), 1.0f);
  if (c > 0.999999f) return targetRotation;
  const float angle = 2.0f * std::acos(c) * engine::Rad2Deg;
  if (angle == 0.0f) return targetRotation;
  const float t = std::min(speed * dt / angle, 1.0f);
  return engine::SlerpUnclamped(rotation, targetRotation, t);
}

}  // namespace game
