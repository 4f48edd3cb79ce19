/*
 * Converts a loadout between slots, readable text and its wire bytes, keeping the same slot order
 * in each form.
 */
#include "game/spells/PlayerLoadout.h"

namespace game {

SpellId PlayerLoadout::At(int slot) const {
  switch (slot) {
    case 0:
      return PrimarySpellId;
    case 1:
      return secondary1;
    case 2:
      return secondary2;
    case 3:
      return secondary3;
    default:
      return SpellId::None;
  }
}

std::string PlayerLoadout::ToString() const {
  // The game:: prefix is needed because the member ToString hides the free function of that name.
  return game::ToString(PrimarySpellId) + "/" + game::ToString(secondary1) + "/" + game::ToString(secondary2) + "/" +
         game::ToString(secondary3);
}

std::array<std::uint8_t, PlayerLoadout::WireSize> PlayerLoadout::ToBytes() const {
  return {static_cast<std::uint8_t>(secondary1), static_cast<std::uint8_t>(secondary2),
          static_cast<std::uint8_t>(secondary3)};
}

bool PlayerLoadout::TryFromBytes(std::span<const std::uint8_t> bytes, PlayerLoadout& out) {
  // The size is checked before any indexing and before out is written. The ids themselves are
  // taken as they come.
  if (bytes.size() != WireSize) return false;
  out = PlayerLoadout(static_cast<SpellId>(bytes[0]), static_cast<SpellId>(bytes[1]), static_cast<SpellId>(bytes[2]));
  return true;
}

}  // namespace game
