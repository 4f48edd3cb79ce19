// Gravity well, reflection, rift swap, splitter and meteor.
#include "game/gameplay/LocalGameplayAuthority.h"

namespace game {

void LocalGameplayAuthority::TickGravityWells() {}

void LocalGameplayAuthority::TickMeteors() {}

void LocalGameplayAuthority::ClearSpellEffectState() {}

// Answers false for every hit and leaves `reflected` untouched, so the caller must not read it
// afterwards.
bool LocalGameplayAuthority::TryReflectHit(const SpellHitRequest& request, const CastRecord& cast,
                                           const engine::Vec3& direction, SpellHitResult& reflected) {
  return false;
}

// Refuses every swap with InvalidTarget through RejectHit; neither the cast record nor the
// direction affects the result.
SpellHitResult LocalGameplayAuthority::ResolveRiftSwap(const SpellHitRequest& request, const CastRecord& cast,
                                                       const engine::Vec3& direction) {
  return RejectHit(request, GameplayRejectionReason::InvalidTarget);
}

}  // namespace game
