#include "game/netmatch/NetworkCommandForwarder.h"

#include "engine/core/Scene.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/netmatch/NetworkParticipant.h"

namespace game {

bool NetworkCommandForwarder::SubmitMove(const MoveCommand& command) {
  NetworkParticipant* participant = owner.Get();
  return participant && participant->ForwardMoveCommand(command);
}

SpellCastResult NetworkCommandForwarder::SubmitCast(const CastSpellCommand& command) {
  NetworkParticipant* participant = owner.Get();
  const bool sent = participant && participant->ForwardCastCommand(command);
  SpellCastResult result;
  result.Accepted = sent;
  result.RejectionReason = sent ? GameplayRejectionReason::None : GameplayRejectionReason::ExecutionFailed;
  result.ParticipantId = command.ParticipantId;
  result.CastId = 0;
  result.SpellSlot = command.SpellSlot;
  result.AimDirection = command.AimDirection;
  result.SequenceNumber = 0;
  return result;
}

ImpactChangedResult NetworkCommandForwarder::ApplyImpact(ParticipantId participant, float) {
  ImpactChangedResult result;
  result.RejectionReason = GameplayRejectionReason::InvalidPhase;
  result.ParticipantId = participant;
  return result;
}

SpellHitResult NetworkCommandForwarder::SubmitHit(const SpellHitRequest& request) {
  SpellHitResult result;
  result.RejectionReason = GameplayRejectionReason::InvalidPhase;
  result.CastId = request.CastId;
  result.ProjectileId = request.ProjectileId;
  result.SourceParticipantId = request.SourceParticipantId;
  result.TargetParticipantId = request.TargetParticipantId;
  result.SpellId = request.SpellId;
  result.Direction = request.Direction;
  result.HitPosition = request.HitPosition;
  return result;
}

ParticipantEliminatedResult NetworkCommandForwarder::SubmitElimination(const EliminationRequest& request) {
  ParticipantEliminatedResult result;
  result.RejectionReason = GameplayRejectionReason::InvalidPhase;
  result.ParticipantId = request.ParticipantId;
  result.Position = request.Position;
  return result;
}

UpgradeAppliedResult NetworkCommandForwarder::SubmitUpgradeChoice(const UpgradeChoiceCommand& command) {
  // Online upgrade choices travel through the participant's own call instead.
  UpgradeAppliedResult result;
  result.RejectionReason = GameplayRejectionReason::InvalidUpgrade;
  result.ParticipantId = command.ParticipantId;
  result.UpgradeId = command.UpgradeId;
  result.SpellSlot = -1;
  result.NewLevel = 0;
  return result;
}

bool NetworkCommandForwarder::TryCreateProjectileSpawn(const ProjectileSpawnRequest&, ProjectileSpawnResult& result) {
  result = ProjectileSpawnResult{};
  return false;
}

void NetworkCommandForwarder::ReleaseProjectile(std::int64_t) {}

OrvelleCollapseController* NetworkCommandForwarder::Arena() const {
  return GetScene().FindFirst<OrvelleCollapseController>(true);
}

}  // namespace game
