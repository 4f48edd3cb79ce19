#pragma once
// The wizard's animation states (the animator integer "State") and cast poses (the animator
// float "CastPose"), shared by the effect tables and the wizard's animation.
#include <cstdint>

namespace game {

enum class DuelistState : std::int32_t {
  Idle = 0,
  Move = 1,
  Cast = 2,
  Hit = 3,
  Knockback = 4,
  Blink = 5,
  Shield = 6,
  ElectricShockCast = 7,
  TimeRewind = 8,
  VoidExposed = 9,
  Eliminated = 10,
  Victory = 11,
};
inline constexpr int DuelistStateCount = 12;

enum class CastPose : std::int32_t {
  ForwardCast = 0,
  RadialCast = 1,
  SelfDefenseCast = 2,
  MobilityCast = 3,
  TemporalCast = 4,
};
inline constexpr int CastPoseCount = 5;

}  // namespace game
