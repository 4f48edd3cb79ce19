#pragma once
// Carries out one kind of spell for the spell caster. An executor is a component on the
// participant object; the caster hands an authorised cast to the first executor, in component
// order, whose Supports() answers true.
#include "engine/core/Math.h"
#include "game/contracts/GameplayRecords.h"

namespace game {

class RuntimeSpellState;

class ISpellExecutor {
 public:
  virtual ~ISpellExecutor() = default;
  // Whether this executor carries out the spell: the exact class of its definition is this
  // executor's kind.
  virtual bool Supports(const RuntimeSpellState* spell) const = 0;
  // Carries out a cast the caster has authorised; false means the cast failed (the caster then
  // starts no cooldown and the authority rejects the cast).
  virtual bool TryExecute(const RuntimeSpellState& spell, const SpellCastContext& context) = 0;
  // The point an aim indicator should show; false (and a zero vector) without a preview.
  virtual bool TryGetPreviewDestination(const RuntimeSpellState& spell, const SpellCastContext& context,
                                        engine::Vec3& destination) {
    destination = engine::Vec3(0.0f);
    return false;
  }
};

}  // namespace game
