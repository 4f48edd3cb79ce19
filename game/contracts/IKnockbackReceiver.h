#pragma once
// What the authority's hit resolution calls on the struck participant to apply the knockback it
// decided: `direction` is used flattened onto the ground, `force` is the impulse's strength. A
// force that is not above 0, or a direction without a usable planar part, changes nothing.
#include "engine/core/Math.h"

namespace game {

class IKnockbackReceiver {
 public:
  virtual ~IKnockbackReceiver() = default;
  virtual void ApplyAuthoritativeKnockback(const engine::Vec3& direction, float force) = 0;
};

}  // namespace game
