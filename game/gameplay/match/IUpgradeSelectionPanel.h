#pragma once
// What the offline round driver needs of the upgrade panel (implemented by the panel view). The
// panel submits the human's choice itself, through the given command source, and calls back
// only with an accepted result; a refused choice leaves it open.
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "game/contracts/GameplayRecords.h"

namespace game {

class ParticipantCommandSource;
class SpellLoadout;
class SpellUpgradeDefinition;

class IUpgradeSelectionPanel {
 public:
  using Upgrade = std::shared_ptr<const SpellUpgradeDefinition>;
  using Completion = std::function<void(const UpgradeAppliedResult&)>;

  virtual ~IUpgradeSelectionPanel() = default;
  virtual void Hide() = 0;
  virtual void ShowChoices(ParticipantCommandSource& commandSource, SpellLoadout& loadout,
                           std::span<const Upgrade> choices, const std::string& roundResult,
                           Completion onSelectionCompleted) = 0;
};

}  // namespace game
