/*
 * Treats mode, health and exposure as one state. Incoming values are normalised and compared with
 * the stored ones, so a repeated update stays silent; otherwise the fields are replaced, and then
 * the cue and the event follow.
 */
#include "game/gameplay/participant/ParticipantHealth.h"

#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/GameRules.h"
#include "game/gameplay/participant/ParticipantStatusHook.h"

namespace game {

void ParticipantHealth::OnWake() {
  const ParticipantStatusHook& hook = GetScene().GetWorld().Slot<ParticipantStatusHook>();
  if (hook.onHealthWake) hook.onHealthWake(Owner());
}

bool ParticipantHealth::HealthEnabled() const { return GameRules::For(mode_).HealthEnabled(); }

float ParticipantHealth::Sanitize(float value) {
  // This comes before the range tests, so negative infinity gives full health, not 0.
  if (!std::isfinite(value)) return MaxHealth;
  if (value < 0.0f) return 0.0f;
  if (value > MaxHealth) return MaxHealth;
  return value;
}

void ParticipantHealth::SetState(GameMode mode, float health, bool exposed) {
  const float sanitized = Sanitize(health);
  const GameMode effectiveMode = GameRules::For(mode).Mode();
  const bool effectiveExposed = exposed && GameRules::For(effectiveMode).HealthEnabled();
  if (effectiveMode == mode_ && sanitized == currentHealth_ && effectiveExposed == voidExposed_) return;
  const bool exposureChanged = effectiveExposed != voidExposed_;
  // All three are stored before the cue and the event, so a handler that reads this component sees
  // the new state.
  mode_ = effectiveMode;
  currentHealth_ = sanitized;
  voidExposed_ = effectiveExposed;
  if (sanitized > 0.0f && exposureChanged) CombatFeedback::VoidTransition(&Owner(), effectiveExposed);
  Changed.Invoke();
}

}  // namespace game
