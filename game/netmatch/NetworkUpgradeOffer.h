#pragma once
// One participant's offer of three upgrades between rounds (host side).
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "game/contracts/ParticipantId.h"
#include "game/spells/SpellUpgradeDefinition.h"

namespace game {

class NetworkUpgradeOffer {
 public:
  using Upgrade = std::shared_ptr<const SpellUpgradeDefinition>;
  static constexpr int ChoiceCount = 3;

  // Copies the first three generated choices (missing ones stay empty).
  NetworkUpgradeOffer(game::ParticipantId participantId, std::int32_t offerId, std::int32_t round,
                      std::span<const Upgrade> generatedChoices);

  // The choice for 0 to 2; null otherwise.
  Upgrade GetChoice(int index) const;
  const std::array<Upgrade, ChoiceCount>& Choices() const { return choices_; }
  game::ParticipantId ParticipantId() const { return participantId_; }
  std::int32_t OfferId() const { return offerId_; }
  std::int32_t Round() const { return round_; }
  bool HasChosen() const { return hasChosen_; }
  void MarkChosen() { hasChosen_ = true; }

 private:
  std::array<Upgrade, ChoiceCount> choices_{};
  game::ParticipantId participantId_;
  std::int32_t offerId_ = 0;
  std::int32_t round_ = 0;
  bool hasChosen_ = false;
};

}  // namespace game
