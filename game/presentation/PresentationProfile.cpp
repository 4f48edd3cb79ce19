#include "game/presentation/PresentationProfile.h"

#include <cmath>

namespace game {

CastPose PresentationProfile::Pose(SpellId spell) {
  switch (spell) {
    case SpellId::Repulse: return CastPose::RadialCast;
    case SpellId::Blink: return CastPose::MobilityCast;
    case SpellId::OrvelleShield: return CastPose::SelfDefenseCast;
    case SpellId::TimeRewind: return CastPose::TemporalCast;
    default: return CastPose::ForwardCast;
  }
}

engine::Vec3 PresentationProfile::VisualVelocity(const engine::Vec3& delta, float dt) {
  if (!(dt > 0.0001f) || !engine::IsFinite(delta)) return engine::Vec3(0.0f);
  if (engine::SqrMagnitude(delta) >= 2.25f) return engine::Vec3(0.0f);
  engine::Vec3 velocity = engine::Flatten(delta) / dt;
  const float sqr = engine::SqrMagnitude(velocity);
  if (sqr > 324.0f) velocity *= 18.0f / std::sqrt(sqr);
  return velocity;
}

}  // namespace game
