/*
 * Reads one authored upgrade from JSON and accepts it only when its id, target, type and amount
 * make sense together. FromJson reads the fields in order and runs a check after each group, all
 * sharing one reader that carries the failure. The checks stop at once when the reader has already
 * failed, so none of them judges a field that could not be read. The fit check comes last because
 * it needs the target, the type and the amount.
 */
#include "game/spells/SpellUpgradeDefinition.h"

#include <cmath>

#include "engine/core/JsonReader.h"
#include "game/spells/RuntimeSpellState.h"

namespace game {
namespace {

bool IsIdCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

void CheckId(engine::JsonReader& reader, const std::string& id) {
  if (!reader.Ok()) return;
  if (id.size() > SpellUpgradeDefinition::MaximumIdBytes) {
    return reader.FailField("upgradeId", "is " + std::to_string(id.size()) + " bytes long; at most " +
                                             std::to_string(SpellUpgradeDefinition::MaximumIdBytes) + " fit");
  }
  for (char c : id) {
    if (!IsIdCharacter(c)) return reader.FailField("upgradeId", "may hold only letters, digits, '_', '-' and '.'");
  }
}

// The presence of the keys decides, not their values: the slot defaults to 0, which is also a
// valid target, so an authored 0 and a missing key would look the same afterwards.
void ReadTarget(engine::JsonReader& reader, SpellUpgradeFields& fields) {
  const bool bySpell = reader.Has("targetSpellId");
  const bool bySlot = reader.Has("targetSlotIndex");
  reader.Name("targetSpellId", fields.targetSpellId);
  reader.Int("targetSlotIndex", fields.targetSlotIndex, 0, 3);
  if (!reader.Ok()) return;
  if (bySpell == bySlot) return reader.Fail("needs exactly one of \"targetSpellId\" and \"targetSlotIndex\"");
  if (bySpell && fields.targetSpellId == SpellId::None) reader.FailField("targetSpellId", "must name a spell");
}

void CheckAmount(engine::JsonReader& reader, const SpellUpgradeFields& fields) {
  if (!reader.Ok() || fields.upgradeType == SpellUpgradeType::PerfectReflection) return;
  // Written as a negated comparison so that NaN is refused along with zero and negative amounts.
  if (!(fields.amount > 0.0f)) return reader.FailField("amount", "must be above 0");
  const bool whole =
      fields.upgradeType == SpellUpgradeType::MaximumBounces || fields.upgradeType == SpellUpgradeType::ShardCount;
  // For these two types 3.0 passes, while 2.5 has the floor 2.0 and is refused.
  if (whole && std::floor(fields.amount) != fields.amount) reader.FailField("amount", "must be a whole number");
}

// Pools are expected to hold only upgrades that fit their target; catch it when loading rather
// than as a refused choice in the middle of a match.
void CheckFit(engine::JsonReader& reader, const SpellUpgradeFields& fields) {
  if (!reader.Ok()) return;
  SpellId spell = fields.targetSpellId;
  // None can only mean a target by slot here, since ReadTarget refuses an authored None. Slot 0 is
  // then checked as FireOrb, so a type that suits that spell passes; Impact on slot 2 is refused,
  // because the spell there is not known until a player chooses.
  if (spell == SpellId::None) {
    if (fields.targetSlotIndex != 0) {
      if (fields.upgradeType != SpellUpgradeType::CooldownReductionPercent) {
        reader.FailField("targetSlotIndex", "1 to 3 holds any spell; only CooldownReductionPercent fits every spell");
      }
      return;
    }
    spell = SpellId::FireOrb;
  }
  // A spell without an expected executor kind counts as not fitting; the test of kind must come
  // before it is dereferenced.
  const auto kind = ExpectedExecutorKind(spell);
  if (!kind || !RuntimeSpellState::UpgradeFits(*kind, spell, fields.upgradeType, fields.amount)) {
    reader.FailField("upgradeType", std::string(ToString(fields.upgradeType)) + " does not fit " + ToString(spell));
  }
}

}  // namespace

std::shared_ptr<SpellUpgradeDefinition> SpellUpgradeDefinition::FromJson(const nlohmann::json& doc,
                                                                         std::string& error) {
  // The id is looked up before the reader exists so that every error can name the upgrade. A
  // missing or non-string id leaves the plain name, and the reader reports the problem itself
  // below.
  std::string name = "upgrade";
  if (doc.is_object()) {
    if (auto it = doc.find("upgradeId"); it != doc.end() && it->is_string())
      name += " " + engine::JsonReader::Quote(it->get<std::string>());
  }
  engine::JsonReader reader(doc, name);
  SpellUpgradeFields fields;
  reader.RequiredText("upgradeId", fields.upgradeId);
  CheckId(reader, fields.upgradeId);
  reader.RequiredText("displayName", fields.displayName);
  reader.RequiredText("description", fields.description);
  ReadTarget(reader, fields);
  reader.Name("upgradeType", fields.upgradeType, true);
  reader.Float("amount", fields.amount);
  CheckAmount(reader, fields);
  CheckFit(reader, fields);
  if (!reader.Finish(error)) return nullptr;
  return std::make_shared<SpellUpgradeDefinition>(std::move(fields));
}

// The constructor takes fields without checking them, so a blank id can exist in a definition that
// did not come from FromJson.
bool SpellUpgradeDefinition::HasOfferableId() const {
  return fields_.upgradeId.find_first_not_of(" \t\r\n\f\v") != std::string::npos;
}

}  // namespace game
