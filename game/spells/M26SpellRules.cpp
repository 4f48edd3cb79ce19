/*
 * Pure formulas without state: a fan direction for one shard, and a falloff factor and push
 * direction for the meteor, each with a defined answer for degenerate input.
 */
#include "game/spells/M26SpellRules.h"

#include <algorithm>
#include <cmath>

#include "game/spells/PlanarAim.h"

namespace game {

engine::Vec3 M26SpellRules::ShardDirection(const engine::Vec3& forward, std::int32_t index, std::int32_t count,
                                           float totalSpreadDegrees) {
  engine::Vec3 f;
  if (index < 0 || count <= 0 || index >= count || !TryNormalizePlanar(forward, f)) return engine::Vec3(0.0f);
  // A count of 1 is handled apart because count - 1 would divide by zero; t = 0.5 then makes the
  // angle 0. With 5 shards and a spread of 20, index 1 gives t = 0.25 and -10 degrees.
  const float t = count == 1 ? 0.5f : std::clamp(static_cast<float>(index) / static_cast<float>(count - 1), 0.0f, 1.0f);
  const float degrees = -totalSpreadDegrees + 2.0f * totalSpreadDegrees * t;
  return engine::Rotate(engine::YawRotation(degrees), f);
}

float M26SpellRules::MeteorKnockbackScale(float distance, float radius) {
  // The negated comparisons also send a NaN radius or distance to 0.
  if (!(radius > 0.0f) || !(distance <= radius)) return 0.0f;
  // A distance of 2 in a radius of 4 gives 1 - 0.45 * 0.5 = 0.775.
  return 1.0f - 0.45f * std::clamp(distance / radius, 0.0f, 1.0f);
}

engine::Vec3 M26SpellRules::MeteorDirection(const engine::Vec3& center, const engine::Vec3& target,
                                            const engine::Vec3& fallback) {
  engine::Vec3 v = engine::Flatten(target - center);
  // Both limits are squared lengths: 0.0025 stands for 0.05 and 0.0001 for 0.01, so a flattened
  // fallback of 0.01 or shorter gives way to Forward.
  if (engine::SqrMagnitude(v) < 0.0025f) v = engine::Flatten(fallback);
  return engine::SqrMagnitude(v) > 0.0001f ? engine::SafeNormalize(v) : engine::Forward;
}

}  // namespace game
