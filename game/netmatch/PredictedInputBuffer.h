#pragma once
// The owner's sent move inputs that the host has not acknowledged yet, oldest first, in a fixed
// ring: when full, a new input overwrites the oldest (reconciliation absorbs the loss).
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace game {

// One sent input and the seconds of prediction it covers.
struct PredictedMoveInput {
  std::uint32_t Sequence = 0;
  engine::Vec2 Movement{0.0f};
  engine::Vec3 AimDirection{0.0f, 0.0f, 1.0f};
  bool IsAiming = false;
  float SimulationDelta = 0.0f;

  PredictedMoveInput() = default;
  // A movement longer than 1 is scaled to length 1; a negative delta becomes 0.
  PredictedMoveInput(std::uint32_t sequence, const engine::Vec2& movement, const engine::Vec3& aim, bool aiming,
                     float simulationDelta);
};

class PredictedInputBuffer {
 public:
  // At least one entry.
  explicit PredictedInputBuffer(int capacity);

  void Add(const PredictedMoveInput& input);
  // Drops inputs from the oldest on while their sequence is not newer than `acknowledged`
  // (wrap-safe); stops at the first newer one. Returns how many were dropped.
  int RemoveAcknowledged(std::uint32_t acknowledged);
  // 0 is the oldest; throws std::out_of_range naming "index" outside 0 .. Count-1.
  const PredictedMoveInput& GetAt(int index) const;
  void Clear();
  int Count() const { return count_; }
  int Capacity() const { return static_cast<int>(entries_.size()); }

 private:
  std::vector<PredictedMoveInput> entries_;
  int start_ = 0;
  int count_ = 0;
};

}  // namespace game
