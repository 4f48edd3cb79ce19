/*
 * Checks how a spell's effective values are worked out from a shared definition plus the level and
 * bonuses held by one RuntimeSpellState. Applying an upgrade adds to the bonuses and raises the
 * level, or refuses and changes neither. The getters combine definition and bonus when read and
 * keep the result within the value's bounds. A getter that does not concern the spell returns
 * zero, even if the definition carries a number for it. Reset drops the upgrades and keeps the
 * definition.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "SpellTestSupport.h"
#include "game/spells/RuntimeSpellState.h"

namespace {

using namespace game;
using Type = SpellUpgradeType;
const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

// Returns a fresh state at level 1, so upgrades applied in one test or loop pass do not reach
// another.
RuntimeSpellState StateOf(SpellId id) { return RuntimeSpellState(spelltest::Definition(id)); }

// Builds a definition with the spell's usual common fields and the given expansion fields, for
// tests that need out-of-range values the regular definitions do not offer.
std::shared_ptr<const SpellDefinition> Expansion(SpellId id, ExpansionSpellFields own) {
  return std::make_shared<ExpansionSpellDefinition>(spelltest::Common(id), own);
}

TEST(RuntimeSpellStateTests, FreshStatesReadTheDefinitionsValues) {
  const RuntimeSpellState repulse = StateOf(SpellId::Repulse);
  EXPECT_EQ(repulse.Level(), 1);
  EXPECT_FLOAT_EQ(repulse.Radius(), 3.5f);
  EXPECT_FLOAT_EQ(repulse.Impact(), 15.0f);
  EXPECT_FLOAT_EQ(repulse.Knockback(), 12.0f);
  EXPECT_FLOAT_EQ(repulse.Cooldown(), 1.0f);
  EXPECT_FLOAT_EQ(repulse.HealthDamage(), 2.0f);
  EXPECT_FLOAT_EQ(repulse.ProjectileSpeed(), 0.0f);  // not an area value

  const RuntimeSpellState orb = StateOf(SpellId::FireOrb);
  EXPECT_FLOAT_EQ(orb.ProjectileSpeed(), 10.0f);
  EXPECT_FLOAT_EQ(orb.HealthDamage(), 4.0f);
  EXPECT_FLOAT_EQ(orb.Radius(), 0.0f);
  EXPECT_EQ(orb.MaximumBounces(), 0);

  // The shield's asset may carry shock values; only the shock uses them.
  const RuntimeSpellState shield = StateOf(SpellId::OrvelleShield);
  // Zero here comes from the kind of spell, not from the definition, so a reader that returned the
  // raw fields would fail.
  EXPECT_FLOAT_EQ(shield.Impact(), 0.0f);
  EXPECT_FLOAT_EQ(shield.Knockback(), 0.0f);
  EXPECT_FLOAT_EQ(shield.ShieldDuration(), 1.0f);
  EXPECT_FLOAT_EQ(StateOf(SpellId::ElectricShock).Impact(), 12.0f);
  EXPECT_EQ(StateOf(SpellId::Splitter).ShardCount(), 5);
  EXPECT_EQ(StateOf(SpellId::RicochetOrb).ShardCount(), 0);  // shards are the splitter's

  // A state without a definition is valid: its values read as zero and it refuses upgrades, so
  // callers need no null check before reading.
  const RuntimeSpellState empty(nullptr);
  EXPECT_FLOAT_EQ(empty.Cooldown(), 0.0f);
  EXPECT_FLOAT_EQ(empty.HealthDamage(), 0.0f);
  EXPECT_FALSE(empty.CanApplyUpgrade(spelltest::Upgrade("x", SpellId::None, Type::Impact).get()));
}

// Feeds values outside the allowed range into definitions and reads them back with no upgrade
// applied, so the bounds are shown to hold for the definition's own numbers too.
TEST(RuntimeSpellStateTests, EffectiveValuesKeepTheirBounds) {
  struct Case {
    const char* what;
    SpellId spell;
    ExpansionSpellFields own;
    // A pointer to the getter lets one loop check different values; the case names which one to
    // read.
    float (RuntimeSpellState::*read)() const;
    float expected;
  };
  // Each of these field sets changes a single value and leaves the rest at their defaults, so a
  // result can only come from that value.
  ExpansionSpellFields bigMeteor;
  bigMeteor.meteorRadius = 5.0f;
  ExpansionSpellFields bigWell;
  bigWell.fieldRadius = 5.0f;
  ExpansionSpellFields tinyMeteor;
  tinyMeteor.meteorRadius = 0.0f;
  ExpansionSpellFields farCast;
  farCast.castRange = 40.0f;
  ExpansionSpellFields longField;
  longField.fieldDuration = 9.0f;
  ExpansionSpellFields bonus;
  bonus.bouncedKnockbackBonus = 0.8f;
  ExpansionSpellFields brokenSpeed;
  brokenSpeed.projectileSpeed = nan;
  ExpansionSpellFields hugeSpeed;
  hugeSpeed.projectileSpeed = inf;
  ExpansionSpellFields negativePull;
  negativePull.pullStrength = -3.0f;
  ExpansionSpellFields nanCast;
  nanCast.castRange = nan;
  // Limits depend on the spell as well as on the value: a radius of 5 is cut to 4 for the meteor,
  // stays 5 for the gravity well and reads 0 for the ricochet orb, which ignores the field. NaN
  // ends at the lower bound, which is 0 for speed and 0.1 for cast range.
  const Case cases[] = {
      {"meteor radius caps at 4", SpellId::Meteor, bigMeteor, &RuntimeSpellState::Radius, 4.0f},
      {"well radius has no cap", SpellId::GravityWell, bigWell, &RuntimeSpellState::Radius, 5.0f},
      {"meteor radius floor", SpellId::Meteor, tinyMeteor, &RuntimeSpellState::Radius, 0.1f},
      {"ricochet has no radius", SpellId::RicochetOrb, bigWell, &RuntimeSpellState::Radius, 0.0f},
      {"cast range caps at 16", SpellId::Meteor, farCast, &RuntimeSpellState::CastRange, 16.0f},
      {"field duration caps at 6", SpellId::GravityWell, longField, &RuntimeSpellState::FieldDuration, 6.0f},
      {"bounce bonus caps at 0.5", SpellId::RicochetOrb, bonus, &RuntimeSpellState::BouncedKnockbackBonus, 0.5f},
      {"NaN speed is inert", SpellId::RicochetOrb, brokenSpeed, &RuntimeSpellState::ProjectileSpeed, 0.0f},
      {"infinite speed is the largest float", SpellId::RicochetOrb, hugeSpeed, &RuntimeSpellState::ProjectileSpeed,
       FLT_MAX},
      {"negative pull is inert", SpellId::GravityWell, negativePull, &RuntimeSpellState::PullStrength, 0.0f},
      {"NaN cast range is the floor", SpellId::Meteor, nanCast, &RuntimeSpellState::CastRange, 0.1f},
  };
  for (const Case& c : cases) {
    const RuntimeSpellState state(Expansion(c.spell, c.own));
    // The parentheses around the member access are required, because the call would otherwise bind
    // before the pointer to member is applied.
    EXPECT_FLOAT_EQ((state.*c.read)(), c.expected) << c.what;
  }

  ExpansionSpellFields manyShards;
  // Shards stay between 3 and 7, so 9 is cut to 7 and the 1 set below is raised to 3.
  manyShards.shardCount = 9;
  EXPECT_EQ(RuntimeSpellState(Expansion(SpellId::Splitter, manyShards)).ShardCount(), 7);
  manyShards.shardCount = 1;
  EXPECT_EQ(RuntimeSpellState(Expansion(SpellId::Splitter, manyShards)).ShardCount(), 3);
  // The largest integer checks that the bounce limit of 4 holds without the sum of definition and
  // bonus overflowing.
  manyShards.maximumBounces = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(RuntimeSpellState(Expansion(SpellId::RicochetOrb, manyShards)).MaximumBounces(), 4);

  CompetitiveSpellFields shield;
  shield.shieldDuration = 8.0f;
  shield.shockRange = 0.0f;
  shield.rewindSeconds = 0.1f;
  const RuntimeSpellState competitive(
      std::make_shared<CompetitiveSpellDefinition>(spelltest::Common(SpellId::OrvelleShield), shield));
  // The three fields break their bounds in both directions: a duration of 8 is cut to 3, a range
  // of 0 is raised to 0.1, and a rewind of 0.1 is raised to 0.5.
  EXPECT_FLOAT_EQ(competitive.ShieldDuration(), 3.0f);
  EXPECT_FLOAT_EQ(competitive.ShockRange(), 0.1f);
  EXPECT_FLOAT_EQ(competitive.RewindSeconds(), 0.5f);
}

// The limit is on what remains: the cooldown never falls below 40 percent of the definition's
// value, which corresponds to a reduction of 60 percent.
TEST(RuntimeSpellStateTests, CooldownReductionStopsAtFortyPercent) {
  SpellDefinitionFields common = spelltest::Common(SpellId::Blink);
  common.cooldown = 2.0f;
  RuntimeSpellState blink(std::make_shared<MovementSpellDefinition>(common));
  const auto quicker = spelltest::Upgrade("quick", SpellId::Blink, Type::CooldownReductionPercent, 0.25f);
  ASSERT_TRUE(blink.ApplyUpgrade(*quicker));
  // The reduction is a share of the base value: 2.0 times (1 - 0.25) is 1.5.
  EXPECT_FLOAT_EQ(blink.Cooldown(), 1.5f);
  ASSERT_TRUE(blink.ApplyUpgrade(*quicker));
  ASSERT_TRUE(blink.ApplyUpgrade(*quicker));
  // Three upgrades add up to 0.75, which would leave 0.5 seconds. The floor of 40 percent of 2.0
  // gives 0.8 instead.
  EXPECT_FLOAT_EQ(blink.Cooldown(), 0.8f);
  EXPECT_EQ(blink.Level(), 4);
  // A negative reduction is allowed and lengthens the cooldown.
  ASSERT_TRUE(blink.ApplyUpgrade(*spelltest::Upgrade("slow", SpellId::Blink, Type::CooldownReductionPercent, -1.0f)));
  // The stored sum is not cut at the limit, only the value read from it. So 0.75 - 1.0 leaves
  // -0.25, and 2.0 times 1.25 is 2.5. Had the sum been held at 0.6, the result would be 2.8.
  EXPECT_FLOAT_EQ(blink.Cooldown(), 2.5f);
}

TEST(RuntimeSpellStateTests, UpgradeTypesFitOnlyTheirSpells) {
  // For each type, the spells it fits; every other spell refuses it without a level.
  struct Case {
    Type type;
    std::vector<SpellId> fits;
  };
  const Case cases[] = {
      {Type::Impact,
       {SpellId::FireOrb, SpellId::Repulse, SpellId::ElectricShock, SpellId::GravityWell, SpellId::RicochetOrb,
        SpellId::RiftSwap, SpellId::Splitter, SpellId::Meteor}},
      {Type::KnockbackPercent,
       {SpellId::FireOrb, SpellId::Repulse, SpellId::ElectricShock, SpellId::GravityWell, SpellId::RicochetOrb,
        SpellId::RiftSwap, SpellId::Splitter, SpellId::Meteor}},
      {Type::CooldownReductionPercent,
       {SpellId::FireOrb, SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield, SpellId::ElectricShock,
        SpellId::TimeRewind, SpellId::GravityWell, SpellId::RicochetOrb, SpellId::RiftSwap, SpellId::Splitter,
        SpellId::Meteor}},
      {Type::ProjectileSpeed,
       {SpellId::FireOrb, SpellId::GravityWell, SpellId::RicochetOrb, SpellId::RiftSwap, SpellId::Splitter,
        SpellId::Meteor}},
      {Type::Radius, {SpellId::Repulse, SpellId::GravityWell, SpellId::Meteor}},
      {Type::BlinkDistance, {SpellId::Blink}},
      {Type::ShieldDuration, {SpellId::OrvelleShield}},
      {Type::ShockRange, {SpellId::ElectricShock}},
      {Type::HealthDamage, {SpellId::ElectricShock, SpellId::Splitter, SpellId::Meteor}},
      {Type::RewindWindow, {SpellId::TimeRewind}},
      {Type::FieldDuration, {SpellId::GravityWell}},
      {Type::PullStrength, {SpellId::GravityWell}},
      {Type::CastRange,
       {SpellId::GravityWell, SpellId::RicochetOrb, SpellId::RiftSwap, SpellId::Splitter, SpellId::Meteor}},
      {Type::MaximumBounces, {SpellId::RicochetOrb}},
      {Type::PerfectReflection, {SpellId::OrvelleShield}},
      {Type::ShardCount, {SpellId::Splitter}},
  };
  // A new upgrade type fails here until it gets a row, so nobody can add one without deciding
  // which spells it fits.
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(SpellUpgradeTypeCount));
  for (const Case& c : cases) {
    // Starts at 1 because id 0 is None, which has no spell to upgrade.
    for (int value = 1; value < SpellIdCount; ++value) {
      const auto spell = static_cast<SpellId>(value);
      const bool fits = std::find(c.fits.begin(), c.fits.end(), spell) != c.fits.end();
      // A new state for each pair keeps the expected level at 2 or 1 and stops an earlier upgrade
      // from affecting the next check.
      RuntimeSpellState state = StateOf(spell);
      // The upgrade always names the tested spell and has a plain amount of 1, so a refusal can
      // only be due to the type.
      EXPECT_EQ(state.ApplyUpgrade(*spelltest::Upgrade("u", spell, c.type, 1.0f)), fits)
          << ToString(c.type) << " on " << ToString(spell);
      EXPECT_EQ(state.Level(), fits ? 2 : 1);
    }
  }
}

TEST(RuntimeSpellStateTests, UpgradesChangeTheirValue) {
  struct Case {
    SpellId spell;
    Type type;
    float amount;
    float (RuntimeSpellState::*read)() const;
    float expected;
  };
  // Most amounts are simply added to the definition's value, as in 12 + 5 = 17 for the shock's
  // impact. The last row goes below zero, 15 - 20 for Repulse, and reads as 0.
  const Case cases[] = {
      {SpellId::ElectricShock, Type::Impact, 5.0f, &RuntimeSpellState::Impact, 17.0f},
      {SpellId::FireOrb, Type::KnockbackPercent, 0.25f, &RuntimeSpellState::Knockback, 10.0f},
      {SpellId::FireOrb, Type::ProjectileSpeed, 3.0f, &RuntimeSpellState::ProjectileSpeed, 13.0f},
      {SpellId::Repulse, Type::Radius, 0.5f, &RuntimeSpellState::Radius, 4.0f},
      {SpellId::Blink, Type::BlinkDistance, 1.5f, &RuntimeSpellState::BlinkDistance, 5.5f},
      {SpellId::OrvelleShield, Type::ShieldDuration, 0.5f, &RuntimeSpellState::ShieldDuration, 1.5f},
      {SpellId::ElectricShock, Type::ShockRange, 1.0f, &RuntimeSpellState::ShockRange, 4.5f},
      {SpellId::Meteor, Type::HealthDamage, 5.0f, &RuntimeSpellState::HealthDamage, 5.0f},
      {SpellId::TimeRewind, Type::RewindWindow, 4.0f, &RuntimeSpellState::RewindSeconds, 6.0f},
      {SpellId::GravityWell, Type::FieldDuration, 1.0f, &RuntimeSpellState::FieldDuration, 3.0f},
      {SpellId::GravityWell, Type::PullStrength, 0.5f, &RuntimeSpellState::PullStrength, 16.5f},
      {SpellId::Meteor, Type::CastRange, 2.0f, &RuntimeSpellState::CastRange, 9.0f},
      {SpellId::Repulse, Type::Impact, -20.0f, &RuntimeSpellState::Impact, 0.0f},
  };
  for (const Case& c : cases) {
    RuntimeSpellState state = StateOf(c.spell);
    // Stops the test on a refusal, since the value read next would then be the unchanged one and
    // say nothing about the upgrade.
    ASSERT_TRUE(state.ApplyUpgrade(*spelltest::Upgrade("u", c.spell, c.type, c.amount))) << ToString(c.type);
    EXPECT_FLOAT_EQ((state.*c.read)(), c.expected) << ToString(c.type) << " on " << ToString(c.spell);
  }
}

TEST(RuntimeSpellStateTests, BounceAndShardUpgradesRoundHalfToEvenAndCap) {
  RuntimeSpellState ricochet = StateOf(SpellId::RicochetOrb);
  ASSERT_TRUE(ricochet.ApplyUpgrade(*spelltest::Upgrade("b", SpellId::RicochetOrb, Type::MaximumBounces, 2.5f)));
  // The amount 2.5 lies halfway and goes to the even 2; rounding halves up would give 3.
  EXPECT_EQ(ricochet.Bonuses().maximumBounceBonus, 2);
  EXPECT_EQ(ricochet.MaximumBounces(), 4);
  ASSERT_TRUE(ricochet.ApplyUpgrade(*spelltest::Upgrade("b", SpellId::RicochetOrb, Type::MaximumBounces, 0.5f)));
  // The amount 0.5 rounds to 0, so the bonus stays at 2. This also shows that each amount is
  // rounded before it is added, since the raw sum of 2.5 and 0.5 would be 3.
  EXPECT_EQ(ricochet.Bonuses().maximumBounceBonus, 2);
  ASSERT_TRUE(ricochet.ApplyUpgrade(*spelltest::Upgrade("b", SpellId::RicochetOrb, Type::MaximumBounces, 1.5f)));
  // The amount 1.5 rounds up to 2, and 2 + 2 reaches the bonus limit of 4.
  EXPECT_EQ(ricochet.Bonuses().maximumBounceBonus, 4);
  // At the cap an upgrade still succeeds and still counts as a level.
  ASSERT_TRUE(ricochet.ApplyUpgrade(*spelltest::Upgrade("b", SpellId::RicochetOrb, Type::MaximumBounces, 3.0f)));
  EXPECT_EQ(ricochet.Bonuses().maximumBounceBonus, 4);
  // Four upgrades succeeded, including the one that rounded to 0 and the one at the cap, so the
  // level is 1 + 4.
  EXPECT_EQ(ricochet.Level(), 5);
  // A negative amount is refused for bounces and for shards, although impact and cooldown accept
  // one.
  EXPECT_FALSE(ricochet.ApplyUpgrade(*spelltest::Upgrade("b", SpellId::RicochetOrb, Type::MaximumBounces, -1.0f)));
  EXPECT_EQ(ricochet.Level(), 5);

  RuntimeSpellState splitter = StateOf(SpellId::Splitter);
  const auto shard = spelltest::Upgrade("s", SpellId::Splitter, Type::ShardCount, 1.0f);
  EXPECT_FALSE(splitter.ApplyUpgrade(*spelltest::Upgrade("s", SpellId::Splitter, Type::ShardCount, -1.0f)));
  ASSERT_TRUE(splitter.ApplyUpgrade(*shard));
  ASSERT_TRUE(splitter.CanApplyUpgrade(shard.get()));
  ASSERT_TRUE(splitter.ApplyUpgrade(*shard));
  // The definition's 5 shards plus two upgrades reach the limit of 7.
  EXPECT_EQ(splitter.ShardCount(), 7);
  // Shards differ from bounces here: once the limit is reached a further upgrade is refused and
  // gives no level. The check and the apply call have to agree on that.
  EXPECT_FALSE(splitter.CanApplyUpgrade(shard.get()));
  EXPECT_FALSE(splitter.ApplyUpgrade(*shard));
  EXPECT_EQ(splitter.Level(), 3);
}

// Goes through the reasons for a refusal on one shield and checks at the end that only the single
// accepted upgrade left a trace.
TEST(RuntimeSpellStateTests, RefusalsChangeNothing) {
  RuntimeSpellState shield = StateOf(SpellId::OrvelleShield);
  // This upgrade unlocks something instead of adding a number, so an amount of 0 is accepted, and
  // it can be taken only once.
  const auto reflection = spelltest::Upgrade("r", SpellId::OrvelleShield, Type::PerfectReflection, 0.0f);
  ASSERT_TRUE(shield.CanApplyUpgrade(reflection.get()));
  ASSERT_TRUE(shield.ApplyUpgrade(*reflection));
  EXPECT_TRUE(shield.PerfectReflectionUnlocked());
  EXPECT_FALSE(shield.CanApplyUpgrade(reflection.get()));
  EXPECT_FALSE(shield.ApplyUpgrade(*reflection));
  EXPECT_FALSE(shield.ApplyUpgrade(*spelltest::Upgrade("i", SpellId::OrvelleShield, Type::Impact, 5.0f)));
  EXPECT_FALSE(shield.ApplyUpgrade(nullptr));
  for (float amount : {nan, inf, -inf}) {
    // NaN or infinity must be stopped before it is added, because no later upgrade could bring the
    // stored bonus back to a finite number.
    EXPECT_FALSE(shield.ApplyUpgrade(*spelltest::Upgrade("d", SpellId::OrvelleShield, Type::ShieldDuration, amount)));
  }
  // Level 2 counts the reflection alone, and the duration is still the definition's 1.0.
  EXPECT_EQ(shield.Level(), 2);
  EXPECT_FLOAT_EQ(shield.ShieldDuration(), 1.0f);

  // Reset also locks the reflection again, which makes the same upgrade available once more.
  shield.Reset();
  EXPECT_EQ(shield.Level(), 1);
  EXPECT_FALSE(shield.PerfectReflectionUnlocked());
  EXPECT_TRUE(shield.CanApplyUpgrade(reflection.get()));
}

TEST(RuntimeSpellStateTests, HugeBonusesStayInTheFloatRange) {
  RuntimeSpellState orb = StateOf(SpellId::FireOrb);
  const auto huge = spelltest::Upgrade("big", SpellId::FireOrb, Type::Impact, FLT_MAX);
  ASSERT_TRUE(orb.ApplyUpgrade(*huge));
  ASSERT_TRUE(orb.ApplyUpgrade(*huge));
  // Compared exactly on purpose: the tolerant float comparison treats infinity as almost equal to
  // FLT_MAX and would let an overflow pass.
  EXPECT_EQ(orb.Bonuses().impactBonus, FLT_MAX);
  // Adding the definition's 10 to a full bonus must not overflow either.
  EXPECT_EQ(orb.Impact(), FLT_MAX);
  ASSERT_TRUE(orb.ApplyUpgrade(*spelltest::Upgrade("down", SpellId::FireOrb, Type::Impact, -FLT_MAX)));
  // Because the sum was held at FLT_MAX, subtracting the same amount leads back to 0 and the
  // impact to 10. An infinite bonus would have stayed infinite.
  EXPECT_FLOAT_EQ(orb.Bonuses().impactBonus, 0.0f);
  EXPECT_FLOAT_EQ(orb.Impact(), 10.0f);
}

}  // namespace
