/*
 * Makes its collider a trigger on waking, then hands each overlap to the PlayerElimination found
 * on the other collider's owner or its parents; overlaps without one are ignored.
 */
#include "game/gameplay/EliminationZone.h"

#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"
#include "game/gameplay/PlayerElimination.h"

namespace game {

void EliminationZone::OnWake() {
  if (auto* collider = GetComponent<engine::Collider>()) collider->isTrigger = true;
}

void EliminationZone::OnOverlapBegin(engine::Collider& other) {
  if (auto* elimination = other.Owner().GetComponentInParent<PlayerElimination>()) elimination->DetectOutsideArena();
}

}  // namespace game
