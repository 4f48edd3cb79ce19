/*
 * Holds one pending id per world: a later Select replaces an earlier one, and Consume clears the
 * slot, so a second Consume returns 0.
 */
#include "game/arena/ArenaSelection.h"

#include "engine/core/World.h"

namespace game {
namespace {
struct PendingArena {
  std::int32_t id = 0;
};
}  // namespace

std::int32_t ArenaSelection::Pending() { return engine::PerWorld<PendingArena>::Get().id; }

void ArenaSelection::Select(std::int32_t arenaId) { engine::PerWorld<PendingArena>::Get().id = arenaId; }

std::int32_t ArenaSelection::Consume() {
  auto& slot = engine::PerWorld<PendingArena>::Get();
  const std::int32_t id = slot.id;
  slot.id = 0;
  return id;
}

}  // namespace game
