#pragma once
// The gameplay authority an online client's own participant submits through. Until moves and
// casts are relayed to the host it refuses every command: moves are not taken, casts, hits,
// eliminations and upgrade choices come back rejected (casts and upgrade choices through their
// events too, as the authority reports rejections), and no projectile is created.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/contracts/IGameplayAuthority.h"

namespace game {

class NetworkParticipant;

class NetworkCommandForwarder final : public engine::Component, public IGameplayAuthority {
 public:
  engine::Ref<NetworkParticipant> participant;

  void Configure(engine::Ref<NetworkParticipant> owner) { participant = owner; }

  engine::Event<const SpellCastResult&>& SpellCastResolved() override { return castResolved_; }
  engine::Event<const ProjectileSpawnResult&>& ProjectileSpawned() override { return projectileSpawned_; }
  engine::Event<const SpellHitResult&>& SpellHitResolved() override { return hitResolved_; }
  engine::Event<const ParticipantEliminatedResult&>& ParticipantEliminated() override { return eliminated_; }
  engine::Event<const RoundResolvedResult&>& RoundResolved() override { return roundResolved_; }
  engine::Event<const UpgradeAppliedResult&>& UpgradeApplied() override { return upgradeApplied_; }

  bool SubmitMove(const MoveCommand& command) override;
  SpellCastResult SubmitCast(const CastSpellCommand& command) override;
  ImpactChangedResult ApplyImpact(ParticipantId participant, float amount) override;
  SpellHitResult SubmitHit(const SpellHitRequest& request) override;
  ParticipantEliminatedResult SubmitElimination(const EliminationRequest& request) override;
  UpgradeAppliedResult SubmitUpgradeChoice(const UpgradeChoiceCommand& command) override;
  bool TryCreateProjectileSpawn(const ProjectileSpawnRequest& request, ProjectileSpawnResult& result) override;
  void ReleaseProjectile(std::int64_t projectileId) override;

  int RefusedCommands() const { return refused_; }

 private:
  engine::Event<const SpellCastResult&> castResolved_;
  engine::Event<const ProjectileSpawnResult&> projectileSpawned_;
  engine::Event<const SpellHitResult&> hitResolved_;
  engine::Event<const ParticipantEliminatedResult&> eliminated_;
  engine::Event<const RoundResolvedResult&> roundResolved_;
  engine::Event<const UpgradeAppliedResult&> upgradeApplied_;
  int refused_ = 0;
};

}  // namespace game
