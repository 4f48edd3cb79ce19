#pragma once
// The presentation tables every effect, overlay and wizard look shares: spell and Void colours,
// cast poses, impact tiers, the low-health danger ramp, the planar velocity a wizard shows and
// the renderer names that carry a participant's identity accent. Pure functions of their input.
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "game/arena/VoidTheme.h"
#include "game/presentation/DuelistState.h"
#include "game/spells/SpellEnums.h"

namespace game {

class PresentationProfile {
 public:
  // Opaque; unknown ids (None included) are lilac.
  static engine::Color SpellColor(SpellId spell);
  // Opaque; Orvelle and unknown themes are violet.
  static engine::Color VoidColor(VoidTheme theme);
  static CastPose Pose(SpellId spell);
  // 0..4 at impact 50, 100, 150, 200.
  static int ImpactTier(float impact);
  // 0 above 30 % health, rising to 1 at no health; 0 when disabled or without health.
  static float HealthDanger(bool enabled, float current, float max);
  // Planar velocity from one frame's position change: zero for a jump of 1.5 units or more (a
  // teleport) or a tiny dt, capped at 18 units per second.
  static engine::Vec3 VisualVelocity(const engine::Vec3& delta, float dt);
  // Renderer names whose parts keep the identity accent ("Rune", "Band", "Core", "Orb", "Crest").
  static bool IsIdentityAccent(std::string_view name);
};

}  // namespace game
