/*
 * Builds the fallback catalog entries in code. Each spell first gets a definition, made of the
 * common fields and the values of its own kind, and is then wrapped in an entry that adds tags,
 * modes and an icon path. The SpellId is passed at both steps and has to be the same, since
 * nothing here compares the two.
 */
#include "game/spells/BuiltInSpells.h"

#include <memory>
#include <utility>

#include "game/spells/AreaSpellDefinition.h"
#include "game/spells/CompetitiveSpellDefinition.h"
#include "game/spells/MovementSpellDefinition.h"
#include "game/spells/ProjectileSpellDefinition.h"
#include "game/spells/SpellLegacyIds.h"

namespace game {
namespace {

SpellDefinitionFields Common(SpellId id, const char* name, float cooldown, SpellInputMode input) {
  SpellDefinitionFields fields;
  // Both the text id and the stable id come from the one argument, so they cannot name different
  // spells.
  fields.spellId = std::string(LegacySpellId(id));
  fields.displayName = name;
  fields.cooldown = cooldown;
  fields.inputMode = input;
  fields.stableId = id;
  return fields;
}

SpellCatalogEntry Entry(SpellId id, std::shared_ptr<const SpellDefinition> definition, SpellTags tags,
                        bool selectable) {
  SpellCatalogEntry entry;
  entry.id = id;
  // Has to be read before the next line moves the pointer out, because definition is null
  // afterwards.
  entry.executor = definition->Kind();
  entry.definition = std::move(definition);
  entry.icon = "Icons/Spells/" + ToString(id);
  entry.tags = tags;
  entry.modes = SpellModes::Both;
  entry.selectable = selectable;
  return entry;
}

}  // namespace

std::vector<SpellCatalogEntry> BuiltInSpellEntries() {
  auto orb = std::make_shared<ProjectileSpellDefinition>(
      Common(SpellId::FireOrb, "Fire Orb", 0.55f, SpellInputMode::DirectionalDrag),
      ProjectileSpellFields{.projectileSpeed = 14.0f,
                            .projectileLifetime = 1.0f,
                            .spawnOffset = 1.15f,
                            .impactDamage = 10.0f,
                            .knockbackForce = 8.0f});
  auto repulse = std::make_shared<AreaSpellDefinition>(
      Common(SpellId::Repulse, "Repulse", 4.5f, SpellInputMode::Instant),
      AreaSpellFields{.radius = 3.5f, .impactDamage = 14.0f, .knockbackForce = 13.0f});
  auto blink = std::make_shared<MovementSpellDefinition>(
      Common(SpellId::Blink, "Blink", 4.0f, SpellInputMode::DirectionalDrag), MovementSpellFields{.distance = 5.0f});
  // Fields not named in the braces keep their struct defaults, so the shield's definition still
  // carries a shockRange of 3.5 and a rewindSeconds of 3.
  auto shield = std::make_shared<CompetitiveSpellDefinition>(
      Common(SpellId::OrvelleShield, "Orvelle Shield", 6.5f, SpellInputMode::Instant),
      CompetitiveSpellFields{.shieldDuration = 1.25f});
  // Fire Orb, tagged Primary, is the one entry that is not selectable. The definitions are moved
  // into the entries, which leaves the local pointers null.
  return {
      Entry(SpellId::FireOrb, std::move(orb), SpellTags::Attack | SpellTags::Primary | SpellTags::Skillshot, false),
      Entry(SpellId::Repulse, std::move(repulse), SpellTags::Attack | SpellTags::Control | SpellTags::Defense, true),
      Entry(SpellId::Blink, std::move(blink), SpellTags::Mobility | SpellTags::Recovery, true),
      Entry(SpellId::OrvelleShield, std::move(shield), SpellTags::Defense, true),
  };
}

}  // namespace game
