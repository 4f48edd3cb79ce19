#pragma once
// Per-slot bookkeeping of one participant's anticipated and resolved casts within one round
// (every peer keeps one per participant; only the owner anticipates). A slot that anticipated a
// cast refuses the next for 1.5 s unless the host resolves it first; every cast is resolved at
// most once, and a resolution older than the slot's anticipated cast is refused. Sequence numbers
// are compared wrap-safe; 0 means none and is always refused.
#include <array>
#include <cstdint>

namespace game {

class NetworkCastPresentationState {
 public:
  static constexpr int SlotCount = 4;
  static constexpr double AnticipationWindowSeconds = 1.5;

  // a is newer than b when the signed 32-bit difference a - b is positive.
  static bool IsNewer(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) > 0; }

  // Belongs to `round` from now on, with nothing anticipated, resolved or pending.
  void Reset(std::int32_t round);
  // `now` is unscaled time.
  bool TryAnticipate(int slot, std::uint32_t sequence, std::int32_t round, double now);
  bool TryResolve(int slot, std::uint32_t sequence, std::int32_t round, bool& wasAnticipated);

  std::int32_t Round() const { return round_; }
  // 0 for a slot outside 0 to 3.
  std::uint32_t Anticipated(int slot) const { return InRange(slot) ? anticipated_[slot] : 0; }
  std::uint32_t Resolved(int slot) const { return InRange(slot) ? resolved_[slot] : 0; }
  double PendingUntil(int slot) const { return InRange(slot) ? pendingUntil_[slot] : 0.0; }

 private:
  static bool InRange(int slot) { return slot >= 0 && slot < SlotCount; }

  std::array<std::uint32_t, SlotCount> anticipated_{};
  std::array<std::uint32_t, SlotCount> resolved_{};
  std::array<double, SlotCount> pendingUntil_{};
  std::int32_t round_ = -1;
};

}  // namespace game
