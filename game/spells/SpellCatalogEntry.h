#pragma once
// One spell the catalog offers: its definition, icon, tags, modes and availability.
#include <memory>
#include <string>

#include "game/contracts/GameMode.h"
#include "game/spells/SpellDefinition.h"
#include "game/spells/SpellEnums.h"

namespace game {

struct SpellCatalogEntry {
  SpellId id = SpellId::None;
  std::shared_ptr<const SpellDefinition> definition;
  std::string icon;  // resource name of the image the pickers, slot views and upgrade panel show
  SpellTags tags = SpellTags::None;
  SpellModes modes = SpellModes::Both;
  bool enabled = true;                                         // false switches the entry off entirely
  bool selectable = true;                                      // whether players may choose it as a secondary spell
  SpellExecutorKind executor = SpellExecutorKind::Projectile;  // informative; never read

  // Enabled, with a definition, and offered in the mode.
  bool Available(GameMode mode) const;
  // A spell a loadout may carry in slots 1..3 in this mode: not FireOrb, selectable, available.
  bool IsSecondaryCandidate(GameMode mode) const;
};

}  // namespace game
