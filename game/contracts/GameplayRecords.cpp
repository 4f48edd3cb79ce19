/*
 * Maps each rejection reason to the text of its enumerator; the results are string literals, so
 * callers never free them.
 */
#include "game/contracts/GameplayRecords.h"

namespace game {

const char* ToString(GameplayRejectionReason reason) {
  // There is no default label, which lets compilers that check enum switches warn about a reason
  // added without a name.
  switch (reason) {
    case GameplayRejectionReason::None: return "None";
    case GameplayRejectionReason::UnknownParticipant: return "UnknownParticipant";
    case GameplayRejectionReason::InvalidPhase: return "InvalidPhase";
    case GameplayRejectionReason::ParticipantEliminated: return "ParticipantEliminated";
    case GameplayRejectionReason::ActionsDisabled: return "ActionsDisabled";
    case GameplayRejectionReason::InvalidSlot: return "InvalidSlot";
    case GameplayRejectionReason::SpellUnavailable: return "SpellUnavailable";
    case GameplayRejectionReason::CooldownActive: return "CooldownActive";
    case GameplayRejectionReason::InvalidAim: return "InvalidAim";
    case GameplayRejectionReason::ExecutionFailed: return "ExecutionFailed";
    case GameplayRejectionReason::InvalidSource: return "InvalidSource";
    case GameplayRejectionReason::InvalidTarget: return "InvalidTarget";
    case GameplayRejectionReason::Duplicate: return "Duplicate";
    case GameplayRejectionReason::InvalidUpgrade: return "InvalidUpgrade";
  }
  // Reached only by a value outside the enum's list, such as 14 cast from an integer.
  return "Unknown";
}

}  // namespace game
