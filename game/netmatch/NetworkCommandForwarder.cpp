/*
 * Stands in for the gameplay authority on the owning client: moves are handed to the participant,
 * and the other requests are turned down. A refusal is counted and answered with a result that
 * copies the identifying fields of the request, so the caller can match it to what it asked for.
 */
#include "game/netmatch/NetworkCommandForwarder.h"

#include "game/netmatch/NetworkParticipant.h"

namespace game {

namespace {
constexpr GameplayRejectionReason Refused = GameplayRejectionReason::ActionsDisabled;
}

bool NetworkCommandForwarder::SubmitMove(const MoveCommand& command) {
  // The participant's own answer is returned as it is, so a move it turns down is not added to the
  // refusal count; that grows here just when there is no participant.
  if (NetworkParticipant* owner = participant.Get()) return owner->ForwardMoveCommand(command);
  ++refused_;
  return false;
}

SpellCastResult NetworkCommandForwarder::SubmitCast(const CastSpellCommand& command) {
  ++refused_;
  SpellCastResult result;
  result.RejectionReason = Refused;
  result.ParticipantId = command.ParticipantId;
  result.SpellSlot = command.SpellSlot;
  result.AimDirection = command.AimDirection;
  result.SequenceNumber = command.SequenceNumber;
  // The refusal is both raised and returned, so listeners hear of it before the caller gets its
  // result.
  castResolved_.Invoke(result);
  return result;
}

ImpactChangedResult NetworkCommandForwarder::ApplyImpact(ParticipantId target, float) {
  ++refused_;
  ImpactChangedResult result;
  result.RejectionReason = Refused;
  result.ParticipantId = target;
  return result;
}

SpellHitResult NetworkCommandForwarder::SubmitHit(const SpellHitRequest& request) {
  ++refused_;
  SpellHitResult result;
  result.RejectionReason = Refused;
  result.CastId = request.CastId;
  result.ProjectileId = request.ProjectileId;
  result.SourceParticipantId = request.SourceParticipantId;
  result.TargetParticipantId = request.TargetParticipantId;
  return result;
}

ParticipantEliminatedResult NetworkCommandForwarder::SubmitElimination(const EliminationRequest& request) {
  ++refused_;
  ParticipantEliminatedResult result;
  result.RejectionReason = Refused;
  result.ParticipantId = request.ParticipantId;
  result.Position = request.Position;
  return result;
}

UpgradeAppliedResult NetworkCommandForwarder::SubmitUpgradeChoice(const UpgradeChoiceCommand& command) {
  ++refused_;
  UpgradeAppliedResult result;
  result.RejectionReason = Refused;
  result.ParticipantId = command.ParticipantId;
  result.UpgradeId = command.UpgradeId;
  // Like a refused cast, a refused upgrade is announced to listeners; refused impacts, hits and
  // eliminations are just returned.
  upgradeApplied_.Invoke(result);
  return result;
}

bool NetworkCommandForwarder::TryCreateProjectileSpawn(const ProjectileSpawnRequest&, ProjectileSpawnResult&) {
  ++refused_;
  return false;
}

// No projectile spawn is granted here, so there is nothing to release.
void NetworkCommandForwarder::ReleaseProjectile(std::int64_t) {}

}  // namespace game
