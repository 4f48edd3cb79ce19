/*
 * Tests how SpellCatalog looks up, validates, repairs and reads its entries, without touching
 * spell files. The first group builds catalogs from entries in code and checks which loadouts a
 * mode accepts or fills in. The JSON group starts from a valid document of four entries, damages
 * one spot and reads it through a resolver over in-memory definitions. Two outcomes are kept apart
 * there: an authoring error refuses the catalog and fills the error string, while an unusable
 * definition drops its entry and is logged, so those tests open a world first. The last tests
 * cover default loadouts and the built-in catalog.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

#include "SpellTestSupport.h"
#include "engine/core/World.h"

namespace {

using namespace game;
using nlohmann::json;
using Ids = std::vector<SpellId>;

constexpr auto Survival = GameMode::OrvelleSurvival;
constexpr auto Sudden = GameMode::SuddenSkorrun;

TEST(SpellCatalogTests, LookupsSkipNoneAndOutOfRangeIndexes) {
  const SpellCatalog catalog = spelltest::Catalog({SpellId::Repulse, SpellId::Blink});
  // The helper adds Fire Orb in front of the requested ids, so two ids make three entries and the
  // valid indexes run from 0 to 2.
  EXPECT_EQ(catalog.Count(), 3);
  // Indexes just outside either end give null instead of failing.
  EXPECT_EQ(catalog.At(-1), nullptr);
  EXPECT_EQ(catalog.At(3), nullptr);
  ASSERT_NE(catalog.At(2), nullptr);
  EXPECT_EQ(catalog.At(2)->id, SpellId::Blink);
  EXPECT_EQ(catalog.Find(SpellId::None), nullptr);
  EXPECT_EQ(catalog.Find(SpellId::Meteor), nullptr);
  ASSERT_NE(catalog.Find(SpellId::Repulse), nullptr);
  EXPECT_EQ(catalog.Find(SpellId::Repulse)->definition->StableId(), SpellId::Repulse);
}

TEST(SpellCatalogTests, SecondaryCandidatesNeedSelectableEnabledDefinedAndOfferedEntries) {
  std::vector<SpellCatalogEntry> entries{
      spelltest::Entry(SpellId::FireOrb),  spelltest::Entry(SpellId::Repulse),
      spelltest::Entry(SpellId::Blink),    spelltest::Entry(SpellId::Meteor),
      spelltest::Entry(SpellId::Splitter), spelltest::Entry(SpellId::RiftSwap, SpellModes::Survival)};
  // Three entries each lack one condition: Blink is not selectable, Meteor is disabled and
  // Splitter has no definition. RiftSwap meets them all but is offered in Survival alone.
  entries[2].selectable = false;
  entries[3].enabled = false;
  entries[4].definition = nullptr;
  SpellCatalog catalog(entries);
  EXPECT_EQ(catalog.SelectableCount(Survival), 2);  // Repulse, RiftSwap
  EXPECT_EQ(catalog.SelectableCount(Sudden), 1);    // Repulse
  EXPECT_TRUE(catalog.Find(SpellId::RiftSwap)->Available(Survival));
  EXPECT_FALSE(catalog.Find(SpellId::RiftSwap)->Available(Sudden));
  // The primary is enabled and defined, yet it does not count as a secondary.
  EXPECT_FALSE(catalog.Find(SpellId::FireOrb)->IsSecondaryCandidate(Survival));
}

TEST(SpellCatalogTests, ValidationOfThreeOrMoreCandidates) {
  const SpellCatalog catalog = spelltest::FullCatalog();
  struct Case {
    Ids requested;
    bool valid;
  };
  // Order is free, as the second case shows, but the list must hold exactly three distinct
  // candidates. The number 200 stands for an id that no entry has.
  const Case cases[] = {
      {{SpellId::Repulse, SpellId::Blink, SpellId::Meteor}, true},
      {{SpellId::Meteor, SpellId::Repulse, SpellId::Blink}, true},
      {{SpellId::Repulse, SpellId::Repulse, SpellId::Blink}, false},  // repeat
      {{SpellId::FireOrb, SpellId::Blink, SpellId::Repulse}, false},  // the primary
      {{SpellId::Repulse, SpellId::None, SpellId::Blink}, false},     // a gap although 10 are offered
      {{SpellId::Repulse, SpellId::Blink}, false},                    // two ids
      {{SpellId::Repulse, SpellId::Blink, SpellId::Meteor, SpellId::Splitter}, false},
      {{SpellId::Repulse, SpellId::Blink, static_cast<SpellId>(200)}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    // Filled with a loadout that could not be valid, so a result left untouched is noticed. A
    // refusal must reset it to the empty loadout.
    PlayerLoadout result(SpellId::Blink, SpellId::Blink, SpellId::Blink);
    EXPECT_EQ(catalog.TryValidate(c.requested, Survival, result), c.valid);
    if (c.valid) {
      // The accepted loadout keeps the requested positions and is not sorted into catalog order.
      EXPECT_EQ(result, PlayerLoadout(c.requested[0], c.requested[1], c.requested[2]));
    } else {
      EXPECT_EQ(result, PlayerLoadout());
    }
  }
}

TEST(SpellCatalogTests, WithFewerCandidatesExactlyThatManyMustAppear) {
  // With two candidates, a valid request names both and leaves one position at None.
  const SpellCatalog catalog = spelltest::Catalog({SpellId::Repulse, SpellId::Blink});
  PlayerLoadout result;
  // The gap may be in any position and stays where it was requested, here in the middle.
  ASSERT_TRUE(catalog.TryValidate(Ids{SpellId::Blink, SpellId::None, SpellId::Repulse}, Survival, result));
  EXPECT_EQ(result, PlayerLoadout(SpellId::Blink, SpellId::None, SpellId::Repulse));
  // Naming one of the two candidates is not enough, and on the next line Meteor is refused because
  // this catalog does not hold it.
  EXPECT_FALSE(catalog.TryValidate(Ids{SpellId::Blink, SpellId::None, SpellId::None}, Survival, result));
  EXPECT_FALSE(catalog.TryValidate(Ids{SpellId::Blink, SpellId::Repulse, SpellId::Meteor}, Survival, result));

  // The rule carried to its end: with no candidates, three gaps are the complete request.
  const SpellCatalog none = spelltest::Catalog({});
  EXPECT_TRUE(none.TryValidate(Ids{SpellId::None, SpellId::None, SpellId::None}, Survival, result));
}

TEST(SpellCatalogTests, ValidationNeedsAnAvailablePrimaryAndRespectsModes) {
  std::vector<SpellCatalogEntry> entries{spelltest::Entry(SpellId::FireOrb), spelltest::Entry(SpellId::Repulse),
                                         spelltest::Entry(SpellId::Blink), spelltest::Entry(SpellId::Meteor),
                                         spelltest::Entry(SpellId::GravityWell, SpellModes::Survival)};
  SpellCatalog catalog(entries);
  // Survival has four candidates here and the other mode has three, because GravityWell is missing
  // there. The same request is therefore valid in one mode and refused in the other.
  const Ids withWell{SpellId::Repulse, SpellId::GravityWell, SpellId::Blink};
  PlayerLoadout result;
  EXPECT_TRUE(catalog.TryValidate(withWell, Survival, result));
  EXPECT_FALSE(catalog.TryValidate(withWell, Sudden, result));
  EXPECT_TRUE(catalog.TryValidate(Ids{SpellId::Repulse, SpellId::Meteor, SpellId::Blink}, Sudden, result));

  // The secondaries in the requests below stay valid, so the refusals come from the primary alone,
  // first disabled and then absent.
  entries[0].enabled = false;
  catalog.Configure(entries);
  EXPECT_FALSE(catalog.TryValidate(Ids{SpellId::Repulse, SpellId::Meteor, SpellId::Blink}, Survival, result));
  entries.erase(entries.begin());
  catalog.Configure(entries);
  EXPECT_FALSE(catalog.TryValidate(Ids{SpellId::Repulse, SpellId::Meteor, SpellId::Blink}, Survival, result));
}

TEST(SpellCatalogTests, RepairKeepsValidPositionsAndFillsGapsInCatalogOrder) {
  const SpellCatalog catalog = spelltest::FullCatalog();
  // A preference may have any length and contents; the expected loadout is what repairing it must
  // give.
  struct Case {
    Ids preference;
    PlayerLoadout expected;
  };
  // Valid first occurrences keep their position, and gaps take the first unused candidate in
  // catalog order. For Blink, Blink, 200 the first Blink stays, the repeat becomes Repulse and the
  // unknown id becomes OrvelleShield. For None, FireOrb, Repulse the gaps get Blink and
  // OrvelleShield, not Repulse, so spells kept at later positions must be known before filling. A
  // short list is padded, and a fourth id is ignored.
  const Case cases[] = {
      {{}, {SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield}},
      {{SpellId::Blink, SpellId::Blink, static_cast<SpellId>(200)},
       {SpellId::Blink, SpellId::Repulse, SpellId::OrvelleShield}},
      {{SpellId::Meteor, SpellId::Splitter, SpellId::RiftSwap},
       {SpellId::Meteor, SpellId::Splitter, SpellId::RiftSwap}},
      {{SpellId::None, SpellId::FireOrb, SpellId::Repulse}, {SpellId::Blink, SpellId::OrvelleShield, SpellId::Repulse}},
      {{SpellId::Meteor}, {SpellId::Meteor, SpellId::Repulse, SpellId::Blink}},
      {{SpellId::Meteor, SpellId::Meteor, SpellId::Meteor, SpellId::Splitter},
       {SpellId::Meteor, SpellId::Repulse, SpellId::Blink}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(catalog.Repair(c.preference, Survival), c.expected) << c.expected.ToString();
  }
}

TEST(SpellCatalogTests, RepairDropsSpellsTheModeDoesNotOfferAndLeavesNoneWhenRunningOut) {
  std::vector<SpellCatalogEntry> entries{spelltest::Entry(SpellId::FireOrb),
                                         spelltest::Entry(SpellId::Meteor, SpellModes::Survival),
                                         spelltest::Entry(SpellId::Repulse)};
  const SpellCatalog catalog(entries);
  // Meteor stays in front and Repulse fills the second position. No candidate is left for the
  // third, so it remains None instead of repeating a spell.
  EXPECT_EQ(catalog.Repair(Ids{SpellId::Meteor, SpellId::None, SpellId::None}, Survival),
            PlayerLoadout(SpellId::Meteor, SpellId::Repulse, SpellId::None));
  // Meteor is not offered in this mode, so its position becomes a gap and Repulse, the only
  // candidate, moves into the first place.
  EXPECT_EQ(catalog.Repair(Ids{SpellId::Meteor, SpellId::None, SpellId::None}, Sudden),
            PlayerLoadout(SpellId::Repulse, SpellId::None, SpellId::None));
}

// A resolver over in-memory definition documents.
SpellCatalog::DefinitionResolver Documents(std::map<std::string, json> documents) {
  // The map is captured by value, so the resolver stays usable after the argument is gone. A
  // failure is reported as a null result with the reason in the error string, whether the name is
  // unknown or the document is invalid.
  return [documents](const std::string& name, std::string& error) -> std::shared_ptr<const SpellDefinition> {
    auto it = documents.find(name);
    if (it == documents.end()) {
      error = "not found";
      return nullptr;
    }
    return SpellDefinition::FromJson(it->second, error);
  };
}

// The smallest definition the tests need: kind, id and name, with other fields left to their
// defaults. Definitions use the legacy id, such as "meteor", whereas catalog entries use the name
// "Meteor". The id must have an expected kind, because the result is dereferenced unchecked.
json DefinitionDoc(SpellId id) {
  return json{{"kind", ToString(*ExpectedExecutorKind(id))},
              {"spellId", std::string(LegacySpellId(id))},
              {"displayName", ToString(id)}};
}

// The definition name is built from the id, as in "Spells/Blink", and must match a key of the
// resolver's map.
json EntryDoc(SpellId id) { return json{{"id", ToString(id)}, {"definition", "Spells/" + ToString(id)}}; }

struct CatalogJsonFixture : ::testing::Test {
  // Four usable definitions and two that fail in different ways. BrokenMeteor has a value out of
  // range, while RepulseAsProjectile is well formed but has a kind that does not belong to its
  // spell.
  SpellCatalog::DefinitionResolver resolver = Documents({
      {"Spells/FireOrb", DefinitionDoc(SpellId::FireOrb)},
      {"Spells/Repulse", DefinitionDoc(SpellId::Repulse)},
      {"Spells/Blink", DefinitionDoc(SpellId::Blink)},
      {"Spells/Meteor", DefinitionDoc(SpellId::Meteor)},
      {"Spells/BrokenMeteor",
       json{{"kind", "Expansion"}, {"spellId", "meteor"}, {"displayName", "Meteor"}, {"meteorRadius", -2}}},
      {"Spells/RepulseAsProjectile",
       json{{"kind", "Projectile"}, {"spellId", "repulse_wave"}, {"displayName", "Repulse"}}},
  });
  // Returns a new document on each call, so tests may damage it freely. The positions matter to
  // the cases below: 0 is Fire Orb, 1 Repulse, 2 Blink and 3 Meteor.
  json Valid() const {
    return json{{"entries", json::array({EntryDoc(SpellId::FireOrb), EntryDoc(SpellId::Repulse),
                                         EntryDoc(SpellId::Blink), EntryDoc(SpellId::Meteor)})}};
  }
};

TEST_F(CatalogJsonFixture, ReadsEntriesInOrderWithTheirFlags) {
  json doc = Valid();
  doc["entries"][1]["tags"] = json::array({"Attack", "Control"});
  doc["entries"][1]["modes"] = json::array({"Survival"});
  doc["entries"][2]["selectable"] = false;
  doc["entries"][3]["icon"] = "Icons/Spells/Meteor";
  // A definition may be an object in the entry itself instead of a name, and then the resolver is
  // not needed for it.
  doc["entries"][3]["definition"] = DefinitionDoc(SpellId::Meteor);  // inline
  std::string error;
  const auto catalog = SpellCatalog::FromJson(doc, error, resolver);
  ASSERT_TRUE(catalog) << error;
  ASSERT_EQ(catalog->Count(), 4);
  EXPECT_EQ(catalog->At(1)->tags, SpellTags::Attack | SpellTags::Control);
  EXPECT_EQ(catalog->At(1)->modes, SpellModes::Survival);
  EXPECT_FALSE(catalog->At(2)->selectable);
  EXPECT_EQ(catalog->At(3)->icon, "Icons/Spells/Meteor");
  // The entry names no executor, so the value is taken from the kind of its definition.
  EXPECT_EQ(catalog->At(3)->executor, SpellExecutorKind::Expansion);
  EXPECT_NE(catalog->At(3)->definition->As<ExpansionSpellDefinition>(), nullptr);
  // Blink is no longer selectable, which leaves Repulse and Meteor for three positions, and the
  // last one stays None.
  EXPECT_EQ(catalog->DefaultLoadout(Survival), PlayerLoadout(SpellId::Repulse, SpellId::Meteor, SpellId::None));
}

TEST_F(CatalogJsonFixture, RefusesBadEntriesNamingThem) {
  struct Case {
    std::function<void(json&)> damage;
    const char* expected;
  };
  // Each case refuses the whole catalog, even if one entry is at fault. The message gives the
  // entry's position and adds its id as soon as one can be read, including an unknown one such as
  // Teleport. Pointing Blink at "Spells/Repulse" belongs here because that definition loads well
  // but is a different spell.
  const Case cases[] = {
      {[](json& d) { d.erase("entries"); }, "SpellCatalog: field \"entries\" must be a list"},
      {[](json& d) { d["version"] = 2; }, "SpellCatalog: unknown field \"version\""},
      {[](json& d) { d["entries"][2] = nullptr; }, "SpellCatalog entry 2: must be a JSON object"},
      {[](json& d) { d["entries"][2].erase("id"); }, "SpellCatalog entry 2: field \"id\" is missing"},
      {[](json& d) { d["entries"][2]["id"] = "Teleport"; },
       "SpellCatalog entry 2 (Teleport): field \"id\" has the unknown value"},
      {[](json& d) { d["entries"][2]["id"] = "None"; }, "SpellCatalog entry 2 (None): field \"id\" must name a spell"},
      {[](json& d) { d["entries"][2].erase("definition"); },
       "SpellCatalog entry 2 (Blink): field \"definition\" is missing"},
      {[](json& d) { d["entries"][2]["definition"] = "Spells/Repulse"; },
       "SpellCatalog entry 2 (Blink): field \"definition\" is the spell Repulse, not Blink"},
      {[](json& d) { d["entries"][2]["executor"] = "Projectile"; },
       "SpellCatalog entry 2 (Blink): field \"executor\" Projectile disagrees with the definition's kind Movement"},
      {[](json& d) { d["entries"][2]["modes"] = "Ranked"; },
       "SpellCatalog entry 2 (Blink): field \"modes\" has the unknown value"},
      {[](json& d) { d["entries"][2]["tags"] = json::array({"Fast"}); },
       "SpellCatalog entry 2 (Blink): field \"tags\" holds an unknown tag"},
      {[](json& d) { d["entries"][2]["enabled"] = "yes"; },
       "SpellCatalog entry 2 (Blink): field \"enabled\" must be true or false"},
      {[](json& d) { d["entries"][2]["selectible"] = true; },
       "SpellCatalog entry 2 (Blink): unknown field \"selectible\""},
      {[](json& d) { d["entries"][3] = EntryDoc(SpellId::Repulse); },
       "SpellCatalog entry 3 (Repulse): duplicate id, already used by entry 1"},
      {[](json& d) { d["entries"].erase(0); }, "SpellCatalog: no entry for FireOrb"},
      {[](json& d) { d["entries"][0]["enabled"] = false; },
       "SpellCatalog entry 0 (FireOrb): the primary spell must be enabled"},
      {[](json& d) { d["entries"][0]["modes"] = "Sudden"; },
       "SpellCatalog entry 0 (FireOrb): the primary spell must be enabled and offered in both modes"},
  };
  for (const Case& c : cases) {
    json doc = Valid();
    c.damage(doc);
    // A new string for each case, so a message from an earlier case cannot satisfy the search.
    std::string error;
    EXPECT_FALSE(SpellCatalog::FromJson(doc, error, resolver)) << doc.dump();
    EXPECT_NE(error.find(c.expected), std::string::npos) << "expected: " << c.expected << "\n     got: " << error;
  }
}

// A spell file that is missing, broken or invalid costs only its own entry; the error names the
// entry, the field and the file, once.
TEST_F(CatalogJsonFixture, LeavesOutEntriesWhoseDefinitionCannotBeLoaded) {
  // The entry expected to disappear is named as well, to show that the damage removed that spell
  // and not a neighbour.
  struct Case {
    std::function<void(json&)> damage;
    SpellId leftOut;
    const char* expected;
  };
  const Case cases[] = {
      {[](json& d) { d["entries"][2]["definition"] = "Spells/Nowhere"; }, SpellId::Blink,
       "SpellCatalog entry 2 (Blink): field \"definition\" \"Spells/Nowhere\" could not be loaded: not found"},
      {[](json& d) { d["entries"][3]["definition"] = "Spells/BrokenMeteor"; }, SpellId::Meteor,
       "SpellCatalog entry 3 (Meteor): field \"definition\" \"Spells/BrokenMeteor\" could not be loaded: spell "
       "definition "
       "\"meteor\": field \"meteorRadius\" must be at least 0.1"},
      {[](json& d) { d["entries"][1]["definition"] = "Spells/RepulseAsProjectile"; }, SpellId::Repulse,
       "field \"kind\" Projectile is the wrong kind for Repulse (expected Area)"},
      {[](json& d) { d["entries"][3]["definition"] = json{{"kind", "Expansion"}, {"spellId", "meteor"}}; },
       SpellId::Meteor, "SpellCatalog entry 3 (Meteor): field \"definition\" is invalid: spell definition \"meteor\": "
                        "field \"displayName\" is missing"},
  };
  for (const Case& c : cases) {
    // Declared before the world, so it is destroyed after it. The log handler refers to this list.
    std::vector<std::string> errors;
    // A separate world for each case keeps the error count below to the messages of that case.
    engine::World world(engine::WorldOptions{.logEcho = false});
    // The catalog is read without being given a world, so the scope is what leads its log messages
    // to the one created here.
    engine::World::Scope scope(world);
    world.GetLog().MessageReceived.Subscribe([&](const std::string& text, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Error) errors.push_back(text);
    });
    json doc = Valid();
    c.damage(doc);
    std::string error;
    const auto catalog = SpellCatalog::FromJson(doc, error, resolver);
    ASSERT_TRUE(catalog) << error;
    // Four entries less the one left out. The read still succeeds, unlike in the authoring cases
    // above.
    EXPECT_EQ(catalog->Count(), 3);
    EXPECT_EQ(catalog->Find(c.leftOut), nullptr);
    EXPECT_NE(catalog->Find(SpellId::FireOrb), nullptr);
    // One message is expected, since the failure is logged once and not again by the resolver.
    // Checking the count first also keeps the index below in range.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.expected), std::string::npos) << "expected: " << c.expected << "\n     got: " << errors[0];
    EXPECT_NE(errors[0].find("left out"), std::string::npos) << errors[0];
  }
}

// Without its primary spell the catalog is refused, and a duplicate id stays an authoring error
// even when one of the two entries is broken.
TEST_F(CatalogJsonFixture, ABrokenPrimaryOrADuplicateBehindABrokenEntryRefusesTheCatalog) {
  // The broken definitions in this test are logged while the document is read, so a world has to
  // be current.
  engine::World world(engine::WorldOptions{.logEcho = false});
  engine::World::Scope scope(world);
  json doc = Valid();
  // The entry itself is dropped like any other, and the catalog is then refused because Fire Orb
  // is missing from what remains.
  doc["entries"][0]["definition"] = "Spells/Nowhere";
  std::string error;
  EXPECT_FALSE(SpellCatalog::FromJson(doc, error, resolver));
  EXPECT_NE(error.find("SpellCatalog: no entry for FireOrb"), std::string::npos) << error;

  doc = Valid();
  // Entry 2 drops out, and the Blink added at position 4 would be usable by itself. It is still
  // refused, so ids of dropped entries must be remembered, along with their positions in the
  // document.
  doc["entries"][2]["definition"] = "Spells/Nowhere";
  doc["entries"].push_back(EntryDoc(SpellId::Blink));
  EXPECT_FALSE(SpellCatalog::FromJson(doc, error, resolver));
  EXPECT_NE(error.find("SpellCatalog entry 4 (Blink): duplicate id, already used by entry 2"), std::string::npos)
      << error;
}

TEST(SpellCatalogTests, WhetherTheDefaultLoadoutOfEveryModeCanBeFilled) {
  std::string shortfall;
  EXPECT_TRUE(spelltest::FullCatalog().CanFillDefaultLoadouts(&shortfall));
  // Two secondaries for three positions leave the loadout short, and the message must say which
  // mode it is and how many were found.
  EXPECT_FALSE(spelltest::Catalog({SpellId::Repulse, SpellId::Blink}).CanFillDefaultLoadouts(&shortfall));
  EXPECT_NE(shortfall.find("cannot fill the default loadout of OrvelleSurvival (Fire Orb and 2 of 3 secondary spells)"),
            std::string::npos)
      << shortfall;
  // Three secondaries, but one only where there is a Void.
  SpellCatalog survivalOnly({spelltest::Entry(SpellId::FireOrb), spelltest::Entry(SpellId::Repulse),
                             spelltest::Entry(SpellId::Blink), spelltest::Entry(SpellId::TimeRewind, SpellModes::Survival)});
  // Survival can be filled with its three secondaries, but the other mode finds two. One mode that
  // falls short is enough to fail.
  EXPECT_FALSE(survivalOnly.CanFillDefaultLoadouts(&shortfall));
  EXPECT_NE(shortfall.find("SuddenSkorrun"), std::string::npos) << shortfall;
  std::vector<SpellCatalogEntry> entries{spelltest::Entry(SpellId::FireOrb), spelltest::Entry(SpellId::Repulse),
                                         spelltest::Entry(SpellId::Blink), spelltest::Entry(SpellId::Meteor)};
  // Three secondaries are present here, so the missing primary is the sole reason for the failure.
  entries[0].enabled = false;
  EXPECT_FALSE(SpellCatalog(entries).CanFillDefaultLoadouts(&shortfall));
  EXPECT_NE(shortfall.find("Fire Orb missing"), std::string::npos) << shortfall;
}

TEST(SpellCatalogTests, TheBuiltInCatalogFillsTheDefaultLoadoutOfEveryMode) {
  const auto catalog = SpellCatalog::BuiltIn();
  EXPECT_TRUE(catalog->IsBuiltIn());
  // A catalog assembled from entries is not marked as built-in, whatever it contains.
  EXPECT_FALSE(spelltest::FullCatalog().IsBuiltIn());
  EXPECT_TRUE(catalog->CanFillDefaultLoadouts());
  for (GameMode mode : {Survival, Sudden}) {
    // The same three spells in the same order that repairing an empty preference gives for the
    // full test catalog.
    EXPECT_EQ(catalog->DefaultLoadout(mode), PlayerLoadout(SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield));
  }
  for (const SpellCatalogEntry& entry : catalog->Entries()) {
    // Adds the spell's name to any failure inside this pass of the loop, so the individual checks
    // need not print it.
    SCOPED_TRACE(ToString(entry.id));
    ASSERT_TRUE(entry.definition);
    EXPECT_EQ(entry.definition->StableId(), entry.id);
    EXPECT_EQ(entry.definition->Kind(), *ExpectedExecutorKind(entry.id));
    EXPECT_EQ(entry.executor, entry.definition->Kind());
    EXPECT_GT(entry.definition->Cooldown(), 0.0f);
    EXPECT_FALSE(entry.definition->DisplayName().empty());
  }
  // Values a match can be played with.
  const auto orb = catalog->Find(SpellId::FireOrb)->definition->As<ProjectileSpellDefinition>();
  // The typed view is null when the definition has another kind, so this is checked before the
  // values are read.
  ASSERT_NE(orb, nullptr);
  EXPECT_GT(orb->ProjectileSpeed() * orb->ProjectileLifetime(), 8.0f) << "the orb must cross a good part of the arena";
  EXPECT_GT(orb->KnockbackForce(), 0.0f);
  // These casts rely on the kinds compared in the loop above. A zero radius, distance or duration
  // would leave the spell without effect.
  EXPECT_GT(catalog->Find(SpellId::Repulse)->definition->As<AreaSpellDefinition>()->Radius(), 0.0f);
  EXPECT_GT(catalog->Find(SpellId::Blink)->definition->As<MovementSpellDefinition>()->Distance(), 0.0f);
  EXPECT_GT(catalog->Find(SpellId::OrvelleShield)->definition->As<CompetitiveSpellDefinition>()->ShieldDuration(), 0.0f);
}

}  // namespace
