/*
 * Turns round times and winner ids into display text without keeping state, so a caller can ask
 * again on each frame.
 */
#include "game/ui/NetworkRoundPresentation.h"

#include <algorithm>
#include <cmath>

namespace game {

std::string NetworkRoundPresentation::Intro(double endsAt, double serverTime, int round) {
  const double remaining = endsAt - serverTime;
  if (remaining > 2.25) return "ROUND " + std::to_string(round);
  // Not-a-number (a bad replicated time) reads as over.
  if (!(remaining > 0.0)) return "FIGHT";
  // With 1.6 s left, 1.6 / 0.75 = 2.13 rounds up to "3"; at exactly 0.75 s it is "1".
  const int digit = std::clamp(static_cast<int>(std::ceil(remaining / 0.75)), 1, 3);
  return std::to_string(digit);
}

std::string NetworkRoundPresentation::Result(int winner, int local) {
  if (winner == -1) return "DRAW";
  if (winner < 0) return "";
  if (winner == local) return "YOU WIN";
  return "PLAYER " + std::to_string(winner + 1) + " WINS";
}

}  // namespace game
