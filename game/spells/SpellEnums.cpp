/*
 * Converts the spell enumerations to and from their names, and records which kind of definition a
 * spell must have. One constant table per enumeration serves both directions: TryParse goes
 * through ParseFrom and ToString through NameFrom, so the name of a listed value reads back as
 * that value. The ToString overloads differ in what they return for a value that has no row.
 */
#include "game/spells/SpellEnums.h"

#include <array>
#include <utility>

namespace game {
namespace {

template <class E, std::size_t N>
bool ParseFrom(const std::array<std::pair<E, const char*>, N>& table, std::string_view name, E& out) {
  for (const auto& [value, text] : table) {
    if (name == text) {
      out = value;
      return true;
    }
  }
  return false;
}

// Compares whole values, not bits, so a combination of flags without a row of its own gets the
// fallback: Attack | Control is 5 and matches no tag.
template <class E, std::size_t N>
const char* NameFrom(const std::array<std::pair<E, const char*>, N>& table, E value, const char* fallback) {
  for (const auto& [entry, text] : table) {
    if (entry == value) return text;
  }
  return fallback;
}

// The size must equal the number of rows. A larger one would add rows with a null text, which
// ParseFrom would then compare as a string; a smaller one does not compile.
constexpr std::array<std::pair<SpellId, const char*>, 12> SpellIdNames{{
    {SpellId::None, "None"},
    {SpellId::FireOrb, "FireOrb"},
    {SpellId::Repulse, "Repulse"},
    {SpellId::Blink, "Blink"},
    {SpellId::OrvelleShield, "OrvelleShield"},
    {SpellId::ElectricShock, "ElectricShock"},
    {SpellId::TimeRewind, "TimeRewind"},
    {SpellId::GravityWell, "GravityWell"},
    {SpellId::RicochetOrb, "RicochetOrb"},
    {SpellId::RiftSwap, "RiftSwap"},
    {SpellId::Splitter, "Splitter"},
    {SpellId::Meteor, "Meteor"},
}};

// Rows stand in ascending bit order because FormatTags joins names in row order.
constexpr std::array<std::pair<SpellTags, const char*>, 10> TagNames{{
    {SpellTags::None, "None"},
    {SpellTags::Attack, "Attack"},
    {SpellTags::Primary, "Primary"},
    {SpellTags::Control, "Control"},
    {SpellTags::Mobility, "Mobility"},
    {SpellTags::Defense, "Defense"},
    {SpellTags::Recovery, "Recovery"},
    {SpellTags::Utility, "Utility"},
    {SpellTags::Zoning, "Zoning"},
    {SpellTags::Skillshot, "Skillshot"},
}};

// Both has its own row, so Survival | Sudden, which is 3, still finds a name.
constexpr std::array<std::pair<SpellModes, const char*>, 3> ModeNames{{
    {SpellModes::Survival, "Survival"},
    {SpellModes::Sudden, "Sudden"},
    {SpellModes::Both, "Both"},
}};

constexpr std::array<std::pair<SpellInputMode, const char*>, 2> InputModeNames{{
    {SpellInputMode::DirectionalDrag, "DirectionalDrag"},
    {SpellInputMode::Instant, "Instant"},
}};

constexpr std::array<std::pair<SpellUpgradeType, const char*>, 16> UpgradeTypeNames{{
    {SpellUpgradeType::Impact, "Impact"},
    {SpellUpgradeType::KnockbackPercent, "KnockbackPercent"},
    {SpellUpgradeType::CooldownReductionPercent, "CooldownReductionPercent"},
    {SpellUpgradeType::ProjectileSpeed, "ProjectileSpeed"},
    {SpellUpgradeType::Radius, "Radius"},
    {SpellUpgradeType::BlinkDistance, "BlinkDistance"},
    {SpellUpgradeType::ShieldDuration, "ShieldDuration"},
    {SpellUpgradeType::ShockRange, "ShockRange"},
    {SpellUpgradeType::HealthDamage, "HealthDamage"},
    {SpellUpgradeType::RewindWindow, "RewindWindow"},
    {SpellUpgradeType::FieldDuration, "FieldDuration"},
    {SpellUpgradeType::PullStrength, "PullStrength"},
    {SpellUpgradeType::CastRange, "CastRange"},
    {SpellUpgradeType::MaximumBounces, "MaximumBounces"},
    {SpellUpgradeType::PerfectReflection, "PerfectReflection"},
    {SpellUpgradeType::ShardCount, "ShardCount"},
}};

constexpr std::array<std::pair<SpellExecutorKind, const char*>, 5> KindNames{{
    {SpellExecutorKind::Projectile, "Projectile"},
    {SpellExecutorKind::Area, "Area"},
    {SpellExecutorKind::Movement, "Movement"},
    {SpellExecutorKind::Competitive, "Competitive"},
    {SpellExecutorKind::Expansion, "Expansion"},
}};

}  // namespace

std::string ToString(SpellId id) {
  // The null fallback marks an id without a row, so 12 comes out as the text "12" while 0 is
  // "None".
  const char* name = NameFrom(SpellIdNames, id, nullptr);
  return name ? std::string(name) : std::to_string(static_cast<int>(id));
}
const char* ToString(SpellTags tag) { return NameFrom(TagNames, tag, "None"); }
std::string FormatTags(SpellTags tags) {
  std::string text;
  // Walks the table rather than the bits: 132 is 4 + 128 and gives "Control / Zoning", while 512
  // alone matches no row, leaves the text empty and ends as "None".
  for (const auto& [tag, name] : TagNames) {
    if (tag == SpellTags::None || !HasAny(tags, tag)) continue;
    if (!text.empty()) text += " / ";
    text += name;
  }
  return text.empty() ? "None" : text;
}
const char* ToString(SpellModes modes) { return NameFrom(ModeNames, modes, "None"); }
// The fallback is a real name here, so the result parses back as DirectionalDrag; the "Unknown" of
// the next two overloads is in no table and TryParse refuses it.
const char* ToString(SpellInputMode mode) { return NameFrom(InputModeNames, mode, "DirectionalDrag"); }
const char* ToString(SpellUpgradeType type) { return NameFrom(UpgradeTypeNames, type, "Unknown"); }
const char* ToString(SpellExecutorKind kind) { return NameFrom(KindNames, kind, "Unknown"); }

// The type of out selects the table. SpellJsonReader::Name depends on this, as its template calls
// TryParse with whichever enumeration it was given.
bool TryParse(std::string_view name, SpellId& out) { return ParseFrom(SpellIdNames, name, out); }
bool TryParse(std::string_view name, SpellTags& out) { return ParseFrom(TagNames, name, out); }
bool TryParse(std::string_view name, SpellModes& out) { return ParseFrom(ModeNames, name, out); }
bool TryParse(std::string_view name, SpellInputMode& out) { return ParseFrom(InputModeNames, name, out); }
bool TryParse(std::string_view name, SpellUpgradeType& out) { return ParseFrom(UpgradeTypeNames, name, out); }
bool TryParse(std::string_view name, SpellExecutorKind& out) { return ParseFrom(KindNames, name, out); }

std::optional<SpellExecutorKind> ExpectedExecutorKind(SpellId id) {
  switch (id) {
    case SpellId::FireOrb:
      return SpellExecutorKind::Projectile;
    case SpellId::Repulse:
      return SpellExecutorKind::Area;
    case SpellId::Blink:
      return SpellExecutorKind::Movement;
    case SpellId::OrvelleShield:
    case SpellId::ElectricShock:
    case SpellId::TimeRewind:
      return SpellExecutorKind::Competitive;
    case SpellId::GravityWell:
    case SpellId::RicochetOrb:
    case SpellId::RiftSwap:
    case SpellId::Splitter:
    case SpellId::Meteor:
      return SpellExecutorKind::Expansion;
    // None and ids above Meteor end here. A new spell left without a case would also get no value,
    // and CheckIdentity would then accept it in whatever kind it was authored.
    default:
      return std::nullopt;
  }
}

}  // namespace game
