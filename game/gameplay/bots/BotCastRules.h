#pragma once
// When a bot casts a secondary spell: one rule per spell, from the distance to its target, the
// slot's effective ranges and the health and Void state of both. Pure, so the table can be
// checked case by case.
#include "game/spells/SpellEnums.h"

namespace game::BotCastRules {

struct Situation {
  float distance = 0.0f;  // planar distance to the target
  // The slot's effective values (RuntimeSpellState).
  float shockRange = 0.0f;
  float castRange = 0.0f;
  float radius = 0.0f;
  // A uniform draw in [0, 1], used by the shield.
  float chance = 1.0f;
  bool selfHasHealth = false;
  bool selfVoidExposed = false;
  float selfHealth = 100.0f;
  bool targetHasHealth = false;
  bool targetVoidExposed = false;
  // The authority reports that a rewind would succeed now.
  bool rewindValid = false;
};

inline constexpr float ShieldDistance = 6.0f;
inline constexpr float ShieldChance = 0.15f;
inline constexpr float RewindHealth = 40.0f;
inline constexpr float GravityWellMinimumDistance = 0.75f;
inline constexpr float MeteorMinimumDistance = 2.0f;

// FireOrb, Repulse, Blink and unknown spells are never cast from the secondary slots.
bool ShouldCast(SpellId spell, const Situation& situation);
// Whether some situation casts the spell from a secondary slot (the spells ShouldCast has a rule for).
bool CastsFromSecondarySlot(SpellId spell);

}  // namespace game::BotCastRules
