#include "game/presentation/PresentationProfile.h"

namespace game {

engine::Color PresentationProfile::SpellColor(SpellId spell) {
  switch (spell) {
    case SpellId::FireOrb: return {1.0f, 0.38f, 0.08f};
    case SpellId::Repulse: return {0.3f, 0.72f, 1.0f};
    case SpellId::Blink: return {0.55f, 0.3f, 1.0f};
    case SpellId::OrvelleShield: return {0.25f, 0.9f, 1.0f};
    case SpellId::ElectricShock: return {1.0f, 0.88f, 0.23f};
    case SpellId::TimeRewind: return {0.65f, 0.65f, 1.0f};
    case SpellId::GravityWell: return {0.42f, 0.18f, 0.78f};
    case SpellId::RicochetOrb: return {0.2f, 1.0f, 0.62f};
    case SpellId::RiftSwap: return {0.95f, 0.24f, 0.82f};
    case SpellId::Splitter: return {0.15f, 0.78f, 1.0f};
    case SpellId::Meteor: return {1.0f, 0.2f, 0.06f};
    default: return {0.65f, 0.65f, 1.0f};
  }
}

}  // namespace game
