#pragma once
// The touch aim preview as the input sees it: a line from the wizard along the aim, either of a
// length or up to a destination. Implemented by the presentation's aim line; the touch input
// only shows and hides it.
#include "engine/core/Math.h"

namespace game {

class IAimPreview {
 public:
  virtual ~IAimPreview() = default;
  // Along the ground part of `direction` for max(length, 0.1) units, without a marker.
  virtual void ShowDirection(const engine::Vec3& direction, float length) = 0;
  // Along the ground part of `direction`, as far as `destination` lies from the wizard on the
  // ground (at least 0.1), with the marker at the destination.
  virtual void ShowDestination(const engine::Vec3& direction, const engine::Vec3& destination) = 0;
  virtual void Hide() = 0;
};

}  // namespace game
