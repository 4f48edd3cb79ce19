// The bot's pure rules: steering, secondary-cast conditions and the upgrade pick.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/gameplay/bots/BotCastRules.h"
#include "game/gameplay/bots/BotSteering.h"
#include "game/gameplay/bots/BotUpgradeSelector.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"

namespace game {
namespace {

using engine::Vec2;
using engine::Vec3;

// Compares each axis on its own, so a failure names the component that is off. The default
// tolerance allows expected values rounded to three decimals, such as 0.447.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// ---- Walking direction ----------------------------------------------------------------------

struct WalkCase {
  float distance;
  Vec3 expected;
};

// Below 3 the bot flees, and from 3 it mixes fleeing with half as much circling: away (0, 0, -1)
// plus 0.5 of (1, 0, 0) has length 1.118, which normalises to (0.447, 0, -0.894). The rows at
// exactly 3 and 8 fix which side each boundary belongs to.
TEST(BotSteering, WalkingDirectionFollowsTheDistanceBands) {
  const Vec3 t(0.0f, 0.0f, 1.0f);  // target straight ahead along +z
  const Vec3 c = BotSteering::CirclingVector(t, 1.0f);
  ExpectNear(c, Vec3(1.0f, 0.0f, 0.0f));
  const WalkCase cases[] = {
      {2.0f, {0.0f, 0.0f, -1.0f}},       // too close: straight away
      {4.0f, {0.447f, 0.0f, -0.894f}},   // backs away while circling
      {6.5f, {1.0f, 0.0f, 0.0f}},        // in the band: circles at right angles
      {9.0f, {0.0f, 0.0f, 1.0f}},        // far: straight at it
      {3.0f, {0.447f, 0.0f, -0.894f}},   // exactly "too close" already circles
      {8.0f, {1.0f, 0.0f, 0.0f}},        // the band's outer edge still circles
  };
  for (const auto& wc : cases) {
    SCOPED_TRACE(wc.distance);
    ExpectNear(BotSteering::WalkingDirection(wc.distance, t, c, {}), wc.expected);
  }
}

// The circling vector is the target direction turned a quarter about the up axis, (x, z) becoming
// (z, -x), and multiplied by the strafe sign.
TEST(BotSteering, CirclingFlipsWithTheStrafeDirection) {
  ExpectNear(BotSteering::CirclingVector({1.0f, 0.0f, 0.0f}, 1.0f), {0.0f, 0.0f, -1.0f});
  ExpectNear(BotSteering::CirclingVector({1.0f, 0.0f, 0.0f}, -1.0f), {0.0f, 0.0f, 1.0f});
}

// ---- Edge push --------------------------------------------------------------------------------

struct EdgeCase {
  const char* name;
  Vec3 position;
  // Half the side of the safe square, measured from its centre along x and z.
  float extent;
  // Width of the band inside the edge over which the push grows from nothing to full strength.
  float danger;
  Vec3 expected;
};

// Each axis is treated alone, with full strength 3. With extent 9 and danger 1.5 the band starts
// at 7.5, so x = 8.5 is 1 into it and gives 1 / 1.5 * 3 = 2 toward the centre. Past the edge the
// ratio is held at 1, so x = 12 gives 3 and not 9. A corner gets both pushes, so their sum can be
// longer than 3.
TEST(BotSteering, EdgePushInsideTheDangerBand) {
  const EdgeCase cases[] = {
      {"centre", {0.0f, 1.0f, 0.0f}, 9.0f, 1.5f, {0.0f, 0.0f, 0.0f}},
      {"inside the inner square", {7.4f, 1.0f, -7.4f}, 9.0f, 1.5f, {0.0f, 0.0f, 0.0f}},
      {"x = 8.5", {8.5f, 1.0f, 0.0f}, 9.0f, 1.5f, {-2.0f, 0.0f, 0.0f}},
      {"x = -8.5", {-8.5f, 1.0f, 0.0f}, 9.0f, 1.5f, {2.0f, 0.0f, 0.0f}},
      {"corner", {8.5f, 1.0f, -8.5f}, 9.0f, 1.5f, {-2.0f, 0.0f, 2.0f}},
      {"beyond the edge is capped", {12.0f, 1.0f, 0.0f}, 9.0f, 1.5f, {-3.0f, 0.0f, 0.0f}},
      {"no band, no push", {8.9f, 1.0f, 0.0f}, 9.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
      {"band wider than the square", {1.0f, 1.0f, 0.0f}, 1.0f, 1.5f, {-3.0f, 0.0f, 0.0f}},
  };
  for (const auto& ec : cases) {
    SCOPED_TRACE(ec.name);
    ExpectNear(BotSteering::EdgePush(ec.position, Vec3(0.0f), ec.extent, ec.danger, 3.0f), ec.expected);
  }
}

// 10.5 lies 8.5 from the centre's x of 2, which gives the same push of 2 as in the table; z equals
// the centre's and adds nothing.
TEST(BotSteering, EdgePushIsMeasuredFromTheConfiguredCentre) {
  ExpectNear(BotSteering::EdgePush({10.5f, 1.0f, 2.0f}, {2.0f, 0.0f, 2.0f}, 9.0f, 1.5f, 3.0f), {-2.0f, 0.0f, 0.0f});
}

// A safe square shrunk to nothing must still push the bot home, not switch the push off.
TEST(BotSteering, EdgePushOfAnEmptySafeSquarePushesTowardTheCentre) {
  // With no safe square left, even an offset of 0.5 gets the full 3 on its axis. A negative extent
  // acts like zero, and the exact centre gives no push because there is no direction home.
  ExpectNear(BotSteering::EdgePush({3.0f, 1.0f, -0.5f}, Vec3(0.0f), 0.0f, 1.5f, 3.0f), {-3.0f, 0.0f, 3.0f});
  ExpectNear(BotSteering::EdgePush({3.0f, 1.0f, 0.0f}, Vec3(0.0f), -1.0f, 1.5f, 3.0f), {-3.0f, 0.0f, 0.0f});
  ExpectNear(BotSteering::EdgePush({0.0f, 1.0f, 0.0f}, Vec3(0.0f), 0.0f, 1.5f, 3.0f), {0.0f, 0.0f, 0.0f});
}

struct ExtentCase {
  const char* name;
  // -1 means that no region is warned. Above 0 the inner extent counts; at 0 there is nothing
  // further in, so the current square does.
  int warningRegion;
  float innerExtent;
  float safeExtent;
  float expected;
};

// One unit of margin comes off the chosen square: 12 - 1 = 11 when calm, 9 - 1 = 8 when region 3
// is warned. Squares smaller than the margin, such as 0.5, give 0 instead of a negative extent,
// and EdgePush still pushes home from an extent of 0.
TEST(BotSteering, CollapsingSafeExtentNeverGoesNegative) {
  const ExtentCase cases[] = {
      {"calm, phase 0", -1, 0.0f, 12.0f, 11.0f},
      {"outer region warned: keep inside the next one", 3, 9.0f, 12.0f, 8.0f},
      {"region 1 warned", 1, 4.0f, 6.0f, 3.0f},
      {"last region warned: the current square", 0, 0.0f, 4.0f, 3.0f},
      {"tiny inner region", 1, 0.5f, 3.0f, 0.0f},
      {"tiny current square", -1, 0.0f, 0.6f, 0.0f},
  };
  for (const auto& xc : cases) {
    SCOPED_TRACE(xc.name);
    EXPECT_FLOAT_EQ(BotSteering::CollapsingSafeExtent(xc.warningRegion, xc.innerExtent, xc.safeExtent), xc.expected);
  }
}

// ---- Pillar push ------------------------------------------------------------------------------

TEST(BotSteering, PillarPushWeighsNearPillarsOnly) {
  // A pillar adds 2 * weight * (away + circling), where the weight depends on its distance in the
  // x/z plane. The circling part leads the bot around a pillar instead of straight back from it.
  const Vec3 bot(0.0f, 1.0f, 0.0f);
  const Vec3 c(0.0f, 0.0f, 1.0f);
  // Two pillars one unit away (on either side along x): each full weight, away + circling.
  const std::vector<Vec2> two{{1.0f, 0.0f}, {-1.0f, 0.0f}};
  // The two away parts cancel and the circling parts add up to (0, 0, 4), so a bot midway between
  // two pillars still gets a way out.
  ExpectNear(BotSteering::PillarPush(bot, two, c), 2.0f * (Vec3(-1, 0, 0) + c) + 2.0f * (Vec3(1, 0, 0) + c));
  // 2.4 or more away: nothing.
  const std::vector<Vec2> far{{2.4f, 0.0f}, {0.0f, 3.0f}};
  // 2.4 is the first distance without any push, so a pillar fades out with no jump there.
  ExpectNear(BotSteering::PillarPush(bot, far, c), Vec3(0.0f));
  // 1.8 away: half weight.
  const std::vector<Vec2> half{{1.8f, 0.0f}};
  ExpectNear(BotSteering::PillarPush(bot, half, c), 2.0f * 0.5f * (Vec3(-1, 0, 0) + c));
}

// The parts are summed before the length is limited. The second sum is 0.5 long and stays so: weak
// steering is not stretched to full speed.
TEST(BotSteering, CombinedSteeringIsCutToUnitLength) {
  ExpectNear(BotSteering::Combine({1, 0, 0}, {-2, 0, 0}, {0, 0, 0}), {-1, 0, 0});
  ExpectNear(BotSteering::Combine({0.3f, 0, 0}, {0, 0, 0.4f}, {0, 0, 0}), {0.3f, 0, 0.4f});
}

// The angle is in degrees, and +z turned by it becomes (sin, 0, cos); for -5 degrees that is
// (-0.0872, 0, 0.9962).
TEST(BotSteering, TurnAboutUpKeepsLengthAndTurnsTowardPlusX) {
  ExpectNear(BotSteering::TurnAboutUp({0, 0, 1}, 90.0f), {1, 0, 0});
  ExpectNear(BotSteering::TurnAboutUp({0, 0, 1}, -5.0f), {-0.0872f, 0, 0.9962f});
}

// ---- Secondary casts ----------------------------------------------------------------------------

struct CastCase {
  const char* name;
  SpellId spell;
  BotCastRules::Situation situation;
  bool expected;
};

// The baseline is a healthy bot on safe ground with no valid rewind, so a case has to set only
// what its rule depends on.
BotCastRules::Situation At(float distance) {
  BotCastRules::Situation s;
  s.distance = distance;
  s.shockRange = 3.5f;
  s.castRange = 7.0f;
  // The expected results fit a gravity well ring that starts at castRange - radius: 7 - 3.25 =
  // 3.75, so 3.7 is too near and 5 is inside. Range 2 with radius 3 would give -1, so the floor of
  // 0.75 takes over and 0.8 still casts.
  s.radius = 3.25f;
  s.selfHasHealth = true;
  s.targetHasHealth = true;
  return s;
}

template <class F>
BotCastRules::Situation With(float distance, F change) {
  BotCastRules::Situation s = At(distance);
  change(s);
  return s;
}

TEST(BotCastRules, EachSpellHasItsMoment) {
  // The rows come in pairs around a limit or with one condition missing. Ranges include their end,
  // so a shock at exactly 3.5 is cast. Rewind needs known health, the authority's consent and
  // either low health or exposure; swap needs the bot exposed and the target not.
  const CastCase cases[] = {
      {"shield close and lucky", SpellId::OrvelleShield, With(5.0f, [](auto& s) { s.chance = 0.1f; }), true},
      {"shield close, unlucky", SpellId::OrvelleShield, With(5.0f, [](auto& s) { s.chance = 0.2f; }), false},
      {"shield far", SpellId::OrvelleShield, With(6.0f, [](auto& s) { s.chance = 0.0f; }), false},
      {"shock in range", SpellId::ElectricShock, At(3.5f), true},
      {"shock out of range", SpellId::ElectricShock, At(3.6f), false},
      {"rewind when hurt and valid", SpellId::TimeRewind,
       With(9.0f, [](auto& s) { s.selfHealth = 30.0f; s.rewindValid = true; }), true},
      {"rewind in the Void and valid", SpellId::TimeRewind,
       With(9.0f, [](auto& s) { s.selfVoidExposed = true; s.rewindValid = true; }), true},
      {"rewind healthy on safe ground", SpellId::TimeRewind, With(9.0f, [](auto& s) { s.rewindValid = true; }), false},
      {"rewind the authority refuses", SpellId::TimeRewind, With(9.0f, [](auto& s) { s.selfHealth = 10.0f; }), false},
      {"rewind without health", SpellId::TimeRewind,
       With(9.0f, [](auto& s) { s.selfHasHealth = false; s.selfHealth = 10.0f; s.rewindValid = true; }), false},
      {"well inside its ring", SpellId::GravityWell, At(5.0f), true},
      {"well too near", SpellId::GravityWell, At(3.7f), false},
      {"well beyond range", SpellId::GravityWell, At(7.1f), false},
      {"well ring floor 0.75", SpellId::GravityWell, With(0.8f, [](auto& s) { s.castRange = 2.0f; s.radius = 3.0f; }), true},
      {"ricochet in range", SpellId::RicochetOrb, At(7.0f), true},
      {"splitter out of range", SpellId::Splitter, At(7.5f), false},
      {"swap from the Void to safe ground", SpellId::RiftSwap, With(6.0f, [](auto& s) { s.selfVoidExposed = true; }), true},
      {"swap onto a target in the Void", SpellId::RiftSwap,
       With(6.0f, [](auto& s) { s.selfVoidExposed = true; s.targetVoidExposed = true; }), false},
      {"swap on safe ground", SpellId::RiftSwap, At(6.0f), false},
      {"meteor in range", SpellId::Meteor, At(6.0f), true},
      {"meteor too near", SpellId::Meteor, At(2.0f), false},
      {"fire orb never from a secondary slot", SpellId::FireOrb, At(1.0f), false},
      {"repulse never", SpellId::Repulse, At(1.0f), false},
      {"blink never", SpellId::Blink, At(1.0f), false},
      {"none never", SpellId::None, At(1.0f), false},
  };
  for (const auto& cc : cases) {
    SCOPED_TRACE(cc.name);
    EXPECT_EQ(BotCastRules::ShouldCast(cc.spell, cc.situation), cc.expected);
  }
}

// The spells a bot casts from a secondary slot are those with a rule: in a situation where every
// rule holds, exactly they are cast.
TEST(BotCastRules, CastFromSecondarySlotMatchesTheRules) {
  // Radius 8 with range 10 puts the well's inner edge at 2, below the distance of 3; the baseline
  // radius of 3.25 would put it at 6.75 and break that rule. The target is left unexposed because
  // the swap needs that.
  const BotCastRules::Situation everyRuleHolds = With(3.0f, [](auto& s) {
    s.chance = 0.0f;
    s.shockRange = 10.0f;
    s.castRange = 10.0f;
    s.radius = 8.0f;
    s.selfVoidExposed = true;
    s.selfHealth = 10.0f;
    s.rewindValid = true;
  });
  // Runs over the ids by number, so a spell given a rule in one of the two functions but not in
  // the other fails here.
  for (int id = 0; id < SpellIdCount; ++id) {
    const auto spell = static_cast<SpellId>(id);
    SCOPED_TRACE(id);
    EXPECT_EQ(BotCastRules::CastsFromSecondarySlot(spell), BotCastRules::ShouldCast(spell, everyRuleHolds));
  }
}

// ---- Upgrade pick -------------------------------------------------------------------------------

class UpgradePick : public ::testing::Test {
 protected:
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  // Declared after the world because members are built in order and destroyed in reverse: the
  // scope must end while its world still exists.
  engine::World::Scope scope{world};
  SpellLoadout* loadout = nullptr;

  void SetUp() override {
    auto& go = world.GetScene().CreateEntity("Bot");
    loadout = &go.Add<SpellLoadout>();
    auto catalog = SpellCatalog::Load();
    ASSERT_TRUE(catalog);
    // The three choices fill slots 1 to 3, and slot 0 holds the primary, the fire orb. The slot
    // numbers used in the pools below rely on this.
    ASSERT_TRUE(loadout->TryAssign(PlayerLoadout(SpellId::Repulse, SpellId::Blink, SpellId::Meteor), catalog.get(),
                                   GameMode::OrvelleSurvival));
  }

  static BotUpgradeSelector::Upgrade For(SpellId spell, const std::string& id) {
    SpellUpgradeFields fields;
    fields.upgradeId = id;
    fields.targetSpellId = spell;
    fields.upgradeType = SpellUpgradeType::CooldownReductionPercent;
    fields.amount = 0.1f;
    return std::make_shared<SpellUpgradeDefinition>(fields);
  }
  static BotUpgradeSelector::Upgrade ForSlot(int slot, const std::string& id) {
    SpellUpgradeFields fields;
    fields.upgradeId = id;
    fields.targetSlotIndex = slot;
    fields.upgradeType = SpellUpgradeType::CooldownReductionPercent;
    fields.amount = 0.1f;
    return std::make_shared<SpellUpgradeDefinition>(fields);
  }
};

// Null entries, spells not held and slots that do not exist are dropped before the draw, so the
// random source sees only the number of real candidates. The draw is an index into what remains,
// in pool order.
TEST_F(UpgradePick, DrawsAmongUpgradesForHeldSpellsInPoolOrder) {
  const std::vector<BotUpgradeSelector::Upgrade> pool{
      For(SpellId::Splitter, "not held"), nullptr, For(SpellId::Meteor, "meteor"), ForSlot(7, "no such slot"),
      ForSlot(1, "slot one"), For(SpellId::FireOrb, "orb")};
  std::vector<std::string> picked;
  int asked = -1;
  for (int n = 0; n < 3; ++n) {
    auto upgrade = BotUpgradeSelector::PickUniform(pool, loadout, [&](int min, int max) {
      asked = max;
      return n;
    });
    ASSERT_TRUE(upgrade);
    picked.push_back(upgrade->UpgradeId());
  }
  EXPECT_EQ(asked, 3);  // meteor, slot one, orb
  EXPECT_EQ(picked, (std::vector<std::string>{"meteor", "slot one", "orb"}));
}

TEST_F(UpgradePick, NothingWhenNoUpgradeTargetsAHeldSpell) {
  const std::vector<BotUpgradeSelector::Upgrade> pool{For(SpellId::Splitter, "a"), For(SpellId::GravityWell, "b")};
  EXPECT_FALSE(BotUpgradeSelector::PickUniform(pool, loadout, [](int, int) { return 0; }));
  EXPECT_FALSE(BotUpgradeSelector::PickUniform({}, loadout, [](int, int) { return 0; }));
  EXPECT_FALSE(BotUpgradeSelector::PickUniform(pool, nullptr, [](int, int) { return 0; }));
}

// With two candidates, 9 ends on the last index and -4 on the first, so a faulty random source
// cannot read outside the list.
TEST_F(UpgradePick, ADrawOutOfRangeIsForcedIntoIt) {
  const std::vector<BotUpgradeSelector::Upgrade> pool{For(SpellId::Meteor, "a"), For(SpellId::Repulse, "b")};
  EXPECT_EQ(BotUpgradeSelector::PickUniform(pool, loadout, [](int, int) { return 9; })->UpgradeId(), "b");
  EXPECT_EQ(BotUpgradeSelector::PickUniform(pool, loadout, [](int, int) { return -4; })->UpgradeId(), "a");
}

// The loadout is Repulse, Blink and Meteor: the bot casts only the primary and the Meteor.
TEST_F(UpgradePick, ForCastSpellsPassesOverSpellsTheBotNeverCasts) {
  // Repulse and Blink are held but never cast, so their upgrades are dropped whether they name the
  // spell or its slot. The fire orb counts because the primary is cast too.
  const std::vector<BotUpgradeSelector::Upgrade> pool{
      For(SpellId::Repulse, "repulse"), ForSlot(2, "slot two"), For(SpellId::Meteor, "meteor"),
      For(SpellId::Blink, "blink"),     ForSlot(3, "slot three"), For(SpellId::FireOrb, "orb")};
  std::vector<std::string> picked;
  int asked = -1;
  for (int n = 0; n < 3; ++n) {
    auto upgrade = BotUpgradeSelector::PickForCastSpells(pool, loadout, [&](int, int max) {
      asked = max;
      return n;
    });
    ASSERT_TRUE(upgrade);
    picked.push_back(upgrade->UpgradeId());
  }
  EXPECT_EQ(asked, 3);  // meteor, slot three (the Meteor's slot), orb
  EXPECT_EQ(picked, (std::vector<std::string>{"meteor", "slot three", "orb"}));
}

// No held spell here is one the bot casts, so the choice falls back to every upgrade for a held
// spell: Repulse and slot two. Draw 1 of those 2 takes the second. With an empty pool or no
// loadout the fallback finds nothing either.
TEST_F(UpgradePick, ForCastSpellsFallsBackToThePlainRule) {
  const std::vector<BotUpgradeSelector::Upgrade> pool{For(SpellId::Splitter, "not held"), For(SpellId::Repulse, "repulse"),
                                                      ForSlot(2, "slot two")};
  int asked = -1;
  auto upgrade = BotUpgradeSelector::PickForCastSpells(pool, loadout, [&](int, int max) {
    asked = max;
    return 1;
  });
  ASSERT_TRUE(upgrade);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(upgrade->UpgradeId(), "slot two");
  EXPECT_FALSE(BotUpgradeSelector::PickForCastSpells({}, loadout, [](int, int) { return 0; }));
  EXPECT_FALSE(BotUpgradeSelector::PickForCastSpells(pool, nullptr, [](int, int) { return 0; }));
}

}  // namespace
}  // namespace game
