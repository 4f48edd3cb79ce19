/*
 * Answers where a participant was some seconds ago from a ring of samples. Record writes at next_,
 * and At maps a time-ordered index to a slot, so the searches never deal with the wrap. TryFind
 * checks reach and gaps first, then takes the sample from LastAtOrBefore and turns to
 * TryNearestSafeAfter only when that position fails the test.
 */
#include "game/gameplay/authority/RewindHistory.h"

#include <cmath>

namespace game {
namespace {

constexpr double TimeTolerance = 0.00001;
// Within FallbackDistance, with the same tolerance as the sample times.
constexpr float FallbackSquaredDistance = 4.00001f;

}  // namespace

void RewindHistory::Record(double now, const engine::Vec3& position, float health) {
  if (!std::isfinite(now) || !engine::IsFinite(position) || !std::isfinite(health) || health <= 0.0f) return;
  // A time earlier than the newest sample is dropped here too, which keeps the samples in the time
  // order the searches rely on.
  if (count_ > 0 && now - Newest().Time < SampleInterval - TimeTolerance) return;
  samples_[static_cast<std::size_t>(next_)] = Sample{now, position, health};
  next_ = (next_ + 1) % Capacity;
  if (count_ < Capacity) ++count_;
}

const RewindHistory::Sample& RewindHistory::At(int i) const {
  // With next_ = 5 and a full ring, i = 0 gives -123, which the added Capacity turns into slot 5,
  // the oldest.
  const int index = ((next_ - count_ + i) % Capacity + Capacity) % Capacity;
  return samples_[static_cast<std::size_t>(index)];
}

void RewindHistory::Clear() {
  next_ = 0;
  count_ = 0;
}

// Returns 0 even if that sample is later than the target; TryFind has already checked it.
int RewindHistory::LastAtOrBefore(double target) const {
  int found = 0;
  for (int i = 1; i < count_ && At(i).Time <= target; ++i) found = i;
  return found;
}

bool RewindHistory::TryNearestSafeAfter(int index, const std::function<bool(const engine::Vec3&)>& isSafe,
                                        Sample& sample) const {
  const engine::Vec3 anchor = At(index).Position;
  float best = FallbackSquaredDistance;
  bool found = false;
  for (int i = index + 1; i < count_; ++i) {
    const Sample& candidate = At(i);
    const float distance = engine::SqrMagnitude(candidate.Position - anchor);
    // Strictly nearer: on a tie the earlier sample stays.
    if (distance >= best || !isSafe(candidate.Position)) continue;
    best = distance;
    sample = candidate;
    found = true;
  }
  return found;
}

bool RewindHistory::TryFind(double now, double seconds, const std::function<bool(const engine::Vec3&)>& isSafe,
                            Sample& sample) const {
  sample = Sample{};
  if (count_ == 0 || !std::isfinite(seconds) || seconds <= 0.0 || seconds > MaximumWindow || !std::isfinite(now)) {
    return false;
  }
  const double target = now - seconds;
  if (At(0).Time > target + TimeTolerance) return false;  // not far enough back
  if (now - Newest().Time > MaximumSampleGap) return false;  // stale
  const int index = LastAtOrBefore(target);
  if (target - At(index).Time > MaximumSampleGap) return false;  // a gap around the wanted moment
  if (!isSafe) return false;
  if (isSafe(At(index).Position)) {
    sample = At(index);
    return true;
  }
  return TryNearestSafeAfter(index, isSafe, sample);
}

}  // namespace game
