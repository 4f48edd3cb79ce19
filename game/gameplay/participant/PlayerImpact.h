#pragma once
// The knockback amplifier: 0 to 300; knockback is multiplied by 1 + impact/100.
#include "engine/core/Component.h"

namespace game {

class PlayerImpact : public engine::Component {
 public:
  static constexpr float MinimumImpact = 0.0f;
  static constexpr float MaximumImpact = 300.0f;

  float CurrentImpact() const { return currentImpact_; }
  // NaN or ≤ 0 stores 0; ≥ 300 (infinity included) stores 300.
  void ApplyAuthoritativeImpact(float value);
  void ResetAuthoritativeImpact() { currentImpact_ = 0.0f; }
  float GetKnockbackMultiplier() const { return CalculateKnockbackMultiplier(currentImpact_); }

  static float CalculateKnockbackMultiplier(float impact);
  // current (limited) + amount, summed in double and limited; a non-finite amount keeps current.
  static float CalculateImpact(float current, float amount);
  static float Limit(double value);

 private:
  float currentImpact_ = 0.0f;
};

}  // namespace game
