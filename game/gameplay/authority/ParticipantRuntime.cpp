/*
 * Reaches a participant's entity through its elimination handle alone; the other component handles
 * play no part.
 */
#include "game/gameplay/authority/ParticipantRuntime.h"

#include "engine/core/Entity.h"
#include "game/gameplay/participant/PlayerElimination.h"

namespace game {

engine::Entity* ParticipantRuntime::Object() const {
  const PlayerElimination* elimination = Elimination.Get();
  return elimination ? &elimination->Owner() : nullptr;
}

}  // namespace game
