/*
 * Maps spells to their text ids and back by scanning one constant table.
 */
#include "game/spells/SpellLegacyIds.h"

#include <array>
#include <utility>

namespace game {
namespace {

// FireOrb is spelt "force_orb" here, unlike its enumeration name. None has no row, so searching
// for it by id finds nothing.
constexpr std::array<std::pair<SpellId, std::string_view>, 11> LegacyIds{{
    {SpellId::FireOrb, "force_orb"},
    {SpellId::Repulse, "repulse_wave"},
    {SpellId::Blink, "blink_step"},
    {SpellId::OrvelleShield, "orvelle_shield"},
    {SpellId::ElectricShock, "electric_shock"},
    {SpellId::TimeRewind, "time_rewind"},
    {SpellId::GravityWell, "gravity_well"},
    {SpellId::RicochetOrb, "ricochet_orb"},
    {SpellId::RiftSwap, "rift_swap"},
    {SpellId::Splitter, "splitter"},
    {SpellId::Meteor, "meteor"},
}};

}  // namespace

SpellId SpellIdFromLegacy(std::string_view text) {
  for (const auto& [id, legacy] : LegacyIds) {
    if (text == legacy) return id;
  }
  return SpellId::None;
}

// The null test must come first, because building a string_view from a null pointer is undefined.
SpellId SpellIdFromLegacy(const char* text) { return text ? SpellIdFromLegacy(std::string_view(text)) : SpellId::None; }

std::string_view LegacySpellId(SpellId id) {
  for (const auto& [known, legacy] : LegacyIds) {
    if (known == id) return legacy;
  }
  return {};
}

}  // namespace game
