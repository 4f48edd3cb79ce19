/*
 * Turns vectors into unit directions on the ground plane; OutwardDirection tries the offset, then
 * the fallback, then Forward, so coinciding points still get an answer.
 */
#include "game/gameplay/contracts/PlanarDirection.h"

namespace game {

bool TryPlanarDirection(const engine::Vec3& v, engine::Vec3& direction) {
  const engine::Vec3 flat = engine::Flatten(v);
  // On failure the caller's direction is left unchanged.
  if (!engine::IsFinite(flat) || engine::SqrMagnitude(flat) < PlanarDirectionEpsilon) return false;
  direction = engine::SafeNormalize(flat);
  return true;
}

engine::Vec3 OutwardDirection(const engine::Vec3& from, const engine::Vec3& to, const engine::Vec3& fallback) {
  engine::Vec3 d;
  if (TryPlanarDirection(to - from, d)) return d;
  if (TryPlanarDirection(fallback, d)) return d;
  return engine::Forward;
}

}  // namespace game
