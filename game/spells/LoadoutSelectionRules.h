#pragma once
// The host's rule for a player's loadout request: only before the match starts, only for an
// open selection, only from the participant's owner, and only a choice the catalog validates.
#include <span>

#include "game/contracts/GameMode.h"
#include "game/spells/PlayerLoadout.h"

namespace game {

class SpellCatalog;

class LoadoutSelectionRules {
 public:
  // `accepted` is all None unless the request passes; `catalog` may be missing (refused).
  static bool TryAccept(const SpellCatalog* catalog, GameMode mode, RoundState phase, bool locked, bool ownsParticipant,
                        std::span<const SpellId> requested, PlayerLoadout& accepted);
};

}  // namespace game
