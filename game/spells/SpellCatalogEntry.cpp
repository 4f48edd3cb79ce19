/*
 * Answers whether an entry can be offered in a mode, and whether it may fill a secondary slot.
 */
#include "game/spells/SpellCatalogEntry.h"

namespace game {

bool SpellCatalogEntry::Available(GameMode mode) const { return enabled && definition && Offers(modes, mode); }

bool SpellCatalogEntry::IsSecondaryCandidate(GameMode mode) const {
  return id != SpellId::FireOrb && selectable && Available(mode);
}

}  // namespace game
