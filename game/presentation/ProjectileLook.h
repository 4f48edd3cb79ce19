#pragma once
// The shared projectile template's look, as the scene builder hooks it into the template:
// Dress gives a new projectile object its trail (on the body) and its "FireCore" child (a glowing
// sphere under it) with the fire orb's flame; Style turns it into the look of its spell once the spell and kind are known
// (M25ProjectilePresentation::Configure).
#include "game/contracts/GameplayRecords.h"
#include "game/spells/SpellEnums.h"

namespace engine {
class Entity;
}

namespace game {

struct ProjectileLook {
  // Enough ring for the longest trail: 0.24 s at 40 units a second, a point every 0.08.
  static constexpr int TrailPoints = 128;
  static constexpr float CoreGlowScale = 1.5f;

  static void Dress(engine::Entity& projectile);
  static void Style(engine::Entity& projectile, SpellId spell, ProjectileKind kind);
};

}  // namespace game
