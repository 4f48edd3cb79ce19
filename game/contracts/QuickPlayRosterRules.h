#pragma once
// The two quick-play rules the match director asks at a connection and at the match start; the
// online layer's QuickPlayRules carries them too. Header-only so both layers reach them.
#include <cstdint>

#include "game/contracts/GameMode.h"

namespace game {

struct QuickPlayRosterRules {
  static constexpr const char* AdmissionClosedReason = "Quick Play match has started.";
  static constexpr std::int32_t FullRoster = 4;

  // A private room never refuses here; quick play admits only while waiting and still open.
  static bool CanAcceptConnection(bool quickPlay, bool admissionClosed, RoundState phase) {
    if (!quickPlay) return true;
    return phase == RoundState::Waiting && !admissionClosed;
  }
  static bool HasFullRoster(std::int32_t participants) { return participants == FullRoster; }
};

}  // namespace game
