#include "game/gameplay/participant/KnockbackFeedback.h"

#include "engine/core/Entity.h"
#include "game/contracts/CombatFeedback.h"

namespace game {

void KnockbackFeedback::Play(const engine::Vec3& direction, float appliedMagnitude) {
  CombatFeedback::Knockback(&Owner(), GetTransform().Position() + engine::Up * 0.5f, direction, appliedMagnitude,
                            mediumThreshold, largeThreshold, extremeThreshold);
}

}  // namespace game
