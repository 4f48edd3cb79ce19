#pragma once
// The two modes of play with their names, and the phases the round drivers go through.
#include <cstdint>
#include <string_view>

namespace game {

// OrvelleSurvival is the default wherever a mode is missing or unknown.
enum class GameMode : std::int32_t { OrvelleSurvival = 0, SuddenSkorrun = 1 };

// Phase of the round drivers: only Playing accepts gameplay commands and only UpgradeSelection
// accepts upgrade choices.
enum class RoundState : std::int32_t {
  Waiting = 0,
  Playing = 1,
  RoundOver = 2,
  UpgradeSelection = 3,
  Resetting = 4,
  MatchOver = 5,
};

const char* ToString(GameMode mode);
// The inverse of ToString; false, with `mode` untouched, for any other text.
bool TryParseGameMode(std::string_view text, GameMode& mode);

}  // namespace game
