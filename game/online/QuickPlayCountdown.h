#pragma once
// The host's fill countdown of a quick-play session: 15 s from the first tick, restarted when
// the player count rises (never when it falls), ended at once by four players.
#include <cstdint>

namespace game {

class QuickPlayCountdown {
 public:
  static constexpr double HumanFillWaitSeconds = 15.0;
  static constexpr std::int32_t MaxPlayers = 4;

  // `now`: unscaled real seconds since start-up. True when the countdown has reached 0.
  bool Tick(bool isHost, std::int32_t players, double now);
  void Reset();
  std::int32_t SecondsRemaining() const { return secondsRemaining_; }

 private:
  double deadline_ = -1.0;
  std::int32_t lastPlayers_ = 0;
  std::int32_t secondsRemaining_ = -1;
};

}  // namespace game
