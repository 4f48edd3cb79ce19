#pragma once
// Per-participant knockback presentation thresholds; raises the knockback feedback cue.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class KnockbackFeedback : public engine::Component {
 public:
  float mediumThreshold = 6.0f;
  float largeThreshold = 12.0f;
  float extremeThreshold = 20.0f;

  // The cue on this object, 0.5 above its position.
  void Play(const engine::Vec3& direction, float appliedMagnitude);
};

}  // namespace game
