// Safe ground as a blink sees it, answered from the scene's arena controller and the caster's
// health mode (the blink executor lives below the arena and the participant components).
#include "engine/core/Entity.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantHealth.h"

namespace game {

bool LocalGameplayAuthority::TryGetCollapsingBlinkExtent(float& extent) const {
  const OrvelleCollapseController* arena = arena_.Get();
  if (!arena || !arena->IsDynamic()) return false;
  extent = arena->BlinkExtent();
  return true;
}

bool LocalGameplayAuthority::IsOnCollapsingSafeGround(const engine::Vec3& point, float clearance) const {
  const OrvelleCollapseController* arena = arena_.Get();
  return arena && arena->IsDynamic() && arena->Contains(point, clearance);
}

bool LocalGameplayAuthority::IsHealthEnabled(const engine::Entity& participant) const {
  if (const auto* health = participant.Find<ParticipantHealth>()) return health->HealthEnabled();
  return rules_->HealthEnabled();
}

}  // namespace game
