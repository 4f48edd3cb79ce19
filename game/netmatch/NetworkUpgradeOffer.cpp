/*
 * Keeps up to three upgrade choices in a fixed array filled at construction, so a missing choice
 * and a bad index both read as null.
 */
#include "game/netmatch/NetworkUpgradeOffer.h"

namespace game {

NetworkUpgradeOffer::NetworkUpgradeOffer(game::ParticipantId participantId, std::int32_t offerId, std::int32_t round,
                                         std::span<const Upgrade> generatedChoices)
    : participantId_(participantId), offerId_(offerId), round_(round) {
  // Two generated choices leave the third null; a fourth is ignored.
  for (std::size_t i = 0; i < choices_.size() && i < generatedChoices.size(); ++i) choices_[i] = generatedChoices[i];
}

NetworkUpgradeOffer::Upgrade NetworkUpgradeOffer::GetChoice(int index) const {
  if (index < 0 || index >= ChoiceCount) return nullptr;
  return choices_[static_cast<std::size_t>(index)];
}

}  // namespace game
