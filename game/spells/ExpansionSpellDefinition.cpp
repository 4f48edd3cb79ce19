/*
 * Fills the expansion kind's field struct from JSON, one key per field and a range with each
 * number, then joins it with the common fields in a shared definition. The whole set of keys is
 * read whichever of the five spells is being loaded, so this code does not look at the spell's id.
 */
#include "game/spells/ExpansionSpellDefinition.h"

#include "engine/core/JsonReader.h"

namespace game {

// Base values must lie inside the runtime clamps, or an authored value would be silently capped.
std::shared_ptr<ExpansionSpellDefinition> ExpansionSpellDefinition::Read(engine::JsonReader& reader,
                                                                         SpellDefinitionFields common) {
  ExpansionSpellFields own;
  reader.Float("castRange", own.castRange, 0.1f, 16.0f);
  reader.Float("projectileSpeed", own.projectileSpeed, 0.0f, 100.0f);
  reader.Float("projectileLifetime", own.projectileLifetime, 0.0f, 30.0f);
  reader.Float("spawnOffset", own.spawnOffset, 0.0f, 10.0f);
  reader.Float("impact", own.impact, 0.0f, 300.0f);
  reader.Float("knockback", own.knockback, 0.0f, 100.0f);
  reader.Float("fieldDuration", own.fieldDuration, 0.1f, 6.0f);
  reader.Float("fieldRadius", own.fieldRadius, 0.0f, 20.0f);
  reader.Float("pullStrength", own.pullStrength, 0.0f, 100.0f);
  reader.Int("maximumBounces", own.maximumBounces, 0, 4);
  // A fraction, not a percentage: 0.15 stands for 15 percent extra, and the upper bound of 0.5 for
  // half as much again.
  reader.Float("bouncedKnockbackBonus", own.bouncedKnockbackBonus, 0.0f, 0.5f);
  reader.Int("shardCount", own.shardCount, 3, 7);
  // Half the width of the fan: 40 spans 80 degrees in all, and the upper bound of 180 spans a full
  // circle.
  reader.Float("shardSpreadDegrees", own.shardSpreadDegrees, 0.0f, 180.0f);
  reader.Float("shardLifetime", own.shardLifetime, 0.0f, 30.0f);
  reader.Float("shardSpeed", own.shardSpeed, 0.0f, 100.0f);
  reader.Float("shardImpact", own.shardImpact, 0.0f, 300.0f);
  reader.Float("shardKnockback", own.shardKnockback, 0.0f, 100.0f);
  reader.Float("shardHealthDamage", own.shardHealthDamage, 0.0f, 100.0f);
  reader.Bool("mainReflectable", own.mainReflectable);
  reader.Bool("shardsReflectable", own.shardsReflectable);
  reader.Float("telegraphDuration", own.telegraphDuration, 0.0f, 10.0f);
  reader.Float("meteorRadius", own.meteorRadius, 0.1f, 4.0f);
  return std::make_shared<ExpansionSpellDefinition>(std::move(common), own);
}

}  // namespace game
