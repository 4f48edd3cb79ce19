// Broken spell files in a copy of the shipped resources: what is left of the catalog, the built-in
// catalog when too little is left, and what reaches the log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../support/ResourceFolderCopy.h"
#include "SpellTestSupport.h"
#include "engine/core/World.h"

namespace {

using namespace game;
constexpr GameMode Modes[] = {GameMode::OrvelleSurvival, GameMode::SuddenSkorrun};

// Collects the errors of one world from before the catalog is loaded. Members are destroyed in
// reverse order, so the subscription token goes first, then the scope, the world and last the
// error list that the callback writes to.
struct LoggingWorld {
  explicit LoggingWorld(const std::string& resources)
      : world(engine::WorldOptions{.resourcesDir = resources, .logEcho = false}) {}
  std::vector<std::string> errors;  // outlives the world, which may log while it goes
  engine::World world;
  engine::World::Scope scope{world};
  engine::EventToken token = world.GetLog().MessageReceived.Subscribe(
      [this](const std::string& text, const std::string&, engine::LogType type) {
        if (type == engine::LogType::Error) errors.push_back(text);
      });
};

// Damages one spell file in three ways and expects the same result each time: the shipped catalog
// stays in use without that spell, and a single error names the entry, the path and the cause.
TEST(BrokenSpellFileTests, OneBrokenFileCostsOnlyItsOwnSpell) {
  const struct {
    const char* name;
    std::function<void(const testsupport::ResourceFolderCopy&)> damage;
    const char* expected;
  } cases[] = {
      {"missing", [](const auto& folder) { folder.Remove("Spells/Blink.json"); }, "not found at"},
      {"truncated", [](const auto& folder) { folder.Truncate("Spells/Blink.json"); }, "is not valid JSON"},
      {"corrupt", [](const auto& folder) { folder.Write("Spells/Blink.json", "{\"kind\": \"Movement\", \"distance\": 4}"); },
       "field \"spellId\" is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, named after the case, so no damage carries over to the next
    // one. The copy is declared before the world and therefore outlives it.
    testsupport::ResourceFolderCopy folder(std::string("spell-") + c.name);
    c.damage(folder);
    LoggingWorld w(folder.Path());
    const auto catalog = SpellCatalog::Load(w.world);
    ASSERT_TRUE(catalog);
    EXPECT_FALSE(catalog->IsBuiltIn());
    // Ten is the eleven shipped entries less the one for Blink.
    EXPECT_EQ(catalog->Count(), 10);
    EXPECT_EQ(catalog->Find(SpellId::Blink), nullptr);
    // Exactly one error also means that no message about falling back to the built-in catalog was
    // logged.
    ASSERT_EQ(w.errors.size(), 1u);
    const std::string& error = w.errors[0];
    EXPECT_NE(error.find("SpellCatalog entry 8 (Blink): field \"definition\" \"Spells/Blink\" could not be loaded"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // The default loadout fills its gap from the next spells in catalog order.
    for (GameMode mode : Modes) {
      const PlayerLoadout loadout = catalog->DefaultLoadout(mode);
      for (SpellId id : loadout.CopySecondaries()) EXPECT_NE(id, SpellId::None) << ToString(mode);
      PlayerLoadout validated;
      // The filled default has to pass the same check as a player's own choice, so the spell that
      // takes Blink's place must be allowed in the mode and must not repeat another slot.
      EXPECT_TRUE(catalog->TryValidate(loadout.CopySecondaries(), mode, validated));
    }
  }
}

// A catalog is given up as a whole when its own file cannot be used, when FireOrb is gone, or when
// fewer than three secondary spells are left to fill the default loadout.
TEST(BrokenSpellFileTests, TheBuiltInCatalogTakesOverWhenTooLittleIsLeft) {
  const struct {
    const char* name;
    std::function<void(const testsupport::ResourceFolderCopy&)> damage;
    const char* expected;
  } cases[] = {
      {"primary", [](const auto& folder) { folder.Truncate("Spells/FireOrb.json"); }, "no entry for FireOrb"},
      {"secondaries",
       [](const auto& folder) {
         // Of the ten secondary spells these eight go, which leaves Repulse and Meteor. That is
         // one short of the three slots, hence "2 of 3" in the expected message.
         for (const char* spell : {"Blink", "OrvelleShield", "ElectricShock", "TimeRewind", "GravityWell", "RicochetOrb",
                                   "RiftSwap", "Splitter"}) {
           folder.Remove(std::string("Spells/") + spell + ".json");
         }
       },
       "cannot fill the default loadout of OrvelleSurvival (Fire Orb and 2 of 3 secondary spells)"},
      {"catalog", [](const auto& folder) { folder.Truncate("SpellCatalog.json"); }, "is not valid JSON"},
      {"no catalog", [](const auto& folder) { folder.Remove("SpellCatalog.json"); }, "not found at"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ResourceFolderCopy folder(std::string("catalog-") + c.name);
    c.damage(folder);
    LoggingWorld w(folder.Path());
    const auto catalog = SpellCatalog::Load(w.world);
    ASSERT_TRUE(catalog);
    EXPECT_TRUE(catalog->IsBuiltIn());
    bool named = false;
    // One load can log several errors, such as one for each removed file, so the expected text may
    // stand in any of them.
    for (const auto& error : w.errors) named = named || error.find(c.expected) != std::string::npos;
    EXPECT_TRUE(named) << c.expected;
    // The switch to the built-in catalog is reported last, after the errors that led to it.
    EXPECT_NE(w.errors.back().find("using the built-in catalog"), std::string::npos) << w.errors.back();
    for (GameMode mode : Modes) {
      EXPECT_EQ(catalog->DefaultLoadout(mode), PlayerLoadout(SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield));
    }
  }
}

// A parse error quotes the bytes where the parser stopped; the log gets them escaped.
TEST(BrokenSpellFileTests, BytesOfABrokenFileReachTheLogEscaped) {
  testsupport::ResourceFolderCopy folder("spell-bytes");
  // The length is given explicitly because the text has 28 characters and the 29th byte is the
  // literal's terminating zero, which a string built without a length would leave out.
  folder.Write("Spells/Blink.json", std::string("{\"kind\": \"Movement\", \xFF\xFE\x1b[2J\n", 29));
  LoggingWorld w(folder.Path());
  const auto catalog = SpellCatalog::Load(w.world);
  ASSERT_EQ(w.errors.size(), 1u);
  const std::string& error = w.errors[0];
  EXPECT_NE(error.find("is not valid JSON"), std::string::npos) << error;
  // The doubled backslash makes this a search for the four printable characters of the escape, not
  // for the raw byte.
  EXPECT_NE(error.find("\\xFF"), std::string::npos) << error;
  for (char c : error) {
    // Plain char may be signed, in which case 0xFF would be compared and printed as -1. As an
    // unsigned value it shows up as 255 in the failure message.
    const auto byte = static_cast<unsigned char>(c);
    // The range runs from the space up to the tilde, so a line feed fails too and the error has to
    // stay on one line.
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "raw byte " << static_cast<int>(byte) << " in: " << error;
  }
}

}  // namespace
