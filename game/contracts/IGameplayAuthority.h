#pragma once
// The gameplay authority's surface. Implemented by the simulating LocalGameplayAuthority and,
// on an online owner's device, by the forwarder that sends moves and casts to the host.
// Every operation answers synchronously inside the call; events are raised inside it too.
#include <cstdint>

#include "engine/core/Event.h"
#include "game/contracts/GameplayRecords.h"

namespace game {

class IGameplayAuthority {
 public:
  virtual ~IGameplayAuthority() = default;

  virtual engine::Event<const SpellCastResult&>& SpellCastResolved() = 0;
  virtual engine::Event<const ProjectileSpawnResult&>& ProjectileSpawned() = 0;
  virtual engine::Event<const SpellHitResult&>& SpellHitResolved() = 0;
  virtual engine::Event<const ParticipantEliminatedResult&>& ParticipantEliminated() = 0;
  virtual engine::Event<const RoundResolvedResult&>& RoundResolved() = 0;
  virtual engine::Event<const UpgradeAppliedResult&>& UpgradeApplied() = 0;

  // True when the participant may act (its movement input was taken).
  virtual bool SubmitMove(const MoveCommand& command) = 0;
  virtual SpellCastResult SubmitCast(const CastSpellCommand& command) = 0;
  virtual ImpactChangedResult ApplyImpact(ParticipantId participant, float amount) = 0;
  virtual SpellHitResult SubmitHit(const SpellHitRequest& request) = 0;
  virtual ParticipantEliminatedResult SubmitElimination(const EliminationRequest& request) = 0;
  virtual UpgradeAppliedResult SubmitUpgradeChoice(const UpgradeChoiceCommand& command) = 0;
  virtual bool TryCreateProjectileSpawn(const ProjectileSpawnRequest& request, ProjectileSpawnResult& result) = 0;
  virtual void ReleaseProjectile(std::int64_t projectileId) = 0;
};

}  // namespace game
