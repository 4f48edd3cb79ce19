#pragma once
// The gameplay authority the owning client's command source submits through (only the host
// simulates). Moves go to the owner's prediction, casts to the owner's cast path, which checks,
// anticipates and sends them to the host; a cast result says only whether it was sent. Whatever
// only an authority may do (impact, hits, eliminations, upgrade choices, projectiles) is refused
// here, and no event is ever raised. The bots' arena reads go to the scene's arena controller.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/arena/IArenaSource.h"
#include "game/contracts/IGameplayAuthority.h"

namespace game {

class NetworkParticipant;

class NetworkCommandForwarder final : public engine::Component, public IGameplayAuthority, public IArenaSource {
 public:
  // The participant that created it when it spawned.
  engine::Ref<NetworkParticipant> owner;

  void Configure(engine::Ref<NetworkParticipant> configuredOwner) { owner = configuredOwner; }

  engine::Event<const SpellCastResult&>& SpellCastResolved() override { return castResolved_; }
  engine::Event<const ProjectileSpawnResult&>& ProjectileSpawned() override { return projectileSpawned_; }
  engine::Event<const SpellHitResult&>& SpellHitResolved() override { return hitResolved_; }
  engine::Event<const ParticipantEliminatedResult&>& ParticipantEliminated() override { return eliminated_; }
  engine::Event<const RoundResolvedResult&>& RoundResolved() override { return roundResolved_; }
  engine::Event<const UpgradeAppliedResult&>& UpgradeApplied() override { return upgradeApplied_; }

  // The owner's prediction intake; false without an owner.
  bool SubmitMove(const MoveCommand& command) override;
  // Accepted (reason None) when the owner's cast path sent it, else ExecutionFailed; the
  // command's id, slot and aim, cast id 0, no spell, sequence 0.
  SpellCastResult SubmitCast(const CastSpellCommand& command) override;
  ImpactChangedResult ApplyImpact(ParticipantId participant, float amount) override;
  SpellHitResult SubmitHit(const SpellHitRequest& request) override;
  ParticipantEliminatedResult SubmitElimination(const EliminationRequest& request) override;
  UpgradeAppliedResult SubmitUpgradeChoice(const UpgradeChoiceCommand& command) override;
  bool TryCreateProjectileSpawn(const ProjectileSpawnRequest& request, ProjectileSpawnResult& result) override;
  void ReleaseProjectile(std::int64_t projectileId) override;

  OrvelleCollapseController* Arena() const override;

 private:
  engine::Event<const SpellCastResult&> castResolved_;
  engine::Event<const ProjectileSpawnResult&> projectileSpawned_;
  engine::Event<const SpellHitResult&> hitResolved_;
  engine::Event<const ParticipantEliminatedResult&> eliminated_;
  engine::Event<const RoundResolvedResult&> roundResolved_;
  engine::Event<const UpgradeAppliedResult&> upgradeApplied_;
};

}  // namespace game
