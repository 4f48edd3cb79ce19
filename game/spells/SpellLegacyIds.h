#pragma once
// The text ids that command-path records carry ("force_orb", ...) and their SpellId. Matching is
// exact and case-sensitive: "Force_Orb" or " force_orb" name no spell.
#include <string_view>

#include "game/spells/SpellEnums.h"

namespace game {

// None for any text outside the table.
SpellId SpellIdFromLegacy(std::string_view text);
// A null pointer names no spell.
SpellId SpellIdFromLegacy(const char* text);
// The legacy text of a spell; empty for None and unknown ids.
std::string_view LegacySpellId(SpellId id);

}  // namespace game
