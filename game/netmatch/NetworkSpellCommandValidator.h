#pragma once
// The slot and aim checks a networked cast passes twice: on the owning client before it is
// sent, and on the host before it reaches the authority. Nothing here throws; every check
// answers with a flag.
//
// Aims are sanitised in double precision: squaring a float component like 1e30 overflows, and
// a float sanitiser would turn (1e30, 0, 1e30) into a zero aim that even passes a blink's or a
// shock's non-zero test.
#include "engine/core/Math.h"

namespace game {

class SpellLoadout;

class NetworkSpellCommandValidator {
 public:
  // A squared length: flattened aims shorter than this count as none.
  static constexpr double DirectionEpsilon = 0.0001;

  static bool IsNetworkCastSlot(int spellSlot) { return spellSlot >= 0 && spellSlot <= 3; }
  // Slot 0 to 3, a loadout present and a spell in that slot.
  static bool IsEquippedSlot(const SpellLoadout* loadout, int slot);
  // The slot's spell is a movement spell (Blink) or Electric Shock; false without a loadout.
  static bool RequiresExplicitAim(const SpellLoadout* loadout, int slot);
  // The slot-only form: slot 2.
  static bool RequiresExplicitAim(int spellSlot) { return spellSlot == 2; }
  // `sanitizedAim` starts as zero. Fails on a non-finite component; a flattened aim shorter
  // than DirectionEpsilon stays zero and passes exactly when `requireNonZero` is false; any
  // other aim becomes its flattened unit vector.
  static bool TrySanitizeAim(const engine::Vec3& aimDirection, bool requireNonZero, engine::Vec3& sanitizedAim);
};

}  // namespace game
