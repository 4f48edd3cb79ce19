/*
 * Checks how TryBuildThreeChoices turns a pool of upgrades and a player's loadout into three
 * offered upgrades. The scripted tests feed it known draws and compare the offer with the expected
 * ids, so they also pin the order of the draws: the start slot, one pick per slot with candidates,
 * a fill draw when slots run short, then two shuffle draws. Other tests cover pools with too few
 * usable upgrades and missing inputs, and the last one repeats the build with the engine's random
 * source. The fixture gives each test a fresh world, loadout and empty offer.
 */
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "SpellTestSupport.h"
#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/UpgradeOfferGenerator.h"

namespace {

using namespace game;
using Type = SpellUpgradeType;
using Upgrade = UpgradeOfferGenerator::Upgrade;
using Pool = std::vector<Upgrade>;

// Answers draws from a script and records what was asked.
struct ScriptedRandom {
  // Handed out front first and not clamped, so a script can hold values outside the range asked
  // for. Once they run out, a draw returns its lower bound.
  std::deque<int> answers;
  std::vector<std::pair<int, int>> asked;
  UpgradeOfferGenerator::RandomRange Range() {
    // The lambda keeps a pointer to this object, so the object must outlive the returned range and
    // must not move. The tests read the upper bound as exclusive: {0, 4} covers the four slots 0
    // to 3.
    return [this](int min, int max) {
      asked.emplace_back(min, max);
      if (answers.empty()) return min;
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    };
  }
};

struct UpgradeOfferFixture : ::testing::Test {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  SpellCatalog catalog = spelltest::FullCatalog();
  // Members are initialised in declaration order, so world has to stay above this reference, which
  // points at a component in that world's scene.
  SpellLoadout& loadout = world.GetScene().CreateEntity("Participant").Add<SpellLoadout>();
  std::array<Upgrade, 3> offer{};
  ScriptedRandom random;

  void SetUp() override {
    // Fire Orb is not named here, yet the tests expect it in slot 0; Repulse, Blink and Meteor
    // take slots 1 to 3.
    loadout.ApplyReplicatedChoices(PlayerLoadout(SpellId::Repulse, SpellId::Blink, SpellId::Meteor), catalog);
  }
  std::vector<std::string> OfferIds() const {
    std::vector<std::string> ids;
    // An empty entry becomes "(null)", so a cleared offer can be compared like any other instead
    // of being dereferenced.
    for (const auto& upgrade : offer) ids.push_back(upgrade ? upgrade->UpgradeId() : "(null)");
    return ids;
  }
};

TEST_F(UpgradeOfferFixture, OneChoicePerSlotFromARandomStartThenShuffled) {
  const Pool pool{spelltest::Upgrade("orb.a", SpellId::FireOrb, Type::Impact),
                  spelltest::Upgrade("orb.b", SpellId::FireOrb, Type::ProjectileSpeed),
                  spelltest::Upgrade("repulse.a", SpellId::Repulse, Type::Radius),
                  spelltest::Upgrade("blink.a", SpellId::Blink, Type::BlinkDistance),
                  spelltest::Upgrade("meteor.a", SpellId::Meteor, Type::Radius),
                  spelltest::Upgrade("meteor.b", SpellId::Meteor, Type::CastRange)};
  // start slot 2; blink.a; meteor.b; orb.a; then the shuffle swaps 2<->0 and leaves 1.
  random.answers = {2, 0, 1, 0, 0, 1};
  // The slots are walked 2, 3, then round to 0, which gives blink.a, meteor.b, orb.a before the
  // shuffle. Slot 1 is never reached because three picks are already made.
  ASSERT_TRUE(UpgradeOfferGenerator::TryBuildThreeChoices(pool, &loadout, offer, random.Range()));
  EXPECT_EQ(OfferIds(), (std::vector<std::string>{"orb.a", "meteor.b", "blink.a"}));
  // In order: the start over four slots, Blink's single candidate, Meteor's two, Fire Orb's two,
  // then the shuffle's draws for index 2 (three choices) and index 1 (two choices). A slot with
  // one candidate still costs a draw, so skipping it would shift every later answer.
  EXPECT_EQ(random.asked, (std::vector<std::pair<int, int>>{{0, 4}, {0, 1}, {0, 2}, {0, 2}, {0, 3}, {0, 2}}));
}

TEST_F(UpgradeOfferFixture, FillsFromAnySlotWhenFewerThanThreeSlotsHaveCandidates) {
  const Pool pool{spelltest::Upgrade("repulse.a", SpellId::Repulse, Type::Radius),
                  spelltest::Upgrade("repulse.b", SpellId::Repulse, Type::Impact),
                  spelltest::Upgrade("blink.a", SpellId::Blink, Type::BlinkDistance),
                  spelltest::Upgrade("blink.b", SpellId::Blink, Type::CooldownReductionPercent)};
  // start 0: slot 1 -> repulse.b, slot 2 -> blink.a; fill scans from index 1 past both to blink.b.
  random.answers = {0, 1, 0, 1, 2, 1};
  // Slots 0 and 3 have no candidates and use up no draw. The last two answers, 2 and 1, swap each
  // entry with itself, so the offer keeps the order in which it was picked.
  ASSERT_TRUE(UpgradeOfferGenerator::TryBuildThreeChoices(pool, &loadout, offer, random.Range()));
  EXPECT_EQ(OfferIds(), (std::vector<std::string>{"repulse.b", "blink.a", "blink.b"}));
  // One start, two slot picks, one fill and two shuffle draws.
  EXPECT_EQ(random.asked.size(), 6u);
  EXPECT_EQ(random.asked[3], (std::pair<int, int>{0, 4}));  // the fill draws over all candidates
}

TEST_F(UpgradeOfferFixture, AnswersOutsideTheRangeAreForcedIntoIt) {
  const Pool pool{spelltest::Upgrade("orb.a", SpellId::FireOrb, Type::Impact),
                  spelltest::Upgrade("repulse.a", SpellId::Repulse, Type::Radius),
                  spelltest::Upgrade("blink.a", SpellId::Blink, Type::BlinkDistance),
                  spelltest::Upgrade("meteor.a", SpellId::Meteor, Type::Radius)};
  random.answers = {99, -7, 1000, 5, -1, 42};
  // Every slot here has one candidate, so -7, 1000 and 5 all become index 0. In the shuffle -1
  // becomes 0 and 42 becomes 1, the highest index left at that step.
  ASSERT_TRUE(UpgradeOfferGenerator::TryBuildThreeChoices(pool, &loadout, offer, random.Range()));
  // start clamps to 3: meteor, orb, repulse; shuffle: swap(2,0), swap(1,1).
  EXPECT_EQ(OfferIds(), (std::vector<std::string>{"repulse.a", "orb.a", "meteor.a"}));
}

TEST_F(UpgradeOfferFixture, FewerThanThreeUsableUpgradesFailsWithAClearedOffer) {
  const auto reflection = spelltest::Upgrade("shield.reflect", SpellId::OrvelleShield, Type::PerfectReflection);
  const Pool pool{spelltest::Upgrade("orb.a", SpellId::FireOrb, Type::Impact),
                  spelltest::Upgrade("orb.a", SpellId::FireOrb, Type::ProjectileSpeed),  // same id
                  spelltest::Upgrade("  ", SpellId::Repulse, Type::Radius),              // blank id
                  spelltest::Upgrade("", SpellId::Repulse, Type::Radius),
                  spelltest::Upgrade("splitter.a", SpellId::Splitter, Type::ShardCount),  // not in the loadout
                  spelltest::SlotUpgrade("slot7", 7, Type::CooldownReductionPercent),
                  nullptr,
                  spelltest::Upgrade("meteor.a", SpellId::Meteor, Type::Radius)};
  // Filled beforehand so that the nulls expected below prove the call cleared the offer, not that
  // it was empty from the start.
  offer = {reflection, reflection, reflection};
  // Only two distinct usable ids remain, orb.a and meteor.a, one short of an offer.
  EXPECT_FALSE(UpgradeOfferGenerator::TryBuildThreeChoices(pool, &loadout, offer, random.Range()));
  EXPECT_EQ(OfferIds(), (std::vector<std::string>{"(null)", "(null)", "(null)"}));
  // The shortage is found before the first draw, so a failed build does not advance the random
  // source.
  EXPECT_TRUE(random.asked.empty());
}

TEST_F(UpgradeOfferFixture, CandidatesMustStillApplyToTheirSlot) {
  // Asserted because with the loadout from SetUp neither Shield nor Splitter would be carried, and
  // the build below would fail for a different reason.
  ASSERT_TRUE(loadout.TryAssign(PlayerLoadout(SpellId::OrvelleShield, SpellId::Splitter, SpellId::Blink), &catalog,
                                GameMode::OrvelleSurvival));
  const auto reflection = spelltest::Upgrade("shield.reflect", SpellId::OrvelleShield, Type::PerfectReflection);
  const auto shard = spelltest::Upgrade("splitter.shard", SpellId::Splitter, Type::ShardCount, 2.0f);
  ASSERT_TRUE(loadout.ApplyAuthorizedUpgrade(*reflection));
  ASSERT_TRUE(loadout.ApplyAuthorizedUpgrade(*shard));  // 5 + 2 = 7 shards
  const Pool pool{reflection, shard, spelltest::Upgrade("blink.a", SpellId::Blink, Type::BlinkDistance),
                  spelltest::Upgrade("orb.a", SpellId::FireOrb, Type::Impact)};
  // All four ids are distinct and belong to carried spells, so the pool would be enough if nothing
  // had been applied. Perfect reflection is already held and 7 shards leave no room for 2 more,
  // which leaves blink.a and orb.a.
  EXPECT_FALSE(UpgradeOfferGenerator::TryBuildThreeChoices(pool, &loadout, offer, random.Range()));
}

TEST_F(UpgradeOfferFixture, MissingInputsRefuseAndLeaveTheDestinationAlone) {
  const Pool pool{spelltest::Upgrade("orb.a", SpellId::FireOrb, Type::Impact),
                  spelltest::Upgrade("repulse.a", SpellId::Repulse, Type::Radius),
                  spelltest::Upgrade("blink.a", SpellId::Blink, Type::BlinkDistance)};
  // A real upgrade rather than null, so that an untouched destination can be told from a cleared
  // one.
  const auto marker = pool[0];
  std::array<Upgrade, 2> tooSmall{marker, marker};
  // Refused inputs differ from a pool that is too small: here the destination keeps its contents,
  // there it is cleared.
  EXPECT_FALSE(UpgradeOfferGenerator::TryBuildThreeChoices(pool, &loadout, tooSmall, random.Range()));
  EXPECT_EQ(tooSmall[0], marker);
  offer = {marker, marker, marker};
  EXPECT_FALSE(UpgradeOfferGenerator::TryBuildThreeChoices(pool, nullptr, offer, random.Range()));
  EXPECT_FALSE(UpgradeOfferGenerator::TryBuildThreeChoices(pool, &loadout, offer, nullptr));
  EXPECT_EQ(offer[2], marker);

  // A larger destination is cleared beyond the three choices.
  std::array<Upgrade, 5> large{marker, marker, marker, marker, marker};
  // No answers are scripted, so each draw returns its minimum; three slots with one candidate each
  // are just enough.
  ASSERT_TRUE(UpgradeOfferGenerator::TryBuildThreeChoices(pool, &loadout, large, random.Range()));
  EXPECT_EQ(large[3], nullptr);
  EXPECT_EQ(large[4], nullptr);
}

TEST_F(UpgradeOfferFixture, EngineRandomAlwaysGivesThreeDistinctChoicesFromDistinctSlots) {
  const Pool pool{spelltest::Upgrade("orb.a", SpellId::FireOrb, Type::Impact),
                  spelltest::Upgrade("orb.b", SpellId::FireOrb, Type::ProjectileSpeed),
                  spelltest::Upgrade("repulse.a", SpellId::Repulse, Type::Radius),
                  spelltest::Upgrade("blink.a", SpellId::Blink, Type::BlinkDistance),
                  spelltest::Upgrade("meteor.a", SpellId::Meteor, Type::Radius),
                  spelltest::SlotUpgrade("slot3.quick", 3, Type::CooldownReductionPercent)};
  // A fixed seed makes all 300 rounds repeatable.
  engine::Random source(11);
  std::set<std::string> seen;
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(
        UpgradeOfferGenerator::TryBuildThreeChoices(pool, &loadout, offer, UpgradeOfferGenerator::FromEngine(source)));
    std::set<std::string> ids;
    std::set<int> slots;
    for (const auto& upgrade : offer) {
      ids.insert(upgrade->UpgradeId());
      // The slot is resolved through the loadout because slot3.quick names a slot, not a spell; it
      // shares slot 3 with meteor.a, so the two must never appear together.
      slots.insert(loadout.ResolveUpgradeSlot(*upgrade));
      seen.insert(upgrade->UpgradeId());
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(slots.size(), 3u);
  }
  // Over all rounds each of the six upgrades has to turn up at least once, so none is shut out by
  // the slot walk.
  EXPECT_EQ(seen.size(), pool.size());
}

}  // namespace
