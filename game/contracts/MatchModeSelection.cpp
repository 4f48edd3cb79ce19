/*
 * Holds one pending mode per world, which Consume hands out once before falling back to the
 * default.
 */
#include "game/contracts/MatchModeSelection.h"

#include "engine/core/World.h"
#include "game/contracts/GameRules.h"

namespace game {
namespace {
struct PendingMode {
  GameMode mode = GameMode::OrvelleSurvival;
};
}  // namespace

GameMode MatchModeSelection::Pending() { return engine::PerWorld<PendingMode>::Get().mode; }

// Stores the mode reported by the looked-up rules, not the raw argument, so readers get a
// normalised value.
void MatchModeSelection::Select(GameMode mode) { engine::PerWorld<PendingMode>::Get().mode = GameRules::For(mode).Mode(); }

GameMode MatchModeSelection::Consume() {
  auto& slot = engine::PerWorld<PendingMode>::Get();
  const GameMode mode = slot.mode;
  slot.mode = GameMode::OrvelleSurvival;
  return mode;
}

}  // namespace game
