/*
 * Answers whether a slot can be cast, whether its spell needs an aim, and whether an aim is
 * usable. The checks keep no state and read only their arguments.
 */
#include "game/netmatch/NetworkSpellCommandValidator.h"

#include "game/netmatch/NetworkMovementCommandValidator.h"

#include <cmath>

#include "game/spells/MovementSpellDefinition.h"
#include "game/spells/PlanarAim.h"
#include "game/spells/SpellDefinition.h"
#include "game/spells/SpellLoadout.h"

namespace game {

bool NetworkSpellCommandValidator::IsEquippedSlot(const SpellLoadout* loadout, int slot) {
  // The range test comes first, so GetSpell is asked only for slots 0 to 3.
  return IsNetworkCastSlot(slot) && loadout && loadout->GetSpell(slot) != nullptr;
}

bool NetworkSpellCommandValidator::RequiresExplicitAim(const SpellLoadout* loadout, int slot) {
  const SpellDefinition* spell = loadout ? loadout->GetSpell(slot) : nullptr;
  // An empty slot needs no aim, so false here does not mean that the slot can be cast.
  if (!spell) return false;
  return spell->As<MovementSpellDefinition>() != nullptr || spell->StableId() == SpellId::ElectricShock;
}

bool NetworkSpellCommandValidator::TrySanitizeAim(const engine::Vec3& aimDirection, bool requireNonZero,
                                                  engine::Vec3& sanitizedAim) {
  // One sanitiser for moves and casts: lengths in double, so huge components survive.
  return NetworkMovementCommandValidator::TrySanitizeAim(aimDirection, requireNonZero, sanitizedAim);
}

}  // namespace game
