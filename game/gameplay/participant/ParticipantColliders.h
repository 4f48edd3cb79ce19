#pragma once
// How the spells' physics queries (shock, rewind, swap, placement) tell participants from the
// world: a collider belongs to a participant when it or a parent carries a ParticipantIdentity.
#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"

namespace game {

class ParticipantIdentity;

// The identity on the collider's object or its nearest parent; null for world geometry.
ParticipantIdentity* FindParticipantIdentity(const engine::Collider& collider);
bool BelongsToParticipant(const engine::Collider& collider);
// `object` is `root` or one of its descendants.
bool IsPartOf(const engine::Entity& object, const engine::Entity& root);
// The top of the collider's world bounds.
float BoundsTop(const engine::Collider& collider);

}  // namespace game
