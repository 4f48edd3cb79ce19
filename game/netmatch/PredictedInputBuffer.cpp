/*
 * Keeps move inputs in a ring described by a start index and a count: Add writes behind the newest
 * entry, RemoveAcknowledged advances the start, and GetAt maps an age order onto the slots. No
 * method here resizes the vector, so indices wrap modulo its capacity.
 */
#include "game/netmatch/PredictedInputBuffer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "game/netmatch/NetworkMovementSequence.h"

namespace game {

PredictedMoveInput::PredictedMoveInput(std::uint32_t sequence, const engine::Vec2& movement, const engine::Vec3& aim,
                                       bool aiming, float simulationDelta)
    : Sequence(sequence), Movement(movement), AimDirection(aim), IsAiming(aiming),
      SimulationDelta(simulationDelta > 0.0f ? simulationDelta : 0.0f) {
  // Squaring in double keeps large float components from overflowing. A movement of (3, 4) gives
  // 25, so length 5, and is stored as (0.6, 0.8).
  const double x = movement.x;
  const double y = movement.y;
  const double squared = x * x + y * y;
  if (squared > 1.0) {
    const double length = std::sqrt(squared);
    Movement = engine::Vec2(static_cast<float>(x / length), static_cast<float>(y / length));
  }
}

PredictedInputBuffer::PredictedInputBuffer(int capacity) : entries_(static_cast<std::size_t>(std::max(capacity, 1))) {}

void PredictedInputBuffer::Add(const PredictedMoveInput& input) {
  const int capacity = Capacity();
  if (count_ == capacity) {
    // With capacity 3 and start 1, the new input takes slot 1 and start moves to 2, now the
    // oldest; the count stays 3.
    entries_[static_cast<std::size_t>(start_)] = input;
    start_ = (start_ + 1) % capacity;
    return;
  }
  entries_[static_cast<std::size_t>((start_ + count_) % capacity)] = input;
  ++count_;
}

int PredictedInputBuffer::RemoveAcknowledged(std::uint32_t acknowledged) {
  int removed = 0;
  while (count_ > 0 && !NetworkMovementSequence::IsNewer(entries_[static_cast<std::size_t>(start_)].Sequence, acknowledged)) {
    start_ = (start_ + 1) % Capacity();
    --count_;
    ++removed;
  }
  return removed;
}

const PredictedMoveInput& PredictedInputBuffer::GetAt(int index) const {
  if (index < 0 || index >= count_) throw std::out_of_range("index");
  return entries_[static_cast<std::size_t>((start_ + index) % Capacity())];
}

void PredictedInputBuffer::Clear() {
  start_ = 0;
  count_ = 0;
}

}  // namespace game
