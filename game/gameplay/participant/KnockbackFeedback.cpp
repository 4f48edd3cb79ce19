/*
 * Orders the three cue thresholds and hands them, with the applied magnitude, to the shared combat
 * cue.
 */
#include "game/gameplay/participant/KnockbackFeedback.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "game/contracts/CombatFeedback.h"

namespace game {

void KnockbackFeedback::Validate() {
  // Large is settled first because extreme is compared with the raised value: 25, 20, 10 becomes
  // 25, 25, 25.
  largeThreshold = std::max(largeThreshold, mediumThreshold);
  extremeThreshold = std::max(extremeThreshold, largeThreshold);
}

void KnockbackFeedback::Play(const engine::Vec3& direction, float appliedMagnitude) {
  CombatFeedback::Knockback(&Owner(), GetTransform().Position() + engine::Up * 0.5f, direction, appliedMagnitude,
                            mediumThreshold, largeThreshold, extremeThreshold);
}

}  // namespace game
