#include "game/spells/MovementSpellDefinition.h"

#include "game/spells/SpellJsonReader.h"

namespace game {

std::shared_ptr<MovementSpellDefinition> MovementSpellDefinition::Read(SpellJsonReader& reader,
                                                                       SpellDefinitionFields common) {
  MovementSpellFields own;
  reader.Float("distance", own.distance, 0.0f, 20.0f);
  return std::make_shared<MovementSpellDefinition>(std::move(common), own);
}

}  // namespace game
