/*
 * Builds commands from the bound identity and authority and returns the authority's answer
 * unchanged. Each submit fetches the authority first; without one it fails at once and leaves its
 * counter alone. Moves, casts and upgrade choices are counted separately, and a number is used up
 * even when the authority then refuses the command.
 */
#include "game/gameplay/participant/ParticipantCommandSource.h"

#include "engine/core/Entity.h"

namespace game {

void ParticipantCommandSource::OnWake() {
  // An identity bound before waking is kept.
  if (!identity) identity = Find<ParticipantIdentity>();
}

void ParticipantCommandSource::Configure(engine::Ref<ParticipantIdentity> newIdentity,
                                         engine::Ref<IGameplayAuthority> newAuthority) {
  identity = newIdentity;
  authority = newAuthority;
}

ParticipantId ParticipantCommandSource::GetParticipantId() const {
  // A missing identity yields the invalid id; the submits do not test for it and pass it on.
  const ParticipantIdentity* id = identity.Get();
  return id ? id->Id() : ParticipantId::Invalid();
}

bool ParticipantCommandSource::SubmitMove(const engine::Vec2& movement, const engine::Vec3& aimDirection, bool isAiming) {
  IGameplayAuthority* target = authority.Get();
  if (!target) return false;
  // Raised before use, so the first move after a reset to 0 carries 1.
  ++moveSequence;
  return target->SubmitMove(MoveCommand{GetParticipantId(), movement, aimDirection, isAiming, moveSequence});
}

SpellCastResult ParticipantCommandSource::SubmitCast(std::int32_t spellSlot, const engine::Vec3& aimDirection) {
  IGameplayAuthority* target = authority.Get();
  if (!target) {
    return SpellCastResult{false, GameplayRejectionReason::UnknownParticipant, GetParticipantId(), 0, spellSlot, {},
                           aimDirection, 0};
  }
  ++castSequence;
  return target->SubmitCast(CastSpellCommand{GetParticipantId(), spellSlot, aimDirection, castSequence});
}

UpgradeAppliedResult ParticipantCommandSource::SubmitUpgradeChoice(const std::string& upgradeId) {
  IGameplayAuthority* target = authority.Get();
  if (!target) {
    return UpgradeAppliedResult{false, GameplayRejectionReason::UnknownParticipant, GetParticipantId(), upgradeId, -1, 0};
  }
  ++upgradeSequence;
  return target->SubmitUpgradeChoice(UpgradeChoiceCommand(GetParticipantId(), upgradeId, upgradeSequence));
}

ParticipantEliminatedResult ParticipantCommandSource::SubmitElimination(const engine::Vec3& position) {
  IGameplayAuthority* target = authority.Get();
  if (!target) {
    return ParticipantEliminatedResult{false, GameplayRejectionReason::UnknownParticipant, GetParticipantId(), position};
  }
  return target->SubmitElimination(EliminationRequest{GetParticipantId(), position});
}

void ParticipantCommandSource::ResetNetworkCommandSequences() { SetSequences(0, 0, 0); }

// The values are the last numbers used, not the next ones: after SetSequences(5, 0, 0) the next
// move carries 6.
void ParticipantCommandSource::SetSequences(std::uint32_t move, std::uint32_t cast, std::uint32_t upgrade) {
  moveSequence = move;
  castSequence = cast;
  upgradeSequence = upgrade;
}

}  // namespace game
