/*
 * Turns periodic ticks into whole seconds left.
 */
#include "game/online/QuickPlayCountdown.h"

#include <algorithm>
#include <cmath>

namespace game {

bool QuickPlayCountdown::Tick(bool isHost, std::int32_t players, double now) {
  // Losing the host role or an out-of-range count discards the deadline, so the next valid tick
  // starts a full wait.
  if (players <= 0 || players > MaxPlayers || !isHost) {
    Reset();
    return false;
  }
  // A first tick at 100.0 sets 115.0, and at 103.2 the ceiling of 11.8 shows 12. As falls are
  // remembered too, going 3, 2, 3 restarts the wait.
  if (deadline_ < 0.0 || players > lastPlayers_) deadline_ = now + HumanFillWaitSeconds;
  lastPlayers_ = players;
  secondsRemaining_ =
      players == MaxPlayers ? 0 : static_cast<std::int32_t>(std::max(0.0, std::ceil(deadline_ - now)));
  return secondsRemaining_ == 0;
}

void QuickPlayCountdown::Reset() {
  deadline_ = -1.0;
  lastPlayers_ = 0;
  secondsRemaining_ = -1;
}

}  // namespace game
