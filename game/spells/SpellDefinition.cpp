/*
 * Turns one JSON object into a spell definition of the class its kind names, and answers the
 * queries that need more than a stored field. FromJson reads the kind and the common fields, hands
 * both to the matching class, then checks that the text id, stable id and kind agree. One reader
 * passes through these steps and gathers any problem, so its verdict is taken at the end. StableId
 * settles the identity that DisplayName relies on.
 */
#include "game/spells/SpellDefinition.h"

#include <cmath>

#include "engine/core/JsonReader.h"
#include "game/spells/AreaSpellDefinition.h"
#include "game/spells/CompetitiveSpellDefinition.h"
#include "game/spells/ExpansionSpellDefinition.h"
#include "game/spells/MovementSpellDefinition.h"
#include "game/spells/ProjectileSpellDefinition.h"
#include "game/spells/SpellLegacyIds.h"

namespace game {
namespace {

SpellDefinitionFields ReadCommon(engine::JsonReader& reader) {
  SpellDefinitionFields fields;
  reader.RequiredText("spellId", fields.spellId);
  reader.RequiredText("displayName", fields.displayName);
  reader.Float("cooldown", fields.cooldown, 0.0f, 600.0f);
  reader.Name("inputMode", fields.inputMode);
  // The range starts at -1 so that authored data can write out the default, which selects the
  // kind's own damage.
  reader.Float("healthDamage", fields.healthDamage, -1.0f, 100.0f);
  reader.Name("stableId", fields.stableId);
  return fields;
}

std::shared_ptr<SpellDefinition> ReadKind(SpellExecutorKind kind, engine::JsonReader& reader,
                                          SpellDefinitionFields common) {
  switch (kind) {
    case SpellExecutorKind::Projectile:
      return ProjectileSpellDefinition::Read(reader, std::move(common));
    case SpellExecutorKind::Area:
      return AreaSpellDefinition::Read(reader, std::move(common));
    case SpellExecutorKind::Movement:
      return MovementSpellDefinition::Read(reader, std::move(common));
    case SpellExecutorKind::Competitive:
      return CompetitiveSpellDefinition::Read(reader, std::move(common));
    case SpellExecutorKind::Expansion:
      return ExpansionSpellDefinition::Read(reader, std::move(common));
  }
  return nullptr;
}

// Authored data must name a real spell consistently, in the kind its executor expects.
void CheckIdentity(const SpellDefinition& definition, engine::JsonReader& reader) {
  const SpellDefinitionFields& common = definition.Common();
  const game::SpellId fromText = SpellIdFromLegacy(common.spellId);
  if (fromText == game::SpellId::None) {
    reader.FailField("spellId", "is not a known spell id (" + engine::JsonReader::Quote(common.spellId) + ")");
    return;
  }
  // An omitted stableId stays None and passes. A set one must match the text: "blink_step" maps to
  // Blink, so a stableId of Repulse is refused.
  if (common.stableId != game::SpellId::None && common.stableId != fromText) {
    reader.FailField("stableId", ToString(common.stableId) + " disagrees with spellId " +
                                     engine::JsonReader::Quote(common.spellId) + " (" + ToString(fromText) + ")");
    return;
  }
  // The text "meteor" maps to Meteor, whose expected kind is Expansion, so a Projectile definition
  // carrying it is refused.
  const auto expected = ExpectedExecutorKind(fromText);
  if (expected && *expected != definition.Kind()) {
    reader.FailField("kind", std::string(ToString(definition.Kind())) + " is the wrong kind for " + ToString(fromText) +
                                 " (expected " + ToString(*expected) + ")");
  }
}

}  // namespace

std::shared_ptr<SpellDefinition> SpellDefinition::FromJson(const nlohmann::json& doc, std::string& error) {
  std::string name = "spell definition";
  if (doc.is_object()) {
    if (auto it = doc.find("spellId"); it != doc.end() && it->is_string())
      name += " " + engine::JsonReader::Quote(it->get<std::string>());
  }
  engine::JsonReader reader(doc, name);
  SpellExecutorKind kind = SpellExecutorKind::Projectile;
  reader.Name("kind", kind, true);
  SpellDefinitionFields common = ReadCommon(reader);
  // A failed read may leave kind at its Projectile default, so stopping here avoids reading the
  // fields of the wrong class.
  if (!reader.Ok()) {
    error = reader.Error();
    return nullptr;
  }
  std::shared_ptr<SpellDefinition> definition = ReadKind(kind, reader, std::move(common));
  if (definition) CheckIdentity(*definition, reader);
  // Must follow the kind's fields and the identity check, because either can record a problem; a
  // definition already built is then dropped.
  if (!reader.Finish(error)) return nullptr;
  return definition;
}

game::SpellId SpellDefinition::StableId() const {
  return fields_.stableId != game::SpellId::None ? fields_.stableId : SpellIdFromLegacy(fields_.spellId);
}

std::string_view SpellDefinition::DisplayName() const {
  if (StableId() == game::SpellId::FireOrb) return "Fire Orb";
  return fields_.displayName;
}

float SpellDefinition::HealthDamage() const {
  const float authored = fields_.healthDamage;
  // An authored 0 is kept as zero damage. The default -1 and NaN fail the first test, positive
  // infinity the second.
  if (authored >= 0.0f && std::isfinite(authored)) return authored;
  return KindHealthDamage();
}

}  // namespace game
