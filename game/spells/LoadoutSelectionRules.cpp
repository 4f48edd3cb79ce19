/*
 * Tests phase, lock, ownership and the catalog's presence in one condition before asking the
 * catalog to validate, so that call is not reached with a null pointer or for a closed selection.
 */
#include "game/spells/LoadoutSelectionRules.h"

#include "game/spells/SpellCatalog.h"

namespace game {

bool LoadoutSelectionRules::TryAccept(const SpellCatalog* catalog, GameMode mode, RoundState phase, bool locked,
                                      bool ownsParticipant, std::span<const SpellId> requested,
                                      PlayerLoadout& accepted) {
  accepted = PlayerLoadout();
  if (phase != RoundState::Waiting || locked || !ownsParticipant || !catalog) return false;
  return catalog->TryValidate(requested, mode, accepted);
}

}  // namespace game
