#include "game/netmatch/NetworkMovementMetrics.h"

#include <algorithm>
#include <cmath>

namespace game {

void NetworkMovementMetrics::Record(float error, NetworkMovementCorrection correction, int inputBufferCount) {
  ++samples_;
  ObserveInputBuffer(inputBufferCount);
  const float counted = std::isfinite(error) && error > 0.0f ? error : 0.0f;
  maximum_ = std::max(maximum_, counted);
  totalError_ += counted;
  if (correction == NetworkMovementCorrection::Hard) ++hard_;
  if (correction == NetworkMovementCorrection::Smooth) ++smooth_;
}

void NetworkMovementMetrics::ObserveInputBuffer(int count) { highWater_ = std::max(highWater_, count); }

void NetworkMovementMetrics::Reset() { *this = NetworkMovementMetrics{}; }

}  // namespace game
