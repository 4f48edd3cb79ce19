/*
 * Stateless tests and vector arithmetic: counts, times and directions come in as arguments, and
 * nothing is remembered between calls.
 */
#include "game/spells/M25SpellRules.h"

#include <algorithm>

#include "game/spells/PlanarAim.h"

namespace game {

bool M25SpellRules::CanRicochetBounce(std::int32_t bounceCount, std::int32_t maximumBounces) {
  // A maximum of 6 is clamped to 4, so counts 0 to 3 pass and 4 is refused. A negative maximum
  // becomes 0 and refuses every count.
  return bounceCount >= 0 && bounceCount < std::clamp(maximumBounces, 0, MaximumRicochetBounces);
}

engine::Vec3 M25SpellRules::ReflectPlanar(const engine::Vec3& incoming, const engine::Vec3& surfaceNormal) {
  const engine::Vec3 in = engine::SafeNormalize(incoming);
  const engine::Vec3 normal = engine::SafeNormalize(surfaceNormal);
  // Incoming (0.6, 0, 0.8) on the normal (-1, 0, 0) has a dot product of -0.6 and gives (-0.6, 0,
  // 0.8).
  const engine::Vec3 reflected = in - 2.0f * glm::dot(in, normal) * normal;
  engine::Vec3 unit;
  return TryNormalizePlanar(reflected, unit) ? unit : engine::Vec3(0.0f);
}

bool M25SpellRules::IsPerfectReflectionActive(double now, double shieldExpires, double reflectionExpires) {
  return reflectionExpires > 0.0 && now < shieldExpires && now <= reflectionExpires;
}

}  // namespace game
