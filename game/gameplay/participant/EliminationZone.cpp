/*
 * Reports a participant that enters the trigger volume, searching the collider's parents so that a
 * collider on a child object counts too.
 */
#include "game/gameplay/participant/EliminationZone.h"

#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"
#include "game/gameplay/participant/PlayerElimination.h"

namespace game {

void EliminationZone::OnWake() {
  if (auto* collider = Find<engine::Collider>()) collider->isTrigger = true;
}

void EliminationZone::OnOverlapBegin(engine::Collider& other) {
  if (auto* elimination = other.Owner().FindInParents<PlayerElimination>()) elimination->DetectOutsideArena();
}

}  // namespace game
