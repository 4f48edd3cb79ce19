#pragma once
// The owner's reconciliation figures: how far each snapshot found the prediction off, how it was
// corrected, and how many unacknowledged inputs were ever waiting at once.
#include <cstdint>

#include "game/netmatch/NetworkMovementCorrection.h"

namespace game {

class NetworkMovementMetrics {
 public:
  // A non-finite or negative error counts as 0.
  void Record(float error, NetworkMovementCorrection correction, int inputBufferCount);
  void ObserveInputBuffer(int count);
  void Reset();

  int ReconciliationSamples() const { return samples_; }
  float MaximumReconciliationError() const { return maximum_; }
  int SmoothCorrectionCount() const { return smooth_; }
  int HardCorrectionCount() const { return hard_; }
  int InputBufferHighWaterMark() const { return highWater_; }
  // 0 while there are no samples.
  double AverageReconciliationError() const { return samples_ > 0 ? totalError_ / samples_ : 0.0; }

 private:
  double totalError_ = 0.0;
  int samples_ = 0;
  float maximum_ = 0.0f;
  int smooth_ = 0;
  int hard_ = 0;
  int highWater_ = 0;
};

}  // namespace game
