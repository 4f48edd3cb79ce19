#include "engine/core/Time.h"

#include <cmath>

namespace engine {

void Time::SetTimeScale(float scale) { timeScale_ = (std::isfinite(scale) && scale > 0.0f) ? scale : 0.0f; }

void Time::SetFixedDeltaTime(float step) {
  // Below a tenth of a millisecond the step loop could stop advancing on large clocks.
  if (std::isfinite(step) && step >= 0.0001f) fixedDeltaTime_ = step;
}

}  // namespace engine
