#pragma once
// Where the locally owned online participant is shown: its smoothed predicted pose, which can
// lead the object's own transform. Implemented by the networked participant; offline
// participants carry none and aim from their transform.
#include "engine/core/Math.h"

namespace game {

class ILocalPresentationPose {
 public:
  virtual ~ILocalPresentationPose() = default;
  virtual engine::Vec3 LocalPresentationPosition() const = 0;
};

}  // namespace game
