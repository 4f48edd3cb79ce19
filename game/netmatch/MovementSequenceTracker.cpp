/*
 * Filters one owner's move sequences as they arrive: a repeated or older number leaves the record
 * unchanged, and Reset lets any nonzero number be first again.
 */
#include "game/netmatch/MovementSequenceTracker.h"

#include "game/netmatch/NetworkMovementSequence.h"

namespace game {

bool MovementSequenceTracker::TryAccept(std::uint32_t sequence) {
  if (sequence == 0) return false;
  if (hasAccepted_ && !NetworkMovementSequence::IsNewer(sequence, latest_)) return false;
  hasAccepted_ = true;
  latest_ = sequence;
  return true;
}

void MovementSequenceTracker::Reset() {
  hasAccepted_ = false;
  latest_ = 0;
}

}  // namespace game
