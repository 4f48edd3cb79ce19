/*
 * Decides, slot by slot, whether a local cast may be shown early and whether a host's answer still
 * counts. Both paths refuse a wrong round, so Reset must name the new round first.
 */
#include "game/netmatch/NetworkCastPresentationState.h"

namespace game {

void NetworkCastPresentationState::Reset(std::int32_t round) {
  round_ = round;
  anticipated_.fill(0);
  resolved_.fill(0);
  pendingUntil_.fill(0.0);
}

bool NetworkCastPresentationState::TryAnticipate(int slot, std::uint32_t sequence, std::int32_t round, double now) {
  if (sequence == 0 || !InRange(slot) || round != round_) return false;
  // An anticipation at 10.0 blocks the slot until 11.5, and a cast at exactly 11.5 passes.
  if (now < pendingUntil_[slot]) return false;
  anticipated_[slot] = sequence;
  pendingUntil_[slot] = now + AnticipationWindowSeconds;
  return true;
}

bool NetworkCastPresentationState::TryResolve(int slot, std::uint32_t sequence, std::int32_t round,
                                              bool& wasAnticipated) {
  wasAnticipated = false;
  if (sequence == 0 || !InRange(slot) || round != round_) return false;
  const std::uint32_t resolved = resolved_[slot];
  if (resolved != 0 && !IsNewer(sequence, resolved)) return false;
  const std::uint32_t anticipated = anticipated_[slot];
  if (anticipated != 0 && anticipated != sequence && IsNewer(anticipated, sequence)) return false;
  resolved_[slot] = sequence;
  wasAnticipated = sequence == anticipated;
  // Resolving a cast that was not the anticipated one leaves the waiting time running.
  if (wasAnticipated) pendingUntil_[slot] = 0.0;
  return true;
}

}  // namespace game
