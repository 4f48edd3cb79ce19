/*
 * Follows a player's choice of three secondary spells through its forms: comma-separated decimal
 * text in the preferences, a PlayerLoadout in memory and three bytes on the wire. Bad input is
 * handled differently along the way. Parsing turns a bad part into 0, the preference readers then
 * repair such gaps from the catalog, and a received payload or a selection request is taken whole
 * or not at all. Load writes the repaired text back, while Read and ConnectionPayload leave the
 * stored text alone, so a choice valid in only one mode is not lost. The fixture tests pass
 * preferences and catalog explicitly; the world test covers the overloads that find them through
 * the current world.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "SpellTestSupport.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "game/spells/LoadoutPreference.h"
#include "game/spells/LoadoutSelectionRules.h"

namespace {

using namespace game;
using Bytes = std::vector<std::uint8_t>;
using Ids = std::vector<SpellId>;
constexpr auto Survival = GameMode::OrvelleSurvival;
constexpr auto Sudden = GameMode::SuddenSkorrun;
const std::string Key(LoadoutPreference::Key);

TEST(PlayerLoadoutTests, SlotsTextAndWireForm) {
  const PlayerLoadout loadout(SpellId::Repulse, SpellId::Blink, SpellId::Meteor);
  EXPECT_EQ(loadout.ToString(), "FireOrb/Repulse/Blink/Meteor");
  // An id without a name is printed as its number, so a bad loadout can still be read in a
  // message.
  EXPECT_EQ(PlayerLoadout(SpellId::None, static_cast<SpellId>(200), SpellId::Blink).ToString(),
            "FireOrb/None/200/Blink");
  // Slot 0 is the fixed FireOrb and the three constructor arguments fill slots 1 to 3. An index
  // outside 0 to 3 gives None instead of failing.
  EXPECT_EQ(loadout.At(0), SpellId::FireOrb);
  EXPECT_EQ(loadout.At(3), SpellId::Meteor);
  EXPECT_EQ(loadout.At(4), SpellId::None);
  EXPECT_EQ(loadout.At(-1), SpellId::None);

  const auto bytes = loadout.ToBytes();
  // Only the three secondaries are sent, one byte each, since the primary is fixed: Repulse is 2,
  // Blink 3 and Meteor 11.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), (Bytes{2, 3, 11}));
  PlayerLoadout read;
  ASSERT_TRUE(PlayerLoadout::TryFromBytes(bytes, read));
  EXPECT_EQ(read, loadout);
  EXPECT_EQ(std::hash<PlayerLoadout>{}(read), std::hash<PlayerLoadout>{}(loadout));
  // Slot order is part of a loadout's identity, so the same three spells in another order are not
  // equal.
  EXPECT_NE(read, PlayerLoadout(SpellId::Repulse, SpellId::Meteor, SpellId::Blink));

  // Reading keeps unknown ids for the catalog to judge; only the length is checked here.
  PlayerLoadout untouched(SpellId::Blink, SpellId::Blink, SpellId::Blink);
  // Both four bytes and an empty span are refused, and a refused read must leave the output as it
  // was.
  const std::uint8_t four[] = {2, 3, 4, 5};
  EXPECT_FALSE(PlayerLoadout::TryFromBytes(four, untouched));
  EXPECT_FALSE(PlayerLoadout::TryFromBytes(std::span<const std::uint8_t>(), untouched));
  EXPECT_EQ(untouched, PlayerLoadout(SpellId::Blink, SpellId::Blink, SpellId::Blink));
  const std::uint8_t odd[] = {250, 0, 7};
  ASSERT_TRUE(PlayerLoadout::TryFromBytes(odd, read));
  EXPECT_EQ(read, PlayerLoadout(static_cast<SpellId>(250), SpellId::None, SpellId::GravityWell));
}

// Each part is judged alone, so a bad one becomes 0 without shifting its neighbours. Blanks around
// a part, a plus sign and leading zeros are accepted; a blank inside, a fraction or a value
// outside 0 to 255 is not. For example "-1,255,256" gives 0, 255, 0, and the fourth part of " 7 ,
// 8 ,\t9 , 10" is ignored.
TEST(LoadoutPreferenceTests, ParsesTheFirstThreeDecimalParts) {
  struct Case {
    const char* text;
    std::array<int, 3> ids;
  };
  const Case cases[] = {
      {"", {0, 0, 0}},
      {"2,3,7", {2, 3, 7}},
      {" 7 , 8 ,\t9 , 10", {7, 8, 9}},
      {"3,a,3", {3, 0, 3}},
      {"300,3,4", {0, 3, 4}},
      {"-1,255,256", {0, 255, 0}},
      {"+4,04,4.0", {4, 4, 0}},
      {"5", {5, 0, 0}},
      {",,6", {0, 0, 6}},
      {"99999999999999999999999,2,2", {0, 2, 2}},
      {"2 3,4,5", {0, 4, 5}},
  };
  for (const Case& c : cases) {
    const auto ids = LoadoutPreference::ParseIds(c.text);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(static_cast<int>(ids[static_cast<std::size_t>(i)]), c.ids[static_cast<std::size_t>(i)])
          << '"' << c.text << "\" position " << i;
    }
  }
}

struct LoadoutPreferenceFixture : ::testing::Test {
  engine::Prefs prefs;  // in memory
  SpellCatalog catalog = spelltest::FullCatalog();
};

TEST_F(LoadoutPreferenceFixture, LoadRepairsAndWritesTheRepairedChoiceBack) {
  struct Case {
    const char* stored;  // null: no key
    PlayerLoadout expected;
    const char* written;
  };
  // Valid choices keep their position and the gaps take the first unused secondaries in catalog
  // order. In "3,a,3" the first 3 stays, the unreadable part becomes 2, and the repeated 3 becomes
  // 4. In "1,12,11" the primary and the unknown id make way for 2 and 3, while 11 stays in the
  // third slot.
  const Case cases[] = {
      {nullptr, {SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield}, "2,3,4"},
      {"3,a,3", {SpellId::Blink, SpellId::Repulse, SpellId::OrvelleShield}, "3,2,4"},
      {" 7 , 8 , 9 ,10", {SpellId::GravityWell, SpellId::RicochetOrb, SpellId::RiftSwap}, "7,8,9"},
      {"300,9,10", {SpellId::Repulse, SpellId::RiftSwap, SpellId::Splitter}, "2,9,10"},
      {"1,12,11", {SpellId::Repulse, SpellId::Blink, SpellId::Meteor}, "2,3,11"},
      {"garbage", {SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield}, "2,3,4"},
  };
  for (const Case& c : cases) {
    // The fixture's preferences are shared by all the cases, so the text written back by one would
    // otherwise hide the missing key of the next.
    prefs.DeleteAll();
    if (c.stored) prefs.SetString(Key, c.stored);
    EXPECT_EQ(LoadoutPreference::Load(prefs, catalog, Survival), c.expected) << (c.stored ? c.stored : "(none)");
    EXPECT_EQ(prefs.GetString(Key), c.written);
  }
}

TEST_F(LoadoutPreferenceFixture, ReadRepairsForTheModeAndWritesNothing) {
  // Works on a copy of the entries, limits Meteor to Sudden and builds a second catalog, so that
  // one stored text is valid in one mode and needs repair in the other.
  std::vector<SpellCatalogEntry> entries = catalog.Entries();
  for (auto& entry : entries) {
    if (entry.id == SpellId::Meteor) entry.modes = SpellModes::Sudden;
  }
  const SpellCatalog suddenMeteor(entries);
  struct Case {
    const char* stored;  // null: no key
    GameMode mode;
    PlayerLoadout expected;
  };
  // For "2,11,3" in Survival, Meteor drops out and its slot gets 4, not 3, because the valid 3 in
  // the later slot is already taken into account when the gap is filled.
  const Case cases[] = {
      {nullptr, Survival, {SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield}},
      {"2,11,3", Sudden, {SpellId::Repulse, SpellId::Meteor, SpellId::Blink}},
      {"2,11,3", Survival, {SpellId::Repulse, SpellId::OrvelleShield, SpellId::Blink}},
      {"junk", Sudden, {SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield}},
  };
  for (const Case& c : cases) {
    engine::Prefs fresh;
    if (c.stored) {
      fresh.SetString(Key, c.stored);
      // Saving first clears the dirty flag, so a dirty flag after Read could only come from Read
      // itself.
      ASSERT_TRUE(fresh.Save());
    }
    EXPECT_EQ(LoadoutPreference::Read(fresh, suddenMeteor, c.mode), c.expected) << (c.stored ? c.stored : "(none)");
    // A key that was missing must still be missing, which shows that the default loadout is
    // returned but not stored.
    EXPECT_EQ(fresh.HasKey(Key), c.stored != nullptr);
    EXPECT_EQ(fresh.GetString(Key), c.stored ? c.stored : "");
    EXPECT_FALSE(fresh.Dirty());
  }
}

TEST_F(LoadoutPreferenceFixture, SaveFlushesToTheFileAtOnce) {
  // The process id keeps parallel runs apart. The folder is removed and not created again, so Save
  // also has to make it.
  const auto dir = std::filesystem::temp_directory_path() / ("orvelle-loadout-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const std::string file = (dir / "prefs.json").string();
  {
    engine::Prefs onDisk(file);
    ASSERT_TRUE(LoadoutPreference::Save(onDisk, PlayerLoadout(SpellId::Repulse, SpellId::Blink, SpellId::GravityWell)));
    // Checked while the object is still alive, so the flush must come from Save and not from the
    // destructor.
    EXPECT_FALSE(onDisk.Dirty());
  }
  // A second object has to read the text from the file, as it shares no memory with the first.
  EXPECT_EQ(engine::Prefs(file).GetString(Key), "2,3,7");
  std::filesystem::remove_all(dir);
}

TEST_F(LoadoutPreferenceFixture, ConnectionPayloadRepairsForSurvivalWithoutTouchingTheStoredChoice) {
  std::vector<SpellCatalogEntry> entries = catalog.Entries();
  for (auto& entry : entries) {
    if (entry.id == SpellId::Meteor) entry.modes = SpellModes::Sudden;
  }
  const SpellCatalog suddenMeteor(entries);
  prefs.SetString(Key, "11,3,99");
  ASSERT_TRUE(prefs.Save());

  // Meteor is not allowed in Survival and 99 is unknown, so only the 3 in the middle stays. The
  // gaps take 2 and 4, giving 2, 3, 4.
  EXPECT_EQ(LoadoutPreference::ConnectionPayload(prefs, &suddenMeteor), (Bytes{2, 3, 4}));
  // The player's stored Sudden choice survives joining a game.
  EXPECT_EQ(prefs.GetString(Key), "11,3,99");
  EXPECT_FALSE(prefs.Dirty());
  // Without a catalog nothing can be checked, so the payload is empty, and the receiving side
  // answers an empty payload with the default loadout.
  EXPECT_TRUE(LoadoutPreference::ConnectionPayload(prefs, nullptr).empty());
}

// Unlike the stored text, a received payload is not repaired. One wrong byte, a repeated spell,
// the primary's id or a length other than three discards all of it, so {7, 7, 9} gives the default
// and not a loadout starting with 7.
TEST_F(LoadoutPreferenceFixture, ValidateConnectionFallsBackToTheDefaultLoadout) {
  const PlayerLoadout fallback(SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield);
  struct Case {
    Bytes payload;
    PlayerLoadout expected;
  };
  const Case cases[] = {
      {{7, 8, 9}, {SpellId::GravityWell, SpellId::RicochetOrb, SpellId::RiftSwap}},
      {{}, fallback},
      {{7, 8, 9, 10}, fallback},  // valid first three bytes, wrong length
      {{7, 8}, fallback},
      {{7, 7, 9}, fallback},
      {{1, 8, 9}, fallback},
      {{200, 8, 9}, fallback},
      {{0, 8, 9}, fallback},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadoutPreference::ValidateConnection(c.payload, catalog, Survival), c.expected) << c.payload.size();
  }
}

TEST(LoadoutPreferenceWorldTests, UsesTheCurrentWorldsPreferencesAndCatalog) {
  engine::World world(engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false});
  // The calls below without a preferences argument look up the current world, which this scope
  // sets.
  engine::World::Scope scope(world);
  const auto catalog = SpellCatalog::Load();
  ASSERT_TRUE(catalog);
  world.GetPrefs().SetString(Key, "11,10,9");
  EXPECT_EQ(LoadoutPreference::ConnectionPayload(), (Bytes{11, 10, 9}));
  EXPECT_EQ(LoadoutPreference::Load(*catalog, Sudden),
            PlayerLoadout(SpellId::Meteor, SpellId::Splitter, SpellId::RiftSwap));
  LoadoutPreference::Save(PlayerLoadout(SpellId::Blink, SpellId::Repulse, SpellId::TimeRewind));
  EXPECT_EQ(world.GetPrefs().GetString(Key), "3,2,6");
}

TEST(LoadoutSelectionRulesTests, AcceptsOnlyAnOwnersValidRequestWhileWaiting) {
  const SpellCatalog catalog = spelltest::FullCatalog();
  const Ids valid{SpellId::Meteor, SpellId::Blink, SpellId::Repulse};
  struct Case {
    const SpellCatalog* catalog;
    RoundState phase;
    bool locked;
    bool owns;
    Ids requested;
    bool accepted;
  };
  // The first row meets every condition and each later row breaks exactly one of them, so a wrong
  // result points to the check that failed.
  const Case cases[] = {
      {&catalog, RoundState::Waiting, false, true, valid, true},
      {&catalog, RoundState::Playing, false, true, valid, false},
      {&catalog, RoundState::UpgradeSelection, false, true, valid, false},
      {&catalog, RoundState::Waiting, true, true, valid, false},
      {&catalog, RoundState::Waiting, false, false, valid, false},
      {nullptr, RoundState::Waiting, false, true, valid, false},
      {&catalog, RoundState::Waiting, false, true, {SpellId::Meteor, SpellId::Meteor, SpellId::Repulse}, false},
  };
  for (const Case& c : cases) {
    PlayerLoadout accepted(SpellId::Blink, SpellId::Blink, SpellId::Blink);
    EXPECT_EQ(LoadoutSelectionRules::TryAccept(c.catalog, Survival, c.phase, c.locked, c.owns, c.requested, accepted),
              c.accepted);
    // A refusal resets the output to an empty loadout, where TryFromBytes leaves it alone. The
    // three Blinks set beforehand make that reset visible.
    EXPECT_EQ(accepted,
              c.accepted ? PlayerLoadout(SpellId::Meteor, SpellId::Blink, SpellId::Repulse) : PlayerLoadout());
  }
}

}  // namespace
