#pragma once
// One authored upgrade: what it changes, by how much, and which spell or slot it targets.
// Offered between rounds (UpgradeOfferGenerator), applied by RuntimeSpellState::ApplyUpgrade.
// Ids are compared ordinally and travel in fixed 64-byte network texts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "game/spells/SpellEnums.h"

namespace game {

struct SpellUpgradeFields {
  std::string upgradeId;                  // stable identifier; blank ids are never offered
  std::string displayName;                // title in the upgrade panel
  std::string description;                // text in the upgrade panel
  std::int32_t targetSlotIndex = 0;       // used when targetSpellId is None
  SpellId targetSpellId = SpellId::None;  // the spell wherever it sits in the loadout
  SpellUpgradeType upgradeType = SpellUpgradeType::Impact;
  float amount = 0.0f;
};

class SpellUpgradeDefinition {
 public:
  static constexpr std::size_t MaximumIdBytes = 64;

  explicit SpellUpgradeDefinition(SpellUpgradeFields fields) : fields_(std::move(fields)) {}

  // {"upgradeId", "displayName", "description", "targetSpellId" | "targetSlotIndex",
  //  "upgradeType", "amount"}. Refuses an id that is blank, longer than MaximumIdBytes or not
  // made of letters, digits, '_', '-' and '.'; both or neither target; an amount that is not
  // positive (a whole number for bounces and shards; PerfectReflection takes none); and a type
  // that does not fit its target (slot 0 is always FireOrb; slots 1 to 3 hold any spell, so
  // only a cooldown upgrade can target them by slot).
  static std::shared_ptr<SpellUpgradeDefinition> FromJson(const nlohmann::json& doc, std::string& error);

  const std::string& UpgradeId() const { return fields_.upgradeId; }
  const std::string& DisplayName() const { return fields_.displayName; }
  const std::string& Description() const { return fields_.description; }
  std::int32_t TargetSlotIndex() const { return fields_.targetSlotIndex; }
  SpellId TargetSpellId() const { return fields_.targetSpellId; }
  SpellUpgradeType UpgradeType() const { return fields_.upgradeType; }
  float Amount() const { return fields_.amount; }
  const SpellUpgradeFields& Fields() const { return fields_; }

  // Not empty and not only white space.
  bool HasOfferableId() const;

 private:
  SpellUpgradeFields fields_;
};

}  // namespace game
