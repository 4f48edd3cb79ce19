/*
 * Hands the cue and its two positions to the current world's effect player, and drops them when
 * none is registered.
 */
#include "game/presentation/CompetitiveSpellFeedback.h"

#include "game/presentation/CombatVFXController.h"

namespace game {

void CompetitiveSpellFeedback::Play(CompetitiveSpellCue cue, const engine::Vec3& origin,
                                    const engine::Vec3& destination) {
  if (CombatVFXController* vfx = CombatVFXController::Instance()) vfx->PlayCompetitive(cue, origin, destination);
}

}  // namespace game
