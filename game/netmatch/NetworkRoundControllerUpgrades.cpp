// The upgrade phase between two rounds: offers to every roster participant, bots' picks at once,
// owners' choices until the deadline (server time), random picks for the rest.
#include <algorithm>
#include <limits>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkPrototypeConfig.h"
#include "game/netmatch/NetworkRoundController.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"

namespace game {

// The source is resolved on each call, so a `random` set after wake takes effect at the next offer
// or automatic pick.
NetworkRoundController::RandomRange NetworkRoundController::Random() {
  if (random) return random;
  return UpgradeOfferGenerator::FromEngine(GetScene().GetWorld().GetRandom());
}

// Echoes the participant named in the command, which need not be the sender. Slot -1 and level 0
// keep a refusal from looking like a change to slot 0.
UpgradeAppliedResult NetworkRoundController::RejectUpgrade(const UpgradeChoiceCommand& command,
                                                          GameplayRejectionReason reason) {
  UpgradeAppliedResult result;
  result.Accepted = false;
  result.RejectionReason = reason;
  result.ParticipantId = command.ParticipantId;
  result.SpellSlot = -1;
  result.NewLevel = 0;
  return result;
}

void NetworkRoundController::ServerBeginUpgradeSelection() {
  if (!IsServer() || state_ == RoundState::MatchOver) return;
  DropDestroyed();
  FillRosterBuffer();
  const double deadline = ServerTime() + std::max(0.1, static_cast<double>(upgradeSelectionTimeoutSeconds));
  const std::int32_t offerId = nextUpgradeOfferId_;
  // Begin refuses ids of 0 or less, so the counter wraps to 1 instead of overflowing: 7 is
  // followed by 8, 2147483647 by 1. It advances even when Begin fails below, so the next attempt
  // gets a fresh id.
  nextUpgradeOfferId_ =
      offerId < 0 || offerId == std::numeric_limits<std::int32_t>::max() ? 1 : offerId + 1;
  const auto resolver = [this](ParticipantId id) -> const SpellLoadout* {
    const NetworkParticipant* participant = FindParticipant(id);
    return participant ? participant->Owner().Find<SpellLoadout>() : nullptr;
  };
  // All or nothing: an empty roster, an empty pool or a single participant without three choices
  // ends the match flow here, before any offer has been published.
  if (!upgradePhase_.Begin(offerId, currentRound_, deadline, rosterBuffer_, resolver, upgradePool, Random())) {
    engine::Log::Error(UpgradeGenerationError, this);
    ReturnToWaiting(UpgradeConfigurationErrorText);
    return;
  }
  SetState(RoundState::UpgradeSelection);
  SetActions(false, false);
  LocalGameplayAuthority* authority = GameplayAuthority();
  for (const auto& ref : participants_) {
    NetworkParticipant& participant = *ref;
    const NetworkUpgradeOffer* offer = upgradePhase_.FindOffer(participant.ParticipantId());
    // Participants outside the roster have no offer and are skipped, though they are still
    // registered.
    if (!offer) continue;
    if (authority) {
      const std::vector<Upgrade> choices(offer->Choices().begin(), offer->Choices().end());
      authority->OfferUpgrades(participant.ParticipantId(), &choices);
    }
    participant.ServerPublishUpgradeOffer(offer);
    // The bot picks only after the authority has been given its choices, because the pick is
    // submitted to that same authority.
    if (participant.IsBot()) ApplyAutomaticChoice(participant.ParticipantId());
  }
  PublishUpgradeMasks();
  BroadcastStatus(ChooseUpgradeText);
  // An earlier wait left running would poll the new phase beside this one.
  StopSequence(upgradeSequence_);
  upgradeSequence_ = StartSequence(UpgradeSequence());
}

// The phase checks the choice first, then the authority applies it, and only an accepted result
// marks the offer chosen. A refusal by the authority therefore leaves the offer pending, open to
// another try or the automatic pick.
UpgradeAppliedResult NetworkRoundController::ApplyUpgradeChoice(ParticipantId senderParticipantId,
                                                               const UpgradeChoiceCommand& command) {
  Upgrade upgrade;
  GameplayRejectionReason rejection = GameplayRejectionReason::None;
  if (!upgradePhase_.TryResolveChoice(senderParticipantId, command, upgrade, rejection)) {
    return RejectUpgrade(command, rejection);
  }
  LocalGameplayAuthority* authority = GameplayAuthority();
  if (!authority) return RejectUpgrade(command, GameplayRejectionReason::InvalidPhase);
  // The client sends an index and the authority gets an upgrade id: index 1 becomes the id of the
  // second offered upgrade, so only upgrades from the offer get through.
  const UpgradeAppliedResult result =
      authority->SubmitUpgradeChoice(UpgradeChoiceCommand(command.ParticipantId, upgrade->UpgradeId(), command.SequenceNumber));
  if (result.Accepted && upgradePhase_.MarkChosen(command.ParticipantId)) {
    if (NetworkParticipant* participant = FindParticipant(command.ParticipantId)) {
      participant->ServerRecordAppliedUpgrade(upgrade.get());
    }
    if (NetworkMatchHub* hub = Hub()) hub->ServerSetUpgradeChosenMask(upgradePhase_.ChosenMask());
  }
  return result;
}

// The participant acts as its own sender, which passes the phase's source check. The result is
// dropped, so a refused pick leaves the offer pending.
void NetworkRoundController::ApplyAutomaticChoice(ParticipantId participantId) {
  UpgradeChoiceCommand command;
  if (upgradePhase_.TryCreateAutomaticChoice(participantId, Random(), command)) ApplyUpgradeChoice(participantId, command);
}

UpgradeAppliedResult NetworkRoundController::ServerSubmitUpgradeChoice(ParticipantId senderParticipantId,
                                                                      const UpgradeChoiceCommand& command) {
  if (!IsServer() || state_ != RoundState::UpgradeSelection || !upgradePhase_.IsActive()) {
    return RejectUpgrade(command, GameplayRejectionReason::InvalidPhase);
  }
  // The deadline itself is already late: with a deadline of 40.0, a choice at 39.9 is applied and
  // one at 40.0 is not.
  if (ServerTime() < upgradePhase_.Deadline()) return ApplyUpgradeChoice(senderParticipantId, command);
  // Too late: the phase closes for everyone with random picks.
  ServerAutoSelectRemaining();
  // Refuses the choice that was sent, even though the sender may just have received a random
  // upgrade.
  return RejectUpgrade(command, GameplayRejectionReason::InvalidUpgrade);
}

void NetworkRoundController::ServerAutoSelectRemaining() {
  if (!IsServer()) return;
  // Copied: applying a choice rebuilds the phase's pending buffer.
  const std::vector<ParticipantId>& pending = upgradePhase_.GetPendingParticipants();
  ParticipantId ids[NetworkPrototypeConfig::MaxPlayers];
  // The cap keeps the copy inside the fixed array.
  const std::size_t count = std::min(pending.size(), std::size(ids));
  std::copy_n(pending.begin(), count, ids);
  for (std::size_t i = 0; i < count; ++i) ApplyAutomaticChoice(ids[i]);
}

engine::Sequence NetworkRoundController::UpgradeSequence() {
  // Bots have chosen already; everyone else gets at least this frame.
  co_await engine::NextFrame{};
  // AllChosen is false when no offers are left, so in that case only the deadline or a change of
  // state ends the wait.
  while (IsServer() && state_ == RoundState::UpgradeSelection && !upgradePhase_.AllChosen() &&
         ServerTime() < upgradePhase_.Deadline()) {
    co_await engine::NextFrame{};
  }
  // This wait is over, so its id is dropped before the calls below could use it to stop the
  // sequence they run in.
  upgradeSequence_ = 0;
  // The state can change while the sequence is suspended, for example through a session reset, and
  // the next round must not start then.
  if (!IsServer() || state_ != RoundState::UpgradeSelection) co_return;
  if (!upgradePhase_.AllChosen()) ServerAutoSelectRemaining();
  // Counted after the wait, since participants can leave during it.
  if (RosterParticipantCount() < 2) {
    ReturnToWaiting(NotEnoughPlayersText);
  } else {
    ServerBeginRound(false);
  }
}

}  // namespace game
