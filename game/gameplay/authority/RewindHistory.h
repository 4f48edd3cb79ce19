#pragma once
// Recent positions and health of one participant for the time rewind: a fixed ring of samples
// taken at most once per SampleInterval on the spell clock. The ring holds 12.8 seconds, more
// than the longest rewind, and never allocates after construction.
#include <array>
#include <cstdint>
#include <functional>

#include "engine/core/Math.h"

namespace game {

class RewindHistory {
 public:
  static constexpr int Capacity = 128;
  static constexpr double SampleInterval = 0.1;
  static constexpr double MaximumWindow = 6.0;
  static constexpr float FallbackDistance = 2.0f;
  // A sample farther than this from its neighbour in time (or from now) breaks the history.
  static constexpr double MaximumSampleGap = 0.25;

  struct Sample {
    double Time = 0.0;  // spell-clock seconds
    engine::Vec3 Position{0.0f};
    float Health = 0.0f;
  };

  // Stores a sample unless a value is not finite, the health is not above 0, or the newest
  // sample is less than one interval old. Once full, the oldest sample is overwritten.
  void Record(double now, const engine::Vec3& position, float health);
  // The i-th stored sample in time order, 0 the oldest; i must be below Count().
  const Sample& At(int i) const;
  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  void Clear();

  // The sample `seconds` before `now` whose position passes `isSafe`: the last one taken at or
  // before that moment, else the nearest later one within FallbackDistance of it. Refuses a
  // window outside (0, 6], a history that does not reach back that far, one whose newest
  // sample is stale, and a gap around the wanted moment. `sample` is empty on refusal.
  bool TryFind(double now, double seconds, const std::function<bool(const engine::Vec3&)>& isSafe,
               Sample& sample) const;

 private:
  const Sample& Newest() const { return At(count_ - 1); }
  // The last sample at or before `target`, 0 when even the second one is later.
  int LastAtOrBefore(double target) const;
  bool TryNearestSafeAfter(int index, const std::function<bool(const engine::Vec3&)>& isSafe, Sample& sample) const;

  std::array<Sample, Capacity> samples_{};
  int next_ = 0;
  int count_ = 0;
};

}  // namespace game
