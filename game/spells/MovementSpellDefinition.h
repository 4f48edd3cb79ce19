/*
 * A definition type that adds one value, the distance, to the shared fields. The value is set at
 * construction and only read afterwards, and Kind() answers Movement.
 */
#pragma once
// The teleport (Blink), carried out by the movement executor.
#include "game/spells/SpellDefinition.h"

namespace game {

struct MovementSpellFields {
  float distance = 4.0f;  // teleport range
};

class MovementSpellDefinition final : public SpellDefinition {
 public:
  // With own left out, the definition takes the field's default and has a distance of 4.
  explicit MovementSpellDefinition(SpellDefinitionFields common, MovementSpellFields own = {})
      : SpellDefinition(std::move(common)), own_(own) {}
  static std::shared_ptr<MovementSpellDefinition> Read(engine::JsonReader& reader, SpellDefinitionFields common);

  SpellExecutorKind Kind() const override { return SpellExecutorKind::Movement; }
  float Distance() const { return own_.distance; }
  const MovementSpellFields& Own() const { return own_; }

 private:
  MovementSpellFields own_;
};

}  // namespace game
