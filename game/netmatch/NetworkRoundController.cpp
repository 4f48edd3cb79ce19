/*
 * Tracks the connected participants and, while the state is Waiting, has the hub publish their
 * number and seats. Registering and unregistering both end in PublishWaitingText, which first
 * drops participants that no longer exist. Requests to start or restart a match or to choose an
 * upgrade are refused.
 */
#include "game/netmatch/NetworkRoundController.h"

#include <algorithm>
#include <string>

#include "engine/ui/Label.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"

namespace game {

UpgradeAppliedResult NetworkRoundController::ServerSubmitUpgradeChoice(ParticipantId senderParticipantId,
                                                                      const UpgradeChoiceCommand&) {
  UpgradeAppliedResult result;
  result.RejectionReason = GameplayRejectionReason::InvalidPhase;
  result.ParticipantId = senderParticipantId;
  return result;
}

bool NetworkRoundController::ServerTryRestartMatch() { return false; }

void NetworkRoundController::Configure(LocalGameplayAuthority* configuredAuthority, engine::Label* configuredStatusLabel,
                                       NetworkMatchHub* configuredMatchHub,
                                       std::optional<std::vector<Upgrade>> configuredUpgradePool) {
  gameplayAuthority = configuredAuthority;
  statusLabel = configuredStatusLabel;
  matchHub_ = configuredMatchHub;
  // No pool leaves the present one in place, while an empty pool that was passed in replaces it.
  if (configuredUpgradePool) upgradePool = std::move(*configuredUpgradePool);
}

int NetworkRoundController::ConnectedParticipantCount() {
  // Counting also removes dead references, so the list may shrink here.
  std::erase_if(participants_, [](const engine::Ref<NetworkParticipant>& p) { return !p; });
  return static_cast<int>(participants_.size());
}

void NetworkRoundController::ServerRegisterParticipant(NetworkParticipant* participant, const engine::Vec3&) {
  if (!participant) return;
  // A participant registered twice keeps a single entry, though the waiting text is published
  // again.
  if (std::find(participants_.begin(), participants_.end(), engine::Ref<NetworkParticipant>(participant)) ==
      participants_.end()) {
    participants_.emplace_back(participant);
  }
  PublishWaitingText();
}

void NetworkRoundController::ServerUnregisterParticipant(ParticipantId participantId) {
  std::erase_if(participants_, [&](const engine::Ref<NetworkParticipant>& p) {
    return !p || p->ParticipantId() == participantId;
  });
  PublishWaitingText();
}

void NetworkRoundController::ServerUnregisterParticipant(NetworkParticipant* participant) {
  // Removal goes by id, so other entries with the same id leave too; null changes and publishes
  // nothing.
  if (participant) ServerUnregisterParticipant(participant->ParticipantId());
}

bool NetworkRoundController::ServerTryStartMatch() { return false; }

void NetworkRoundController::ServerResetSession() {
  participants_.clear();
  // PublishWaitingText is silent in other states, so this lets the next registration publish
  // again.
  state_ = RoundState::Waiting;
}

void NetworkRoundController::PublishWaitingText() {
  NetworkMatchHub* hub = matchHub_.Get();
  if (!hub || !hub->IsServer() || state_ != RoundState::Waiting) return;
  // Must come before the loop, which dereferences each entry unchecked and relies on the dead ones
  // being gone.
  const int count = ConnectedParticipantCount();
  int mask = 0;
  for (const auto& p : participants_) {
    const int id = p->ParticipantId().Value;
    // Ids 0 and 2 give 1 + 4 = 5. An id outside 0..3 is still counted but sets no bit.
    if (id >= 0 && id < 4) mask |= 1 << id;
  }
  hub->ServerSetConnectedRoster(count, mask);
  hub->BroadcastStatus("CONNECTED PLAYERS: " + std::to_string(count) + " / 4");
}

}  // namespace game
