#pragma once
// The spells the game plays with when the authored catalog cannot be used: Fire Orb and the
// three secondaries Repulse, Blink and Orvelle Shield, offered in both modes, with values that
// make a fair match. Defined in code so that no broken file can take them away.
#include <vector>

#include "game/spells/SpellCatalogEntry.h"

namespace game {

std::vector<SpellCatalogEntry> BuiltInSpellEntries();

}  // namespace game
