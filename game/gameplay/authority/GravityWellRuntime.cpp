#include "game/gameplay/authority/GravityWellRuntime.h"

namespace game {
namespace {

// Closer than this the pull has no stable direction.
constexpr float DeadZone = 0.05f;

}  // namespace

engine::Vec3 GravityWellRuntime::Acceleration(const engine::Vec3& position) const {
  if (!(PullStrength > 0.0f) || !(Radius > 0.0f)) return engine::Vec3(0.0f);
  const engine::Vec3 toCenter = engine::Flatten(Center - position);
  const float distance = engine::Magnitude(toCenter);
  if (!(distance > DeadZone) || !(distance < Radius)) return engine::Vec3(0.0f);
  return toCenter / distance * ((1.0f - distance / Radius) * PullStrength);
}

}  // namespace game
