/*
 * Builds a bot's move from separate vectors without keeping state. WalkingDirection picks the
 * basic heading from the target distance, using the side vector from CirclingVector. EdgePush and
 * PillarPush supply corrections, and Combine adds the three and limits the length.
 */
#include "game/gameplay/bots/BotSteering.h"

#include <algorithm>
#include <cmath>

namespace game::BotSteering {
namespace {

// With inner 7 and extent 10, an offset of 8.5 is halfway through the band and returns -0.5. Past
// the edge the push stays at full size.
float AxisPush(float offset, float inner, float extent) {
  const float width = extent - inner;
  const float distance = std::fabs(offset);
  float k = 0.0f;
  if (width > 0.0f) {
    k = (distance - inner) / width;
  } else if (distance > inner) {
    // The band shrank to the centre: anywhere off it is at the edge.
    k = 1.0f;
  }
  // Written as a negation so that a NaN also ends in no push.
  if (!(k > 0.0f)) return 0.0f;
  return -(offset >= 0.0f ? 1.0f : -1.0f) * std::min(k, 1.0f);
}

}  // namespace

engine::Vec3 CirclingVector(const engine::Vec3& t, float strafeDirection) {
  return engine::Vec3(t.z, 0.0f, -t.x) * strafeDirection;
}

engine::Vec3 WalkingDirection(float distance, const engine::Vec3& t, const engine::Vec3& circling,
                              const Distances& distances) {
  if (distance < distances.tooClose) return -t;
  // Half a part sideways to one part back points about 27 degrees off a straight retreat.
  if (distance < distances.preferredMinimum) return engine::SafeNormalize(0.5f * circling - t);
  if (distance > distances.preferredMaximum) return t;
  return circling;
}

engine::Vec3 EdgePush(const engine::Vec3& position, const engine::Vec3& centre, float extent, float dangerDistance,
                      float strength) {
  if (!(dangerDistance > 0.0f) || !engine::IsFinite(position)) return engine::Vec3(0.0f);
  if (!std::isfinite(extent) || extent < 0.0f) extent = 0.0f;
  // When the band is wider than the extent, it starts at the centre: extent 2 with danger distance
  // 3 gives inner 0.
  const float inner = std::max(0.0f, extent - dangerDistance);
  const engine::Vec3 offset = position - centre;
  const engine::Vec3 push(AxisPush(offset.x, inner, extent), 0.0f, AxisPush(offset.z, inner, extent));
  return push * strength;
}

float CollapsingSafeExtent(int warningRegion, float innerRegionExtent, float currentSafeExtent) {
  const float extent = warningRegion > 0 ? innerRegionExtent - 1.0f : currentSafeExtent - 1.0f;
  return std::isfinite(extent) ? std::max(0.0f, extent) : 0.0f;
}

engine::Vec3 PillarPush(const engine::Vec3& position, std::span<const engine::Vec2> pillars,
                        const engine::Vec3& circling) {
  engine::Vec3 push(0.0f);
  for (const engine::Vec2& pillar : pillars) {
    const engine::Vec3 away(position.x - pillar.x, 0.0f, position.z - pillar.y);
    const float s = engine::Magnitude(away);
    if (!(s < PillarAvoidanceRadius)) continue;
    // Full weight within 1.2 of the pillar, fading to 0 at 2.4; a distance of 1.8 gives 0.5.
    const float w = std::clamp((PillarAvoidanceRadius - s) / PillarAvoidanceFalloff, 0.0f, 1.0f);
    push += PillarAvoidanceStrength * w * (engine::SafeNormalize(away) + circling);
  }
  return push;
}

engine::Vec3 Combine(const engine::Vec3& walking, const engine::Vec3& edgePush, const engine::Vec3& pillarPush) {
  const engine::Vec3 sum = walking + edgePush + pillarPush;
  // Shorter sums keep their length, so pushes that oppose the walk slow the bot down.
  return engine::SqrMagnitude(sum) > 1.0f ? engine::SafeNormalize(sum) : sum;
}

engine::Vec3 TurnAboutUp(const engine::Vec3& v, float degrees) {
  const float radians = degrees * engine::Deg2Rad;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  return engine::Vec3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

}  // namespace game::BotSteering
