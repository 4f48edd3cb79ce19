#include "game/netmatch/NetworkRoundController.h"

namespace game {

UpgradeAppliedResult NetworkRoundController::ServerSubmitUpgradeChoice(ParticipantId senderParticipantId,
                                                                      const UpgradeChoiceCommand&) {
  UpgradeAppliedResult result;
  result.RejectionReason = GameplayRejectionReason::InvalidPhase;
  result.ParticipantId = senderParticipantId;
  return result;
}

bool NetworkRoundController::ServerTryRestartMatch() { return false; }

}  // namespace game
