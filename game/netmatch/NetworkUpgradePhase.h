#pragma once
// The host's bookkeeping of one upgrade phase between two rounds of an online match: one offer
// of three distinct upgrades per roster participant, the phase's offer id, round and deadline
// (network server time), which offers were chosen, and the masks published through the hub
// (bit i for participant id i, ids 0 to 30 only). It checks choices but applies nothing: the
// round controller turns a resolved choice into an upgrade through the authority.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "game/contracts/GameplayRecords.h"
#include "game/contracts/ParticipantId.h"
#include "game/netmatch/NetworkUpgradeOffer.h"
#include "game/spells/UpgradeOfferGenerator.h"

namespace game {

class SpellLoadout;

class NetworkUpgradePhase {
 public:
  using Upgrade = NetworkUpgradeOffer::Upgrade;
  // The participant's loadout, or null when it has none.
  using LoadoutResolver = std::function<const SpellLoadout*(game::ParticipantId)>;
  // An integer in [min, max).
  using RandomRange = UpgradeOfferGenerator::RandomRange;

  NetworkUpgradePhase();

  // Clears, then offers three upgrades to every valid id of the list (each once, in order).
  // False (and cleared) for an offer id or round of 0 or less, a missing resolver, pool or
  // random source, or a participant the pool cannot give three choices; else whether any offer
  // was made.
  bool Begin(std::int32_t offerId, std::int32_t round, double deadline, std::span<const game::ParticipantId> participants,
             const LoadoutResolver& loadoutResolver, std::span<const Upgrade> upgradePool, const RandomRange& range);

  // The offer of the participant; null when it has none.
  const NetworkUpgradeOffer* FindOffer(game::ParticipantId participantId) const;
  bool TryGetOffer(game::ParticipantId participantId, const NetworkUpgradeOffer*& offer) const;

  // Checks a choice of an offer (the first failing test gives the rejection): not active
  // InvalidPhase; sender invalid or not the command's participant InvalidSource; no offer
  // UnknownParticipant; already chosen Duplicate; another offer id, or an index outside 0 to 2
  // or without a choice, InvalidUpgrade.
  bool TryResolveChoice(game::ParticipantId senderParticipantId, const UpgradeChoiceCommand& command, Upgrade& upgrade,
                        GameplayRejectionReason& rejection) const;
  // Marks the participant's offer chosen; false when inactive, absent or already chosen.
  bool MarkChosen(game::ParticipantId participantId);
  // A random choice of the participant's pending offer, in the offer form with sequence 0.
  bool TryCreateAutomaticChoice(game::ParticipantId participantId, const RandomRange& range,
                                UpgradeChoiceCommand& command) const;
  bool RemoveParticipant(game::ParticipantId participantId);
  // The ids of the offers not chosen yet, in offer order (a reused buffer).
  const std::vector<game::ParticipantId>& GetPendingParticipants();
  void Clear();

  std::int32_t OfferId() const { return offerId_; }
  std::int32_t Round() const { return round_; }
  double Deadline() const { return deadline_; }
  bool IsActive() const { return isActive_; }
  int RequiredCount() const { return static_cast<int>(offers_.size()); }
  int PendingCount() const;
  std::int32_t RequiredMask() const { return BuildMask(false); }
  std::int32_t ChosenMask() const { return BuildMask(true); }
  bool AllChosen() const { return isActive_ && !offers_.empty() && PendingCount() == 0; }

 private:
  std::int32_t BuildMask(bool chosenOnly) const;
  NetworkUpgradeOffer* FindMutable(game::ParticipantId participantId);

  std::vector<NetworkUpgradeOffer> offers_;  // at most one per participant, in offer order
  std::vector<game::ParticipantId> pendingBuffer_;
  std::int32_t offerId_ = 0;
  std::int32_t round_ = 0;
  double deadline_ = 0.0;
  bool isActive_ = false;
};

}  // namespace game
