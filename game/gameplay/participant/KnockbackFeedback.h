#pragma once
// Per-participant knockback presentation thresholds on the applied knockback magnitude; raises
// the knockback feedback cue. Validation keeps them ordered: large is raised to at least medium,
// then extreme to at least large (it runs when the component wakes).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class KnockbackFeedback : public engine::Component {
 public:
  float mediumThreshold = 12.0f;
  float largeThreshold = 20.0f;
  float extremeThreshold = 30.0f;

  void OnWake() override { Validate(); }
  void Validate();
  // The cue on this object, 0.5 above its position.
  void Play(const engine::Vec3& direction, float appliedMagnitude);
};

}  // namespace game
