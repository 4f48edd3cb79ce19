// orvelle-sim's balance option and summary: random seat loadouts always validate and cover the
// book, the summary counts wins per seat and per carried spell, and the flag is parsed strictly.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "RunSummary.h"
#include "SeatLoadouts.h"
#include "SimOptions.h"
#include "engine/core/Random.h"
#include "tests/spells/SpellTestSupport.h"

namespace {

using namespace game;

// Draws 400 loadouts per mode from a fixed seed and collects the spells seen in each of slots 1 to
// 3. Validation takes only the secondaries.
TEST(SeatLoadouts, EveryDrawValidatesAndEverySpellReachesEveryPosition) {
  const SpellCatalog catalog = spelltest::FullCatalog();
  engine::Random random(7);
  for (GameMode mode : {GameMode::OrvelleSurvival, GameMode::SuddenSkorrun}) {
    std::map<int, std::set<SpellId>> seen;
    for (int i = 0; i < 400; ++i) {
      const PlayerLoadout drawn = orvellesim::DrawLoadout(catalog, mode, random);
      PlayerLoadout validated;
      ASSERT_TRUE(catalog.TryValidate(drawn.CopySecondaries(), mode, validated)) << drawn.ToString();
      for (int slot = 1; slot <= 3; ++slot) seen[slot].insert(drawn.At(slot));
    }
    // Ten different ids must appear in every slot, so a draw that favoured some position for a
    // spell to the point of excluding it elsewhere would fail here.
    for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(seen[slot].size(), 10u) << slot;
  }
}

TEST(SeatLoadouts, DrawsOnlyWhatTheModeOffersAndLeavesTheRestNone) {
  std::vector<SpellCatalogEntry> entries = spelltest::FullCatalog().Entries();
  for (auto& entry : entries) {
    if (entry.id != SpellId::FireOrb && entry.id != SpellId::Blink && entry.id != SpellId::Meteor) {
      // Takes every other spell out of Sudden Skorrun. Fire Orb stays available but is not
      // expected among the secondaries, so just two spells are left for three slots.
      entry.modes = SpellModes::Survival;
    }
  }
  const SpellCatalog catalog(entries);
  engine::Random random(3);
  for (int i = 0; i < 50; ++i) {
    const PlayerLoadout drawn = orvellesim::DrawLoadout(catalog, GameMode::SuddenSkorrun, random);
    // A set, because the order of the two is random; drawing the same spell twice would shrink it
    // to one entry and fail the comparison.
    const std::set<SpellId> ids{drawn.At(1), drawn.At(2)};
    EXPECT_EQ(ids, (std::set<SpellId>{SpellId::Blink, SpellId::Meteor}));
    EXPECT_EQ(drawn.At(3), SpellId::None);
    PlayerLoadout validated;
    EXPECT_TRUE(catalog.TryValidate(drawn.CopySecondaries(), GameMode::SuddenSkorrun, validated));
  }
}

TEST(RunSummary, CountsSeatWinsAndTheWinRateOfEveryCarriedSpell) {
  orvellesim::MatchReport first;
  first.finished = true;
  first.matchWinner = "Bot 1";
  first.loadouts = {{"Bot 1", {"Meteor", "Blink", "None"}}, {"Bot 2", {"Meteor", "Splitter", "Repulse"}}};
  first.casts = {{"FireOrb", 10}, {"Meteor", 2}};
  // Copies the loadouts as well, so both matches have the same seats and differ in winner and
  // casts.
  orvellesim::MatchReport second = first;
  second.matchWinner = "Bot 2";
  second.casts = {{"FireOrb", 5}};
  // Keeps the first match's loadouts and casts, which lets the checks below show which totals
  // leave an unfinished match out.
  orvellesim::MatchReport unfinished = first;
  unfinished.finished = false;
  unfinished.matchWinner.clear();

  const nlohmann::json summary = orvellesim::Summarize({first, second, unfinished})["summary"];
  EXPECT_EQ(summary["matches"], 3);
  EXPECT_EQ(summary["finished"], 2);
  EXPECT_EQ(summary["seats"]["Bot 1"]["wins"], 1);
  EXPECT_DOUBLE_EQ(summary["seats"]["Bot 2"]["winRate"].get<double>(), 0.5);
  struct Case {
    const char* spell;
    int carried;
    int wins;
  };
  // Two finished matches with two seats make 4 carriers. Fire Orb reaches 4 although no loadout
  // lists it, Meteor is on both seats, and Blink and Splitter are on one seat each, so 2. Counting
  // the unfinished match would raise Meteor to 6.
  for (const Case& c : {Case{"FireOrb", 4, 2}, Case{"Meteor", 4, 2}, Case{"Blink", 2, 1}, Case{"Splitter", 2, 1}}) {
    SCOPED_TRACE(c.spell);
    EXPECT_EQ(summary["spells"][c.spell]["carried"], c.carried);
    EXPECT_EQ(summary["spells"][c.spell]["wins"], c.wins);
    EXPECT_DOUBLE_EQ(summary["spells"][c.spell]["winRate"].get<double>(), static_cast<double>(c.wins) / c.carried);
  }
  // The empty third slot of Bot 1 is not a spell and gets no entry.
  EXPECT_FALSE(summary["spells"].contains("None"));
  // Casts add up over every match, finished or not.
  EXPECT_EQ(summary["casts"]["FireOrb"], 25);
  // Meteor is 2 from the first match and 2 from the unfinished one; Fire Orb above is 10 + 5 + 10.
  EXPECT_EQ(summary["casts"]["Meteor"], 4);
}

TEST(SimOptions, LoadoutsAreDefaultOrRandom) {
  struct Case {
    std::vector<std::string> arguments;
    bool ok;
    orvellesim::SeatLoadouts loadouts;
  };
  // A repeated flag takes its last value, the value is case-sensitive, and a flag without a value
  // is an error. In the failing rows the loadouts column is not compared.
  const Case cases[] = {
      {{}, true, orvellesim::SeatLoadouts::Default},
      {{"--loadouts", "random"}, true, orvellesim::SeatLoadouts::Random},
      {{"--loadouts", "random", "--loadouts", "default"}, true, orvellesim::SeatLoadouts::Default},
      {{"--loadouts", "Random"}, false, orvellesim::SeatLoadouts::Default},
      {{"--loadouts"}, false, orvellesim::SeatLoadouts::Default},
  };
  for (const Case& c : cases) {
    // Fresh for every row, so a value parsed in one case cannot carry over into the next.
    orvellesim::SimOptions options;
    std::string error;
    EXPECT_EQ(orvellesim::ParseSimOptions(c.arguments, options, error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(options.loadouts, c.loadouts);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
