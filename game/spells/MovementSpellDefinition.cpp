/*
 * Builds the definition from JSON: the caller supplies the shared fields, and the one field of its
 * own is read here with bounds of 0 and 20.
 */
#include "game/spells/MovementSpellDefinition.h"

#include "engine/core/JsonReader.h"

namespace game {

std::shared_ptr<MovementSpellDefinition> MovementSpellDefinition::Read(engine::JsonReader& reader,
                                                                       SpellDefinitionFields common) {
  MovementSpellFields own;
  reader.Float("distance", own.distance, 0.0f, 20.0f);
  return std::make_shared<MovementSpellDefinition>(std::move(common), own);
}

}  // namespace game
