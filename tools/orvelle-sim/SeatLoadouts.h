#pragma once
// The balance option of orvelle-sim: instead of the mode's default loadout, every seat draws a
// valid loadout of the mode from the match's random source. Drawn and locked before the match
// driver starts, so the driver's own assignment finds the loadouts locked and leaves them.
#include <vector>

#include "game/contracts/GameMode.h"
#include "game/spells/PlayerLoadout.h"

namespace engine {
class Random;
}

namespace game {
class RoundManager;
class SpellCatalog;
}  // namespace game

namespace orvellesim {

enum class SeatLoadouts { Default, Random };

// Three distinct secondaries of the mode, drawn uniformly (order included); with fewer than
// three candidates every candidate and None in the remaining positions. Always validates.
game::PlayerLoadout DrawLoadout(const game::SpellCatalog& catalog, game::GameMode mode, engine::Random& random);

// Draws, assigns and locks a loadout for every participant of the driver that has a loadout.
// False when the catalog is missing or refuses a drawn loadout.
bool AssignRandomLoadouts(const game::RoundManager& round, game::GameMode mode, engine::Random& random);

}  // namespace orvellesim
