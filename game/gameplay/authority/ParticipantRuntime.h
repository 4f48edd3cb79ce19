#pragma once
// The authority's entry for one registered participant: handles to its components (empty when
// the object lacks one) and the per-participant simulation state.
#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Entity;
class Rigidbody;
class Collider;
}  // namespace engine

namespace game {

class ParticipantIdentity;
class ParticipantCommandSource;
class PlayerMovement;
class SpellCaster;
class SpellLoadout;
class PlayerImpact;
class KnockbackReceiver;
class PlayerElimination;
class ParticipantHealth;
class ParticipantSpellState;
class RewindHistory;

struct ParticipantRuntime {
  engine::Ref<ParticipantIdentity> Identity;
  engine::Ref<ParticipantCommandSource> CommandSource;
  engine::Ref<PlayerMovement> Movement;
  engine::Ref<game::SpellCaster> SpellCaster;
  engine::Ref<SpellLoadout> Loadout;
  engine::Ref<PlayerImpact> Impact;
  engine::Ref<KnockbackReceiver> Knockback;
  engine::Ref<PlayerElimination> Elimination;
  engine::Ref<ParticipantHealth> Health;
  engine::Ref<engine::Rigidbody> Body;
  engine::Ref<engine::Collider> Collider;
  // Seconds of Void exposure not yet charged as damage.
  float VoidTime = 0.0f;
  engine::Ref<ParticipantSpellState> SpellState;
  std::shared_ptr<RewindHistory> History;
  // Tests a time-rewind destination for this participant.
  std::function<bool(const engine::Vec3&)> RewindSafety;

  // The participant's object (its elimination's owner); null once that is gone.
  engine::Entity* Object() const;
};

}  // namespace game
