/*
 * Pins down how spell ids and tags turn into text, and how definitions behave when built directly
 * or read from JSON. The direct tests fill a SpellDefinitionFields, construct one of the
 * definition classes and check what the finished object reports; where they need a real spell they
 * start from spelltest::Common and change just the field under study. The JSON tests go through
 * SpellDefinition::FromJson, which gives a definition or an empty result with an error text. The
 * tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "SpellTestSupport.h"

namespace {

using namespace game;
using nlohmann::json;

// Counts from 1 because None has no legacy text and is checked separately. The ASSERT stops the
// test on an empty text, which would otherwise look up as None and hide which spell lacks its
// entry.
TEST(SpellLegacyIdTests, EveryLegacyTextMapsBothWays) {
  for (int value = 1; value < SpellIdCount; ++value) {
    const auto id = static_cast<SpellId>(value);
    const std::string_view text = LegacySpellId(id);
    ASSERT_FALSE(text.empty()) << ToString(id);
    EXPECT_EQ(SpellCatalog::FromLegacy(text), id) << text;
  }
  // A literal is needed next to the round trip, which would still pass if both directions shared
  // the same misspelling.
  EXPECT_EQ(SpellCatalog::FromLegacy("orvelle_shield"), SpellId::OrvelleShield);
  EXPECT_EQ(LegacySpellId(SpellId::None), "");
  // 200 names no spell; such a value must give the empty text, not an index past the known
  // entries.
  EXPECT_EQ(LegacySpellId(static_cast<SpellId>(200)), "");
}

TEST(SpellLegacyIdTests, OnlyTheExactTextMatches) {
  // Near misses: other case, a space at either end, the enum name and a bare number. "fire_orb"
  // belongs here because the stored text of FireOrb is "force_orb".
  for (const char* text : {"", "Force_Orb", " force_orb", "force_orb ", "FORCE_ORB", "fire_orb", "FireOrb", "1"}) {
    EXPECT_EQ(SpellCatalog::FromLegacy(text), SpellId::None) << '"' << text << '"';
  }
  // The cast makes this a null C string. Building a std::string_view from a null pointer is
  // undefined, so null has to be caught before any text comparison.
  EXPECT_EQ(SpellCatalog::FromLegacy(static_cast<const char*>(nullptr)), SpellId::None);
  EXPECT_EQ(SpellCatalog::FromLegacy(std::string("meteor")), SpellId::Meteor);
}

TEST(SpellEnumTests, TagsReadAsFlagNamesInBitOrder) {
  EXPECT_EQ(FormatTags(SpellTags::None), "None");
  // The flags are combined out of order on purpose: Attack is bit 0, Zoning bit 7 and Skillshot
  // bit 8, and the output follows the bits, not the expression.
  EXPECT_EQ(FormatTags(SpellTags::Skillshot | SpellTags::Attack | SpellTags::Zoning), "Attack / Zoning / Skillshot");
  // Bit 20 has no name, so it is skipped; with nothing left to print the result is the same as for
  // no tags.
  EXPECT_EQ(FormatTags(static_cast<SpellTags>(1u << 20)), "None");
  SpellExecutorKind kind{};
  EXPECT_TRUE(TryParse("Expansion", kind));
  EXPECT_EQ(kind, SpellExecutorKind::Expansion);
  // Parsing is case sensitive, like the legacy lookup.
  EXPECT_FALSE(TryParse("expansion", kind));
  // An id without a name prints as its decimal number, which keeps it recognizable in messages.
  EXPECT_EQ(ToString(static_cast<SpellId>(42)), "42");
}

// Values from files and peers can be any bit pattern: every one has a name, unknown bits are
// skipped, and nothing is read outside a table.
TEST(SpellEnumTests, EveryTagValueAndEveryIdByteHasAName) {
  // The two expectations differ by function: FormatTags joins the names of all known bits, while
  // ToString names a value just when it equals one single flag.
  struct TagCase {
    std::uint32_t bits;
    const char* formatted;
    const char* single;
  };
  // For example, 0x80000101 has bits 31, 8 and 0 set. FormatTags drops bit 31 and prints "Attack /
  // Skillshot"; ToString finds no single flag with that value and answers "None".
  const TagCase cases[] = {
      {0u, "None", "None"},
      {1u, "Attack", "Attack"},
      {256u, "Skillshot", "Skillshot"},
      {512u, "None", "None"},
      {3u, "Attack / Primary", "None"},
      {0x80000000u, "None", "None"},
      {0x80000101u, "Attack / Skillshot", "None"},
      {0xFFFFFFFFu, "Attack / Primary / Control / Mobility / Defense / Recovery / Utility / Zoning / Skillshot", "None"},
  };
  for (const TagCase& c : cases) {
    EXPECT_EQ(FormatTags(static_cast<SpellTags>(c.bits)), c.formatted) << c.bits;
    EXPECT_STREQ(ToString(static_cast<SpellTags>(c.bits)), c.single) << c.bits;
  }
  // Bits 0 to 8 are the named flags. The shift starts from an unsigned 1 so that bit 31 is well
  // defined.
  for (int bit = 0; bit < 32; ++bit) {
    const auto tag = static_cast<SpellTags>(1u << bit);
    EXPECT_EQ(FormatTags(tag), bit <= 8 ? std::string(ToString(tag)) : std::string("None")) << bit;
  }
  // Picks the edges: 0 is None, 1 and 11 are the first and last named spells, 12 is the first
  // value past them and 255 the largest byte.
  for (int byte : {0, 1, 11, 12, 200, 255}) {
    const std::string name = ToString(static_cast<SpellId>(byte));
    EXPECT_EQ(name, byte == 0 ? "None" : byte == 1 ? "FireOrb" : byte == 11 ? "Meteor" : std::to_string(byte));
  }
}

// The constructor accepts an id and a text that disagree and keeps both as given. FromJson is
// stricter and refuses the same conflict.
TEST(SpellDefinitionTests, StoredStableIdWinsOverTheText) {
  SpellDefinitionFields fields = spelltest::Common(SpellId::Meteor);
  fields.stableId = SpellId::GravityWell;
  const ExpansionSpellDefinition definition(fields);
  EXPECT_EQ(definition.StableId(), SpellId::GravityWell);
  EXPECT_EQ(definition.SpellId(), "meteor");

  // With no stored id the text is looked up, and a text that matches nothing ends as None.
  SpellDefinitionFields unknown;
  unknown.spellId = "not_a_spell";
  EXPECT_EQ(MovementSpellDefinition(unknown).StableId(), SpellId::None);
}

// An authored damage that is negative, infinite or NaN counts as not set. Zero is a real choice
// and must survive, so a plain "greater than zero" test would be wrong.
TEST(SpellDefinitionTests, HealthDamageFallsBackToTheKindDefault) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    SpellId spell;
    float authored;
    float expected;
  };
  // FireOrb falls back to 4 and Repulse to 2, while Blink, ElectricShock and Meteor fall back to
  // 0. A usable value such as 6.5 or 12 passes through unchanged.
  const Case cases[] = {
      {SpellId::FireOrb, -1.0f, 4.0f}, {SpellId::FireOrb, 0.0f, 0.0f},  {SpellId::FireOrb, inf, 4.0f},
      {SpellId::FireOrb, nan, 4.0f},   {SpellId::FireOrb, 6.5f, 6.5f},  {SpellId::Repulse, -1.0f, 2.0f},
      {SpellId::Repulse, -inf, 2.0f},  {SpellId::Blink, -1.0f, 0.0f},   {SpellId::ElectricShock, -1.0f, 0.0f},
      {SpellId::Meteor, -1.0f, 0.0f},  {SpellId::Meteor, 12.0f, 12.0f},
  };
  for (const Case& c : cases) {
    SpellDefinitionFields fields = spelltest::Common(c.spell);
    fields.healthDamage = c.authored;
    // Held by the base type so one check serves all five classes. spelltest::Definition cannot be
    // used here, since it offers no way to change the damage before construction.
    std::shared_ptr<SpellDefinition> definition;
    switch (*ExpectedExecutorKind(c.spell)) {
      case SpellExecutorKind::Projectile:
        definition = std::make_shared<ProjectileSpellDefinition>(fields);
        break;
      case SpellExecutorKind::Area:
        definition = std::make_shared<AreaSpellDefinition>(fields);
        break;
      case SpellExecutorKind::Movement:
        definition = std::make_shared<MovementSpellDefinition>(fields);
        break;
      case SpellExecutorKind::Competitive:
        definition = std::make_shared<CompetitiveSpellDefinition>(fields);
        break;
      case SpellExecutorKind::Expansion:
        definition = std::make_shared<ExpansionSpellDefinition>(fields);
        break;
    }
    // NaN compares unequal to everything, so a NaN that slipped through the fallback would fail
    // here too.
    EXPECT_FLOAT_EQ(definition->HealthDamage(), c.expected) << ToString(c.spell) << " authored " << c.authored;
  }
}

// The authored display name is ignored for the primary spell, even when it is not blank.
TEST(SpellDefinitionTests, ThePrimarySpellIsAlwaysCalledFireOrb) {
  SpellDefinitionFields fields = spelltest::Common(SpellId::FireOrb);
  fields.displayName = "Orb of Embers";
  EXPECT_EQ(ProjectileSpellDefinition(fields).DisplayName(), "Fire Orb");

  // The rule looks at the stable id alone: this definition is an Area spell with Repulse's text
  // and name, yet it reports "Fire Orb" once its stored id is FireOrb.
  SpellDefinitionFields byStableId = spelltest::Common(SpellId::Repulse);
  byStableId.stableId = SpellId::FireOrb;
  EXPECT_EQ(AreaSpellDefinition(byStableId).DisplayName(), "Fire Orb");

  SpellDefinitionFields other = spelltest::Common(SpellId::Blink);
  other.displayName = "Shadow Step";
  EXPECT_EQ(MovementSpellDefinition(other).DisplayName(), "Shadow Step");
}

// As gives a pointer into the definition when the class matches and null otherwise. The pointer
// does not own the definition, so shock has to stay alive while it is used.
TEST(SpellDefinitionTests, KindTestsAreExactClassTests) {
  const auto shock = spelltest::Definition(SpellId::ElectricShock);
  EXPECT_NE(shock->As<CompetitiveSpellDefinition>(), nullptr);
  EXPECT_EQ(shock->As<ExpansionSpellDefinition>(), nullptr);
  EXPECT_EQ(shock->As<ProjectileSpellDefinition>(), nullptr);
  EXPECT_EQ(shock->Kind(), SpellExecutorKind::Competitive);
}

TEST(SpellDefinitionJsonTests, ReadsEachKindWithDefaultsForOmittedFields) {
  std::string error;
  // The speed is written as the integer 14 and still fills a float field. No stableId is given, so
  // the id checked below comes from "force_orb".
  const auto orb = SpellDefinition::FromJson(
      json{{"kind", "Projectile"}, {"spellId", "force_orb"}, {"displayName", "Fire Orb"}, {"projectileSpeed", 14}},
      error);
  ASSERT_TRUE(orb) << error;
  const auto* projectile = orb->As<ProjectileSpellDefinition>();
  ASSERT_NE(projectile, nullptr);
  EXPECT_FLOAT_EQ(projectile->ProjectileSpeed(), 14.0f);
  // Knockback, cooldown and input mode are absent from the document; these are the defaults a
  // Projectile gets.
  EXPECT_FLOAT_EQ(projectile->KnockbackForce(), 8.0f);
  EXPECT_FLOAT_EQ(orb->Cooldown(), 1.0f);
  EXPECT_EQ(orb->InputMode(), SpellInputMode::DirectionalDrag);
  EXPECT_EQ(orb->StableId(), SpellId::FireOrb);

  // Here stableId is given and agrees with spellId, which is the one case where both may appear
  // together.
  const auto splitter = SpellDefinition::FromJson(json{{"kind", "Expansion"},
                                                       {"spellId", "splitter"},
                                                       {"displayName", "Splitter"},
                                                       {"stableId", "Splitter"},
                                                       {"inputMode", "Instant"},
                                                       {"shardCount", 6},
                                                       {"shardsReflectable", true}},
                                                  error);
  ASSERT_TRUE(splitter) << error;
  const auto* expansion = splitter->As<ExpansionSpellDefinition>();
  ASSERT_NE(expansion, nullptr);
  EXPECT_EQ(expansion->ShardCount(), 6);
  EXPECT_TRUE(expansion->ShardsReflectable());
  // Omitted in the document, so it stays at its default of true; setting shardsReflectable does
  // not touch it.
  EXPECT_TRUE(expansion->MainReflectable());
  EXPECT_FLOAT_EQ(expansion->TelegraphDuration(), 0.9f);
  EXPECT_EQ(splitter->InputMode(), SpellInputMode::Instant);
}

// Each row breaks one thing in an otherwise valid Area document, so the message can be tied to
// that one change.
TEST(SpellDefinitionJsonTests, RefusesBadDataWithAMessageNamingTheField) {
  const json base{{"kind", "Area"}, {"spellId", "repulse_wave"}, {"displayName", "Repulse"}};
  // Works on a copy, so rows cannot affect each other. An existing key is overwritten and a new
  // one added, which covers both bad values and unknown fields.
  auto with = [&](const char* key, json value) {
    json doc = base;
    doc[key] = std::move(value);
    return doc;
  };
  auto without = [&](const char* key) {
    json doc = base;
    doc.erase(key);
    return doc;
  };
  // Holds a fragment, not the whole message, so wording around it can change without breaking a
  // row.
  struct Case {
    json doc;
    const char* expected;
  };
  // Unknown keys are errors so that a typo such as "radiu" cannot silently leave the default in
  // place. "projectileSpeed" is a real field, but of another kind, and counts as unknown for Area.
  // Values are not converted: true is not taken as a number.
  const Case cases[] = {
      {json::array(), "must be a JSON object"},
      {without("kind"), "field \"kind\" is missing"},
      {with("kind", "Beam"), "field \"kind\" has the unknown value \"Beam\""},
      {without("spellId"), "field \"spellId\" is missing"},
      {without("displayName"), "field \"displayName\" is missing"},
      {with("displayName", "  "), "field \"displayName\" must not be blank"},
      {with("spellId", "Repulse_Wave"), "field \"spellId\" is not a known spell id"},
      {with("stableId", "Blink"), "field \"stableId\" Blink disagrees with spellId \"repulse_wave\""},
      {with("kind", "Projectile"), "field \"kind\" Projectile is the wrong kind for Repulse (expected Area)"},
      {with("radiu", 3.0), "unknown field \"radiu\""},
      {with("projectileSpeed", 10), "unknown field \"projectileSpeed\""},
      {with("radius", -1), "field \"radius\" must be at least 0"},
      {with("radius", "wide"), "field \"radius\" must be a number"},
      {with("cooldown", true), "field \"cooldown\" must be a number"},
      {with("inputMode", "Tap"), "field \"inputMode\" has the unknown value \"Tap\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(SpellDefinition::FromJson(c.doc, error)) << c.doc.dump();
    EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
  }
}

TEST(SpellDefinitionJsonTests, RefusesBaseValuesOutsideTheRuntimeClamps) {
  const json base{{"kind", "Expansion"}, {"spellId", "splitter"}, {"displayName", "Splitter"}};
  struct Case {
    const char* key;
    json value;
    const char* expected;
  };
  // The shard rows sit on both sides of the allowed range of 3 to 7. A fractional bounce count is
  // refused, not rounded, and values past a limit are reported, not clamped.
  const Case cases[] = {
      {"shardCount", 9, "field \"shardCount\" must be at most 7"},
      {"shardCount", 2, "field \"shardCount\" must be at least 3"},
      {"maximumBounces", 1.5, "field \"maximumBounces\" must be a whole number"},
      {"meteorRadius", 5, "field \"meteorRadius\" must be at most 4"},
      {"castRange", 20, "field \"castRange\" must be at most 16"},
      {"bouncedKnockbackBonus", 0.8, "field \"bouncedKnockbackBonus\" must be at most 0.5"},
  };
  for (const Case& c : cases) {
    json doc = base;
    doc[c.key] = c.value;
    std::string error;
    EXPECT_FALSE(SpellDefinition::FromJson(doc, error)) << doc.dump();
    EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
    // The message must also name the spell, so the faulty entry can be found when many definitions
    // are loaded.
    EXPECT_NE(error.find("spell definition \"splitter\""), std::string::npos) << error;
  }
}

}  // namespace
