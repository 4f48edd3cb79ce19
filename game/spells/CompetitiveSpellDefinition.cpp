#include "game/spells/CompetitiveSpellDefinition.h"

#include "engine/core/JsonReader.h"

namespace game {

// Base values must lie inside the runtime clamps, or an authored value would be silently capped.
std::shared_ptr<CompetitiveSpellDefinition> CompetitiveSpellDefinition::Read(engine::JsonReader& reader,
                                                                             SpellDefinitionFields common) {
  CompetitiveSpellFields own;
  reader.Float("shieldDuration", own.shieldDuration, 0.1f, 3.0f);
  reader.Float("shockRange", own.shockRange, 0.1f, 6.0f);
  reader.Float("shockHalfAngle", own.shockHalfAngle, 0.0f, 180.0f);
  reader.Float("impact", own.impact, 0.0f, 300.0f);
  reader.Float("knockback", own.knockback, 0.0f, 100.0f);
  reader.Float("rewindSeconds", own.rewindSeconds, 0.5f, 6.0f);
  return std::make_shared<CompetitiveSpellDefinition>(std::move(common), own);
}

}  // namespace game
