#pragma once
// Every upgrade the game can offer (resource "Upgrades/SpellUpgradeCatalog"), in pool order.
// The match drivers offer from Upgrades(); every peer resolves offered and applied ids with
// Find(), so a host and its clients must ship the same catalog.
//
// Authored form: {"upgrades": [<SpellUpgradeDefinition>, ...]}. Loading refuses, naming the
// upgrade, any upgrade SpellUpgradeDefinition::FromJson refuses and a duplicate id.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "game/spells/SpellUpgradeDefinition.h"

namespace engine {
class World;
}  // namespace engine

namespace game {

class SpellUpgradeCatalog {
 public:
  static constexpr std::string_view ResourceName = "Upgrades/SpellUpgradeCatalog";
  using Pool = std::vector<std::shared_ptr<const SpellUpgradeDefinition>>;

  SpellUpgradeCatalog() = default;
  explicit SpellUpgradeCatalog(Pool upgrades) : upgrades_(std::move(upgrades)) {}

  // Null when missing or refused (the reason is logged).
  static std::shared_ptr<const SpellUpgradeCatalog> Load();
  static std::shared_ptr<const SpellUpgradeCatalog> Load(engine::World& world);
  static std::shared_ptr<SpellUpgradeCatalog> FromJson(const nlohmann::json& doc, std::string& error);

  const Pool& Upgrades() const { return upgrades_; }
  // The upgrade with exactly this id (ordinal); null for a blank or unknown id.
  std::shared_ptr<const SpellUpgradeDefinition> Find(std::string_view upgradeId) const;

 private:
  Pool upgrades_;
};

}  // namespace game
