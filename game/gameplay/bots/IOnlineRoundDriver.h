#pragma once
// What a bot needs of the online round controller on the host: the phase of the round.
#include "game/contracts/GameMode.h"

namespace game {

class IOnlineRoundDriver {
 public:
  virtual ~IOnlineRoundDriver() = default;
  virtual RoundState State() const = 0;
};

}  // namespace game
