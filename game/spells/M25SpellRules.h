#pragma once
// Small rules shared by the authority and the projectiles: ricochet bounces and the shield's
// perfect reflection.
#include <cstdint>

#include "engine/core/Math.h"

namespace game {

class M25SpellRules {
 public:
  // A ricochet orb never bounces more than this, whatever its upgrades say.
  static constexpr std::int32_t MaximumRicochetBounces = 4;

  // 0 <= bounceCount < clamp(maximumBounces, 0, 4).
  static bool CanRicochetBounce(std::int32_t bounceCount, std::int32_t maximumBounces);
  // The incoming direction mirrored on the surface, flattened and normalised; zero when the
  // result is too short to be a ground direction.
  static engine::Vec3 ReflectPlanar(const engine::Vec3& incoming, const engine::Vec3& surfaceNormal);
  // The window is set (> 0), the shield still up (now < shieldExpires) and now <= reflectionExpires.
  static bool IsPerfectReflectionActive(double now, double shieldExpires, double reflectionExpires);
};

}  // namespace game
