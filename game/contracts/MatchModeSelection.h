#pragma once
// Carries the chosen mode from the menus into the arena scene, where the authority consumes it
// once. Per world (one per device).
#include "game/contracts/GameMode.h"

namespace game {

class MatchModeSelection {
 public:
  static GameMode Pending();
  // Unknown values become OrvelleSurvival.
  static void Select(GameMode mode);
  // Returns the pending mode and resets it to OrvelleSurvival.
  static GameMode Consume();
};

}  // namespace game
