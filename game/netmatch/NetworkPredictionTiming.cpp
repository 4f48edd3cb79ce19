/*
 * Limits a frame's step against a marker the caller keeps between calls.
 */
#include "game/netmatch/NetworkPredictionTiming.h"

#include <algorithm>
#include <cmath>

namespace game {

float NetworkPredictionTiming::ConsumeFrameDelta(std::int32_t frame, std::int32_t& lastConsumedFrame, float deltaTime,
                                                 float maximumDelta) {
  if (frame == lastConsumedFrame) return 0.0f;
  lastConsumedFrame = frame;
  const float maximum = std::isfinite(maximumDelta) && maximumDelta > 0.0f ? maximumDelta : 0.0f;
  // Written negated so that a NaN step also gives 0; the frame stays consumed.
  if (!(deltaTime > 0.0f)) return 0.0f;
  return std::min(deltaTime, maximum);
}

}  // namespace game
