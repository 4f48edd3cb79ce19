/*
 * Supplies the two shared rule sets, the fixed platform's boundary test and the mode names.
 */
#include "game/contracts/GameRules.h"

#include <cmath>

namespace game {

// Built on the first call and kept until the program ends, so callers may hold the reference.
const GameRules& GameRules::Survival() {
  static const GameRules rules(GameMode::OrvelleSurvival);  // immutable
  return rules;
}

const GameRules& GameRules::Sudden() {
  static const GameRules rules(GameMode::SuddenSkorrun);  // immutable
  return rules;
}

const GameRules& GameRules::For(GameMode mode) { return mode == GameMode::SuddenSkorrun ? Sudden() : Survival(); }

std::string_view GameRules::DisplayName() const {
  return mode_ == GameMode::SuddenSkorrun ? "SUDDEN SKORRUN" : "ORVELLE SURVIVAL";
}

bool GameRules::IsOutside(const engine::Vec3& position, bool alreadyExposed) {
  // The smaller bound stops flicker at the edge: someone who left at 10.01 still counts as outside
  // at 9.95 and is back inside only at 9.92 or less.
  const float bound = alreadyExposed ? ArenaExtent - BoundaryHysteresis : ArenaExtent;
  return std::fabs(position.x) > bound || std::fabs(position.z) > bound || position.y < 0.5f;
}

const char* ToString(GameMode mode) {
  return mode == GameMode::SuddenSkorrun ? "SuddenSkorrun" : "OrvelleSurvival";
}

bool TryParseGameMode(std::string_view text, GameMode& mode) {
  for (GameMode candidate : {GameMode::OrvelleSurvival, GameMode::SuddenSkorrun}) {
    // The match is exact and case-sensitive.
    if (text == ToString(candidate)) {
      mode = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace game
