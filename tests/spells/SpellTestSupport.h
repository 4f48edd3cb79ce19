/*
 * Builds test data in layers: Common supplies the id text and name, Definition wraps them in the
 * class for the spell's kind, Entry adds the catalog data, and Catalog gathers entries. Upgrades
 * are built separately and aim at either a spell or a slot. Fields that a builder does not set
 * keep their defaults.
 */
#pragma once
// Small builders for spell tests: a definition of the right kind for a spell, a catalog of
// spells in a given order, and upgrades.
#include <initializer_list>
#include <memory>
#include <string>

#include "game/spells/AreaSpellDefinition.h"
#include "game/spells/CompetitiveSpellDefinition.h"
#include "game/spells/ExpansionSpellDefinition.h"
#include "game/spells/MovementSpellDefinition.h"
#include "game/spells/ProjectileSpellDefinition.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLegacyIds.h"
#include "game/spells/SpellUpgradeDefinition.h"

namespace spelltest {

using namespace game;

// Leaves stableId unset, so a definition built from this derives its id from the legacy text.
// Tests may change the returned copy before constructing.
inline SpellDefinitionFields Common(SpellId id) {
  SpellDefinitionFields fields;
  fields.spellId = std::string(LegacySpellId(id));
  fields.displayName = ToString(id);
  return fields;
}

// A definition with the class defaults, of the kind the spell is authored as.
inline std::shared_ptr<const SpellDefinition> Definition(SpellId id) {
  // The kind is dereferenced unchecked, so id must be a real spell, not None. There is no default
  // case, which lets the compiler warn when a new kind is not handled.
  switch (*ExpectedExecutorKind(id)) {
    case SpellExecutorKind::Projectile:
      return std::make_shared<ProjectileSpellDefinition>(Common(id));
    case SpellExecutorKind::Area:
      return std::make_shared<AreaSpellDefinition>(Common(id));
    case SpellExecutorKind::Movement:
      return std::make_shared<MovementSpellDefinition>(Common(id));
    case SpellExecutorKind::Competitive:
      return std::make_shared<CompetitiveSpellDefinition>(Common(id));
    case SpellExecutorKind::Expansion:
      return std::make_shared<ExpansionSpellDefinition>(Common(id));
  }
  return nullptr;
}

inline SpellCatalogEntry Entry(SpellId id, SpellModes modes = SpellModes::Both) {
  SpellCatalogEntry entry;
  entry.id = id;
  entry.definition = Definition(id);
  entry.modes = modes;
  // Read from the finished definition, so the two cannot disagree; the definition must therefore
  // be set first.
  entry.executor = entry.definition->Kind();
  return entry;
}

// FireOrb first, then the given secondaries in order.
inline SpellCatalog Catalog(std::initializer_list<SpellId> secondaries) {
  // FireOrb is added here, so callers leave it out of their list or the catalog gets it twice.
  std::vector<SpellCatalogEntry> entries{Entry(SpellId::FireOrb)};
  for (SpellId id : secondaries) entries.push_back(Entry(id));
  return SpellCatalog(std::move(entries));
}

// The eleven spells in id order.
inline SpellCatalog FullCatalog() {
  // Ten ids, with FireOrb from Catalog as the eleventh. A new spell has to be added here to be
  // covered by tests that use the full catalog.
  return Catalog({SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield, SpellId::ElectricShock, SpellId::TimeRewind,
                  SpellId::GravityWell, SpellId::RicochetOrb, SpellId::RiftSwap, SpellId::Splitter, SpellId::Meteor});
}

inline std::shared_ptr<const SpellUpgradeDefinition> Upgrade(std::string id, SpellId spell, SpellUpgradeType type,
                                                             float amount = 1.0f) {
  // The slot index keeps its default, so the upgrade finds its slot through the named spell.
  SpellUpgradeFields fields;
  fields.upgradeId = std::move(id);
  fields.targetSpellId = spell;
  fields.upgradeType = type;
  fields.amount = amount;
  return std::make_shared<SpellUpgradeDefinition>(std::move(fields));
}

inline std::shared_ptr<const SpellUpgradeDefinition> SlotUpgrade(std::string id, int slot, SpellUpgradeType type,
                                                                 float amount = 1.0f) {
  // The target spell keeps its default, so the index alone decides. It is stored unchecked, which
  // lets tests pass a slot such as 9.
  SpellUpgradeFields fields;
  fields.upgradeId = std::move(id);
  fields.targetSlotIndex = slot;
  fields.upgradeType = type;
  fields.amount = amount;
  return std::make_shared<SpellUpgradeDefinition>(std::move(fields));
}

}  // namespace spelltest
