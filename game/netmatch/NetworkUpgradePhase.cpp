/*
 * Keeps the offers of one upgrade phase and the rules for choosing from them. Begin builds an
 * offer per participant, TryResolveChoice turns a command into an upgrade without changing
 * anything, and MarkChosen records the choice once the caller has applied it. Automatic choices
 * are built as ordinary commands and take the same path. The pending list, the count and the masks
 * are computed from the offers on request, so they cannot drift from them.
 */
#include "game/netmatch/NetworkUpgradePhase.h"

#include <algorithm>
#include <array>

namespace game {

NetworkUpgradePhase::NetworkUpgradePhase() {
  offers_.reserve(4);
  pendingBuffer_.reserve(4);
}

void NetworkUpgradePhase::Clear() {
  offers_.clear();
  pendingBuffer_.clear();
  offerId_ = 0;
  round_ = 0;
  deadline_ = 0.0;
  isActive_ = false;
}

bool NetworkUpgradePhase::Begin(std::int32_t offerId, std::int32_t round, double deadline,
                                std::span<const game::ParticipantId> participants,
                                const LoadoutResolver& loadoutResolver, std::span<const Upgrade> upgradePool,
                                const RandomRange& range) {
  // Clearing comes before the argument checks, so a failed Begin never leaves the previous phase's
  // offers in place.
  Clear();
  if (offerId <= 0 || round <= 0 || !loadoutResolver || upgradePool.empty() || !range) return false;
  deadline_ = deadline;
  offerId_ = offerId;
  round_ = round;
  std::array<Upgrade, NetworkUpgradeOffer::ChoiceCount> choices{};
  for (const game::ParticipantId id : participants) {
    // The ids 1, 2, 1 give two offers, which keeps lookups by participant unambiguous.
    if (!id.IsValid() || FindOffer(id)) continue;
    if (!UpgradeOfferGenerator::TryBuildThreeChoices(upgradePool, loadoutResolver(id), choices, range)) {
      // Earlier participants in the list may already have offers; they are dropped too, so no
      // partial phase remains.
      Clear();
      return false;
    }
    // The offer copies the choices, so the array can be reused for the next participant.
    offers_.emplace_back(id, offerId, round, std::span<const Upgrade>(choices));
  }
  isActive_ = !offers_.empty();
  return isActive_;
}

// The pointer leads into the offer vector: do not keep it across Begin, Clear or
// RemoveParticipant.
const NetworkUpgradeOffer* NetworkUpgradePhase::FindOffer(game::ParticipantId participantId) const {
  for (const NetworkUpgradeOffer& offer : offers_) {
    if (offer.ParticipantId() == participantId) return &offer;
  }
  return nullptr;
}

NetworkUpgradeOffer* NetworkUpgradePhase::FindMutable(game::ParticipantId participantId) {
  // The cast is valid because this method is not const, so the offers it reaches are not const
  // either.
  return const_cast<NetworkUpgradeOffer*>(FindOffer(participantId));
}

bool NetworkUpgradePhase::TryGetOffer(game::ParticipantId participantId, const NetworkUpgradeOffer*& offer) const {
  offer = FindOffer(participantId);
  return offer != nullptr;
}

bool NetworkUpgradePhase::TryResolveChoice(game::ParticipantId senderParticipantId, const UpgradeChoiceCommand& command,
                                           Upgrade& upgrade, GameplayRejectionReason& rejection) const {
  upgrade = nullptr;
  const NetworkUpgradeOffer* offer = nullptr;
  if (!isActive_) {
    rejection = GameplayRejectionReason::InvalidPhase;
  } else if (!senderParticipantId.IsValid() || senderParticipantId != command.ParticipantId) {
    // A sender can choose only for itself: sender 2 with a command for participant 1 is refused
    // here.
    rejection = GameplayRejectionReason::InvalidSource;
  } else if (!(offer = FindOffer(command.ParticipantId))) {
    rejection = GameplayRejectionReason::UnknownParticipant;
  } else if (offer->HasChosen()) {
    // This and the next branch rely on the lookup in the condition above having set `offer`.
    rejection = GameplayRejectionReason::Duplicate;
  } else if (command.OfferId != offerId_ || command.OfferId != offer->OfferId() ||
             !offer->GetChoice(command.SelectedChoiceIndex)) {
    rejection = GameplayRejectionReason::InvalidUpgrade;
  } else {
    upgrade = offer->GetChoice(command.SelectedChoiceIndex);
    rejection = GameplayRejectionReason::None;
    return true;
  }
  return false;
}

bool NetworkUpgradePhase::MarkChosen(game::ParticipantId participantId) {
  NetworkUpgradeOffer* offer = isActive_ ? FindMutable(participantId) : nullptr;
  // Returns true only on the change from pending to chosen, so the caller can tie one-time work to
  // it.
  if (!offer || offer->HasChosen()) return false;
  offer->MarkChosen();
  return true;
}

bool NetworkUpgradePhase::TryCreateAutomaticChoice(game::ParticipantId participantId, const RandomRange& range,
                                                   UpgradeChoiceCommand& command) const {
  const NetworkUpgradeOffer* offer = isActive_ && range ? FindOffer(participantId) : nullptr;
  if (!offer || offer->HasChosen()) return false;
  // The source should return 0 to 2; the clamp turns a 3 from one that includes its upper bound
  // into 2.
  const int index = std::clamp(range(0, NetworkUpgradeOffer::ChoiceCount), 0, NetworkUpgradeOffer::ChoiceCount - 1);
  command = UpgradeChoiceCommand(participantId, offerId_, index, 0);
  return true;
}

// Removing the last pending participant can make AllChosen true; removing the last offer makes it
// false while the phase stays active.
bool NetworkUpgradePhase::RemoveParticipant(game::ParticipantId participantId) {
  const auto removed = std::remove_if(offers_.begin(), offers_.end(), [&](const NetworkUpgradeOffer& offer) {
    return offer.ParticipantId() == participantId;
  });
  if (removed == offers_.end()) return false;
  offers_.erase(removed, offers_.end());
  return true;
}

// The next call overwrites the returned list, so copy it to keep it.
const std::vector<game::ParticipantId>& NetworkUpgradePhase::GetPendingParticipants() {
  pendingBuffer_.clear();
  for (const NetworkUpgradeOffer& offer : offers_) {
    if (!offer.HasChosen()) pendingBuffer_.push_back(offer.ParticipantId());
  }
  return pendingBuffer_;
}

int NetworkUpgradePhase::PendingCount() const {
  return static_cast<int>(std::count_if(offers_.begin(), offers_.end(),
                                        [](const NetworkUpgradeOffer& offer) { return !offer.HasChosen(); }));
}

std::int32_t NetworkUpgradePhase::BuildMask(bool chosenOnly) const {
  std::uint32_t mask = 0;
  for (const NetworkUpgradeOffer& offer : offers_) {
    const std::int32_t id = offer.ParticipantId().Value;
    // Bit 31 is the sign bit, so ids stop at 30. Offers for ids 0 and 2 give 1 + 4 = 5; if only 2
    // has chosen, the chosen mask is 4.
    if (id < 0 || id > 30 || (chosenOnly && !offer.HasChosen())) continue;
    mask |= 1u << id;
  }
  return static_cast<std::int32_t>(mask);
}

}  // namespace game
