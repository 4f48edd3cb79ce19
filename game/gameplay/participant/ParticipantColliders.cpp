/*
 * Answers ownership questions by walking up the parents, and reads a collider's highest point from
 * its bounds.
 */
#include "game/gameplay/participant/ParticipantColliders.h"

#include "game/contracts/ParticipantIdentity.h"

namespace game {

ParticipantIdentity* FindParticipantIdentity(const engine::Collider& collider) {
  return collider.Owner().FindInParents<ParticipantIdentity>();
}

bool BelongsToParticipant(const engine::Collider& collider) { return FindParticipantIdentity(collider) != nullptr; }

// Compares addresses, starting at the object itself, so an entity is part of itself; the walk ends
// at a null parent.
bool IsPartOf(const engine::Entity& object, const engine::Entity& root) {
  for (const engine::Transform* t = &object.GetTransform(); t; t = t->Parent()) {
    if (&t->Owner() == &root) return true;
  }
  return false;
}

float BoundsTop(const engine::Collider& collider) {
  const engine::Bounds bounds = collider.Bounds();
  return bounds.center.y + bounds.extents.y;
}

}  // namespace game
