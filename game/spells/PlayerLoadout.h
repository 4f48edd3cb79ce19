#pragma once
// A participant's three secondary spells, one byte each, in slot order (slots 1 to 3); slot 0
// always holds FireOrb. Compared by value. Its wire form (replicated variable and connection
// payload) is exactly the three raw SpellId bytes, with no length, version or check byte.
// Reading the wire form never validates: ids above Meteor survive until the catalog checks them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "game/spells/SpellEnums.h"

namespace game {

struct PlayerLoadout {
  static constexpr SpellId PrimarySpellId = SpellId::FireOrb;
  static constexpr std::size_t WireSize = 3;

  SpellId secondary1 = SpellId::None;
  SpellId secondary2 = SpellId::None;
  SpellId secondary3 = SpellId::None;

  constexpr PlayerLoadout() = default;
  constexpr PlayerLoadout(SpellId first, SpellId second, SpellId third)
      : secondary1(first), secondary2(second), secondary3(third) {}

  // FireOrb for slot 0, the secondaries for 1..3, None for any other slot.
  SpellId At(int slot) const;
  // The three secondaries in order (the form SpellCatalog::TryValidate takes).
  std::array<SpellId, 3> CopySecondaries() const { return {secondary1, secondary2, secondary3}; }

  bool operator==(const PlayerLoadout&) const = default;

  // "FireOrb/Repulse/Blink/Meteor"; an id outside the table reads as its number.
  std::string ToString() const;

  std::array<std::uint8_t, WireSize> ToBytes() const;
  // Exactly WireSize bytes, else false with `out` unchanged.
  static bool TryFromBytes(std::span<const std::uint8_t> bytes, PlayerLoadout& out);
};

}  // namespace game

template <>
struct std::hash<game::PlayerLoadout> {
  std::size_t operator()(const game::PlayerLoadout& loadout) const noexcept {
    const auto bytes = loadout.ToBytes();
    return (static_cast<std::size_t>(bytes[0]) << 16) | (static_cast<std::size_t>(bytes[1]) << 8) | bytes[2];
  }
};
