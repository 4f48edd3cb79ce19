#pragma once
#include "engine/core/Math.h"

namespace game {

// Applies the knockback the authority decided.
class IKnockbackReceiver {
 public:
  virtual ~IKnockbackReceiver() = default;
  virtual void ApplyAuthoritativeKnockback(const engine::Vec3& direction, float force) = 0;
};

}  // namespace game
