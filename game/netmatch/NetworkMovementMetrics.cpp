/*
 * Accumulates prediction errors and corrections, once in overall totals and once per cause. Record
 * feeds both, RecordFollowing only the cause table, so the samples of all causes together can
 * exceed the overall count.
 */
#include "game/netmatch/NetworkMovementMetrics.h"

#include <algorithm>
#include <cmath>

namespace game {

void NetworkMovementMetrics::Record(float error, NetworkMovementCorrection correction, int inputBufferCount,
                                    NetworkCorrectionCause cause) {
  ++samples_;
  ObserveInputBuffer(inputBufferCount);
  // A single NaN added to the sum would make every later average NaN, so such an error adds 0 yet
  // still counts as a sample.
  const float counted = std::isfinite(error) && error > 0.0f ? error : 0.0f;
  maximum_ = std::max(maximum_, counted);
  totalError_ += counted;
  if (correction == NetworkMovementCorrection::Hard) ++hard_;
  if (correction == NetworkMovementCorrection::Smooth) ++smooth_;
  const auto index = static_cast<std::size_t>(cause);
  // A cause outside the table has already entered the totals; only its split is skipped.
  if (index >= byCause_.size()) return;
  CauseFigures& figures = byCause_[index];
  ++figures.samples;
  figures.totalError += counted;
  if (correction == NetworkMovementCorrection::Hard) ++figures.hard;
  if (correction == NetworkMovementCorrection::Smooth) ++figures.smooth;
}

void NetworkMovementMetrics::RecordFollowing(float error, NetworkCorrectionCause cause) {
  const auto index = static_cast<std::size_t>(cause);
  if (index >= byCause_.size()) return;
  CauseFigures& figures = byCause_[index];
  ++figures.samples;
  figures.totalError += std::isfinite(error) && error > 0.0f ? error : 0.0f;
}

void NetworkMovementMetrics::ObserveInputBuffer(int count) { highWater_ = std::max(highWater_, count); }

// Assigning a fresh object also clears the high-water mark and the cause table.
void NetworkMovementMetrics::Reset() { *this = NetworkMovementMetrics{}; }

}  // namespace game
