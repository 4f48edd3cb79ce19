#pragma once
// Presentation tables shared by the combat presentation: spell and Void-theme colours, impact
// tiers, the health-danger ramp and the names of identity-accent parts. Pure functions.
#include <string_view>

#include "engine/render/Color.h"
#include "game/arena/VoidTheme.h"
#include "game/spells/SpellEnums.h"

namespace game {

class PresentationProfile {
 public:
  static engine::Color SpellColor(SpellId spell);
  static engine::Color VoidColor(VoidTheme theme);
  // 4 at 200 and up, 3 at 150, 2 at 100, 1 at 50, else 0.
  static int ImpactTier(float impact);
  // 0 above 30 % health, rising to 1 at no health; 0 when disabled or without health.
  static float HealthDanger(bool enabled, float current, float max);
  // Renderer names holding "Rune", "Band", "Core", "Orb" or "Crest" (case-sensitive).
  static bool IsIdentityAccent(std::string_view name);
};

}  // namespace game
