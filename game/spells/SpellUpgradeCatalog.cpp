/*
 * Turns the authored upgrade list into a pool that is looked up by id. Load asks the world's
 * resources for the catalog by its fixed name, while FromJson checks a parsed document and builds
 * the pool entry by entry. One bad entry refuses the whole catalog, so a partly filled one is
 * never returned.
 */
#include "game/spells/SpellUpgradeCatalog.h"

#include "engine/core/JsonReader.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"

namespace game {

std::shared_ptr<const SpellUpgradeCatalog> SpellUpgradeCatalog::Load() { return Load(engine::World::Current()); }

std::shared_ptr<const SpellUpgradeCatalog> SpellUpgradeCatalog::Load(engine::World& world) {
  return world.GetResources().Load<SpellUpgradeCatalog>(ResourceName);
}

std::shared_ptr<SpellUpgradeCatalog> SpellUpgradeCatalog::FromJson(const nlohmann::json& doc, std::string& error) {
  engine::JsonReader reader(doc, "SpellUpgradeCatalog");
  const nlohmann::json* items = reader.Raw("upgrades");
  if (reader.Ok() && (!items || !items->is_array())) reader.FailField("upgrades", "must be a list of upgrades");
  // Past this return items is a non-null array: a missing or wrongly typed list has already made
  // the reader fail.
  if (!reader.Finish(error)) return nullptr;
  Pool upgrades;
  upgrades.reserve(items->size());
  for (std::size_t i = 0; i < items->size(); ++i) {
    const std::string context = "SpellUpgradeCatalog upgrade " + std::to_string(i);
    std::string problem;
    auto upgrade = SpellUpgradeDefinition::FromJson((*items)[i], problem);
    if (!upgrade) {
      error = context + ": " + problem;
      return nullptr;
    }
    // Each earlier entry was pushed, so j is also its index in the authored list and the message
    // points at the right one.
    for (std::size_t j = 0; j < upgrades.size(); ++j) {
      if (upgrades[j]->UpgradeId() == upgrade->UpgradeId()) {
        error =
            context + " (\"" + upgrade->UpgradeId() + "\"): duplicate id, already used by upgrade " + std::to_string(j);
        return nullptr;
      }
    }
    upgrades.push_back(std::move(upgrade));
  }
  return std::make_shared<SpellUpgradeCatalog>(std::move(upgrades));
}

std::shared_ptr<const SpellUpgradeDefinition> SpellUpgradeCatalog::Find(std::string_view upgradeId) const {
  if (upgradeId.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) return nullptr;
  for (const auto& upgrade : upgrades_) {
    // The public constructor takes any pool, so null entries are possible and are skipped.
    if (upgrade && upgrade->UpgradeId() == upgradeId) return upgrade;
  }
  return nullptr;
}

}  // namespace game
