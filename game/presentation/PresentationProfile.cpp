#include "game/presentation/PresentationProfile.h"

#include <algorithm>
#include <cmath>

namespace game {

engine::Color PresentationProfile::SpellColor(SpellId spell) {
  switch (spell) {
    case SpellId::FireOrb: return {1.0f, 0.38f, 0.08f, 1.0f};
    case SpellId::Repulse: return {0.3f, 0.72f, 1.0f, 1.0f};
    case SpellId::Blink: return {0.55f, 0.3f, 1.0f, 1.0f};
    case SpellId::OrvelleShield: return {0.25f, 0.9f, 1.0f, 1.0f};
    case SpellId::ElectricShock: return {1.0f, 0.88f, 0.23f, 1.0f};
    case SpellId::TimeRewind: return {0.65f, 0.65f, 1.0f, 1.0f};
    case SpellId::GravityWell: return {0.42f, 0.18f, 0.78f, 1.0f};
    case SpellId::RicochetOrb: return {0.2f, 1.0f, 0.62f, 1.0f};
    case SpellId::RiftSwap: return {0.95f, 0.24f, 0.82f, 1.0f};
    case SpellId::Splitter: return {0.15f, 0.78f, 1.0f, 1.0f};
    case SpellId::Meteor: return {1.0f, 0.2f, 0.06f, 1.0f};
    default: return {0.65f, 0.65f, 1.0f, 1.0f};
  }
}

engine::Color PresentationProfile::VoidColor(VoidTheme theme) {
  switch (theme) {
    case VoidTheme::Lava: return {1.0f, 0.3f, 0.055f, 1.0f};
    case VoidTheme::Poison: return {0.5f, 0.85f, 0.18f, 1.0f};
    case VoidTheme::Vacuum: return {0.45f, 0.7f, 0.95f, 1.0f};
    case VoidTheme::Storm: return {0.8f, 0.85f, 1.0f, 1.0f};
    default: return {0.75f, 0.35f, 1.0f, 1.0f};
  }
}

CastPose PresentationProfile::Pose(SpellId spell) {
  switch (spell) {
    case SpellId::Repulse: return CastPose::RadialCast;
    case SpellId::Blink: return CastPose::MobilityCast;
    case SpellId::OrvelleShield: return CastPose::SelfDefenseCast;
    case SpellId::TimeRewind: return CastPose::TemporalCast;
    default: return CastPose::ForwardCast;
  }
}

int PresentationProfile::ImpactTier(float impact) {
  if (impact >= 200.0f) return 4;
  if (impact >= 150.0f) return 3;
  if (impact >= 100.0f) return 2;
  if (impact >= 50.0f) return 1;
  return 0;
}

float PresentationProfile::HealthDanger(bool enabled, float current, float max) {
  if (!enabled || !(current > 0.0f) || !(max > 0.0f)) return 0.0f;
  return std::clamp((0.3f - current / max) / 0.3f, 0.0f, 1.0f);
}

engine::Vec3 PresentationProfile::VisualVelocity(const engine::Vec3& delta, float dt) {
  if (!(dt > 0.0001f) || !engine::IsFinite(delta)) return engine::Vec3(0.0f);
  if (engine::SqrMagnitude(delta) >= 2.25f) return engine::Vec3(0.0f);
  engine::Vec3 velocity = engine::Vec3(delta.x, 0.0f, delta.z) / dt;
  const float squared = engine::SqrMagnitude(velocity);
  if (squared > 324.0f) velocity *= 18.0f / std::sqrt(squared);
  return velocity;
}

bool PresentationProfile::IsIdentityAccent(std::string_view name) {
  for (std::string_view part : {"Rune", "Band", "Core", "Orb", "Crest"}) {
    if (name.find(part) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace game
