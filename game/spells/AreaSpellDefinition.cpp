/*
 * Reads the area spell's own values from JSON, passing a range with each, and takes the kind's
 * health damage from GameRules, so that number is not among the keys read here.
 */
#include "game/spells/AreaSpellDefinition.h"

#include "engine/core/JsonReader.h"
#include "game/contracts/GameRules.h"

namespace game {

std::shared_ptr<AreaSpellDefinition> AreaSpellDefinition::Read(engine::JsonReader& reader, SpellDefinitionFields common) {
  AreaSpellFields own;
  reader.Float("radius", own.radius, 0.0f, 20.0f);
  reader.Float("impactDamage", own.impactDamage, 0.0f, 300.0f);
  reader.Float("knockbackForce", own.knockbackForce, 0.0f, 100.0f);
  return std::make_shared<AreaSpellDefinition>(std::move(common), own);
}

float AreaSpellDefinition::KindHealthDamage() const { return GameRules::RepulseHealthDamage; }

}  // namespace game
