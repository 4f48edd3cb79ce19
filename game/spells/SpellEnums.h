#pragma once
// The small enumerations the whole spell system shares, with their names (as authored data and
// logs spell them) and the kind of definition each spell is authored as.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/contracts/GameMode.h"

namespace game {

// The stable id of a spell; stored and sent as one byte. Values above Meteor can arrive from a
// file or a peer and name no spell.
enum class SpellId : std::uint8_t {
  None = 0,
  FireOrb = 1,
  Repulse = 2,
  Blink = 3,
  OrvelleShield = 4,
  ElectricShock = 5,
  TimeRewind = 6,
  GravityWell = 7,
  RicochetOrb = 8,
  RiftSwap = 9,
  Splitter = 10,
  Meteor = 11,
};
inline constexpr int SpellIdCount = 12;  // None included

// Descriptive flags shown by the loadout picker.
enum class SpellTags : std::uint32_t {
  None = 0,
  Attack = 1,
  Primary = 2,
  Control = 4,
  Mobility = 8,
  Defense = 16,
  Recovery = 32,
  Utility = 64,
  Zoning = 128,
  Skillshot = 256,
};

// The modes that offer a spell. No zero member: flags 0 mean no mode.
enum class SpellModes : std::uint32_t { Survival = 1, Sudden = 2, Both = 3 };

// Touch input profile; the simulation ignores it.
enum class SpellInputMode : std::int32_t { DirectionalDrag = 0, Instant = 1 };

enum class SpellUpgradeType : std::int32_t {
  Impact = 0,
  KnockbackPercent = 1,
  CooldownReductionPercent = 2,
  ProjectileSpeed = 3,
  Radius = 4,
  BlinkDistance = 5,
  ShieldDuration = 6,
  ShockRange = 7,
  HealthDamage = 8,
  RewindWindow = 9,
  FieldDuration = 10,
  PullStrength = 11,
  CastRange = 12,
  MaximumBounces = 13,
  PerfectReflection = 14,
  ShardCount = 15,
};
inline constexpr int SpellUpgradeTypeCount = 16;

// One per definition class; the executor is always chosen by the class, never by this field.
enum class SpellExecutorKind : std::int32_t { Projectile = 0, Area = 1, Movement = 2, Competitive = 3, Expansion = 4 };

constexpr SpellTags operator|(SpellTags a, SpellTags b) {
  return static_cast<SpellTags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasAny(SpellTags flags, SpellTags test) {
  return (static_cast<std::uint32_t>(flags) & static_cast<std::uint32_t>(test)) != 0;
}
constexpr SpellModes operator|(SpellModes a, SpellModes b) {
  return static_cast<SpellModes>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
// Sudden for SuddenSkorrun, Survival for every other mode.
constexpr SpellModes ModeFlag(GameMode mode) {
  return mode == GameMode::SuddenSkorrun ? SpellModes::Sudden : SpellModes::Survival;
}
constexpr bool Offers(SpellModes modes, GameMode mode) {
  return (static_cast<std::uint32_t>(modes) & static_cast<std::uint32_t>(ModeFlag(mode))) != 0;
}

// Enumeration names ("FireOrb"); a SpellId outside the table reads as its decimal value.
std::string ToString(SpellId id);
const char* ToString(SpellTags tag);  // single flags only; "None" otherwise
// Every set flag's name in ascending bit order joined by " / " ("Attack / Skillshot"); "None"
// without flags. Bits without a name are skipped.
std::string FormatTags(SpellTags tags);
const char* ToString(SpellModes modes);
const char* ToString(SpellInputMode mode);
const char* ToString(SpellUpgradeType type);
const char* ToString(SpellExecutorKind kind);

// Exact, case-sensitive name lookups for authored data; false leaves `out` unchanged.
bool TryParse(std::string_view name, SpellId& out);
bool TryParse(std::string_view name, SpellTags& out);  // one flag name
bool TryParse(std::string_view name, SpellModes& out);
bool TryParse(std::string_view name, SpellInputMode& out);
bool TryParse(std::string_view name, SpellUpgradeType& out);
bool TryParse(std::string_view name, SpellExecutorKind& out);

// The definition class each spell is authored as (the executors depend on it); none for None
// and unknown ids.
std::optional<SpellExecutorKind> ExpectedExecutorKind(SpellId id);

}  // namespace game
