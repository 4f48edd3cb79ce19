/*
 * Keeps impact within its limits and derives the knockback factor from it.
 */
#include "game/gameplay/participant/PlayerImpact.h"

#include <algorithm>
#include <cmath>

namespace game {

float PlayerImpact::Limit(double value) {
  // NaN needs its own test: every ordered comparison with it is false, so it would reach the cast.
  if (std::isnan(value) || value <= 0.0) return MinimumImpact;
  if (value >= MaximumImpact) return MaximumImpact;
  return static_cast<float>(value);
}

void PlayerImpact::ApplyAuthoritativeImpact(float value) { currentImpact_ = Limit(value); }

float PlayerImpact::CalculateKnockbackMultiplier(float impact) {
  const float clamped = std::isnan(impact) ? 0.0f : std::clamp(impact, MinimumImpact, MaximumImpact);
  // Impact 150 gives 2.5; the limits give 1 and 4.
  return 1.0f + clamped / 100.0f;
}

float PlayerImpact::CalculateImpact(float current, float amount) {
  const float c = Limit(current);
  if (!std::isfinite(amount)) return c;
  return Limit(static_cast<double>(c) + static_cast<double>(amount));
}

}  // namespace game
