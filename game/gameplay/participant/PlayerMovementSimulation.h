#pragma once
// The movement arithmetic shared by the simulating side and the owner's local prediction, so
// both reach the same result from the same input. Pure functions.
#include "engine/core/Math.h"

namespace game {

struct PlayerMovementSimulation {
  static constexpr float DirectionEpsilon = 0.0001f;
  // A walking input shorter than 0.15 does not turn the body.
  static constexpr float MovementFacingSqrEpsilon = 0.0225f;

  // (0, 0) when a component is not finite; unit length when longer than 1; else unchanged.
  static engine::Vec2 SanitizeInput(const engine::Vec2& input);
  static engine::Vec3 CalculatePlanarVelocity(const engine::Vec2& input, float speed);
  static engine::Vec3 IntegratePosition(const engine::Vec3& position, const engine::Vec2& input, float speed,
                                        float deltaTime);
  // Turns toward the aim (when aiming) or the walking direction by at most speed·dt degrees,
  // landing exactly on the target when within reach.
  static engine::Quat IntegrateFacing(const engine::Quat& rotation, const engine::Vec2& movement,
                                      const engine::Vec3& aimDirection, bool isAiming, float movementRotationSpeed,
                                      float aimRotationSpeed, float deltaTime);
  static bool IsFinite(float value) { return engine::IsFinite(value); }
};

}  // namespace game
