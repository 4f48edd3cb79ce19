#pragma once
// Forwards one later-spell cue straight to the scene's effect player (no pose, sound or
// vibration). For tools and observers; nothing in the match calls it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/contracts/CombatFeedback.h"

namespace game {

class CompetitiveSpellFeedback : public engine::Component {
 public:
  void Play(CompetitiveSpellCue cue, const engine::Vec3& origin, const engine::Vec3& destination);
};

}  // namespace game
