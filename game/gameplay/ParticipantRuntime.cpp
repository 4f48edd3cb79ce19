/*
 * Reaches the participant's object through its elimination component, so an entry whose
 * Elimination link is empty yields null.
 */
#include "game/gameplay/ParticipantRuntime.h"

#include "engine/core/GameObject.h"
#include "game/gameplay/PlayerElimination.h"

namespace game {

engine::GameObject* ParticipantRuntime::Object() const {
  const PlayerElimination* elimination = Elimination.Get();
  return elimination ? &elimination->Owner() : nullptr;
}

}  // namespace game
