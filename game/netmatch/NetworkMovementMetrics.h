#pragma once
// The owner's reconciliation figures: how far each snapshot found the prediction off, how it was
// corrected, and how many unacknowledged inputs were ever waiting at once. Each sample also
// counts under its cause, so the totals split into what prediction got wrong and what the host
// did that no owner could foresee.
#include <array>
#include <cstdint>

#include "game/netmatch/NetworkCorrectionCause.h"
#include "game/netmatch/NetworkMovementCorrection.h"

namespace game {

class NetworkMovementMetrics {
 public:
  // A non-finite or negative error counts as 0.
  void Record(float error, NetworkMovementCorrection correction, int inputBufferCount,
              NetworkCorrectionCause cause = NetworkCorrectionCause::Drift);
  // A snapshot taken while nothing was predicted (the owner eliminated): counted under its cause
  // only, never as a correction or in the totals.
  void RecordFollowing(float error, NetworkCorrectionCause cause);
  void ObserveInputBuffer(int count);
  void Reset();

  int ReconciliationSamples() const { return samples_; }
  float MaximumReconciliationError() const { return maximum_; }
  int SmoothCorrectionCount() const { return smooth_; }
  int HardCorrectionCount() const { return hard_; }
  int InputBufferHighWaterMark() const { return highWater_; }
  // 0 while there are no samples.
  double AverageReconciliationError() const { return samples_ > 0 ? totalError_ / samples_ : 0.0; }

  struct CauseFigures {
    int samples = 0;
    int smooth = 0;
    int hard = 0;
    double totalError = 0.0;
    double AverageError() const { return samples > 0 ? totalError / samples : 0.0; }
  };
  const CauseFigures& ByCause(NetworkCorrectionCause cause) const {
    return byCause_[static_cast<std::size_t>(cause)];
  }

 private:
  double totalError_ = 0.0;
  int samples_ = 0;
  float maximum_ = 0.0f;
  int smooth_ = 0;
  int hard_ = 0;
  int highWater_ = 0;
  std::array<CauseFigures, NetworkCorrectionCauseCount> byCause_{};
};

}  // namespace game
