#include "game/netmatch/NetworkSpellCommandValidator.h"

#include <cmath>

#include "game/spells/MovementSpellDefinition.h"
#include "game/spells/PlanarAim.h"
#include "game/spells/SpellDefinition.h"
#include "game/spells/SpellLoadout.h"

namespace game {

bool NetworkSpellCommandValidator::IsEquippedSlot(const SpellLoadout* loadout, int slot) {
  return IsNetworkCastSlot(slot) && loadout && loadout->GetSpell(slot) != nullptr;
}

bool NetworkSpellCommandValidator::RequiresExplicitAim(const SpellLoadout* loadout, int slot) {
  const SpellDefinition* spell = loadout ? loadout->GetSpell(slot) : nullptr;
  if (!spell) return false;
  return spell->As<MovementSpellDefinition>() != nullptr || spell->StableId() == SpellId::ElectricShock;
}

bool NetworkSpellCommandValidator::TrySanitizeAim(const engine::Vec3& aimDirection, bool requireNonZero,
                                                  engine::Vec3& sanitizedAim) {
  sanitizedAim = engine::Vec3(0.0f);
  if (!engine::IsFinite(aimDirection)) return false;
  // The up axis is y: flattening drops it. Lengths in double so huge components survive.
  const double squared = PlanarSquaredLength(aimDirection);
  if (!std::isfinite(squared)) return false;
  if (squared < DirectionEpsilon) return !requireNonZero;
  const double length = std::sqrt(squared);
  const engine::Vec3 unit(static_cast<float>(aimDirection.x / length), 0.0f,
                          static_cast<float>(aimDirection.z / length));
  if (!engine::IsFinite(unit)) return false;
  sanitizedAim = unit;
  return true;
}

}  // namespace game
