/*
 * Fills a projectile definition from JSON by reading five numbers over a set of defaults, and
 * supplies the health damage of this kind from the game rules instead of from the data.
 */
#include "game/spells/ProjectileSpellDefinition.h"

#include "engine/core/JsonReader.h"
#include "game/contracts/GameRules.h"

namespace game {

std::shared_ptr<ProjectileSpellDefinition> ProjectileSpellDefinition::Read(engine::JsonReader& reader,
                                                                           SpellDefinitionFields common) {
  ProjectileSpellFields own;
  reader.Float("projectileSpeed", own.projectileSpeed, 0.0f, 100.0f);
  reader.Float("projectileLifetime", own.projectileLifetime, 0.0f, 30.0f);
  reader.Float("spawnOffset", own.spawnOffset, 0.0f, 10.0f);
  reader.Float("impactDamage", own.impactDamage, 0.0f, 300.0f);
  reader.Float("knockbackForce", own.knockbackForce, 0.0f, 100.0f);
  // The common fields are moved out here, so nothing may read them after this line.
  return std::make_shared<ProjectileSpellDefinition>(std::move(common), own);
}

float ProjectileSpellDefinition::KindHealthDamage() const { return GameRules::OrbHealthDamage; }

}  // namespace game
