// The caster's checks, aims, cooldowns and previews, against a scripted authority.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/spells/CompetitiveSpellExecutor.h"
#include "game/spells/ExpansionSpellExecutor.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/RuntimeSpellState.h"
#include "game/spells/SpellUpgradeDefinition.h"
#include "tests/gameplay/authority/CastTestSupport.h"

namespace {

using namespace casttest;
using R = GameplayRejectionReason;

constexpr float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Each test gets its own world and caster, so no cooldown or last aim leaks between tests. The
// world is declared before the caster because members initialise in declaration order and
// AddCaster is called on the world.
class CastCasterTest : public ::testing::Test {
 protected:
  CastWorld w;
  // Slots: Fire Orb (cooldown 2), Repulse, Blink, empty.
  SpellCaster& caster = w.AddCaster("Caster", {0, 1, 0}, 0, {FireOrb({}, 2.0f), Repulse(), Blink(), nullptr});

  // Besides returning the reason, this checks on each call that a spell pointer comes back exactly
  // when the reason is None. The unit vector is copied out on refusal too, which the test of the
  // reported last aim relies on.
  R Validate(int slot, const engine::Vec3& aim, engine::Vec3* normalized = nullptr) {
    const RuntimeSpellState* spell = nullptr;
    engine::Vec3 unit;
    const R reason = caster.ValidateAuthorizedCast(slot, aim, spell, unit);
    if (normalized) *normalized = unit;
    EXPECT_EQ(reason == R::None, spell != nullptr);
    return reason;
  }
  // Casts as participant 0, the id this fixture's caster was added with.
  bool Execute(int slot, const engine::Vec3& aim, std::int64_t castId = 1) {
    return caster.TryExecuteAuthorizedCast(slot, aim, ParticipantId(0), w.AuthorityRef(), castId);
  }
};

// A caster starts with a usable last aim taken from its entity's rotation, not a fixed axis: a yaw
// of 90 degrees turns forward (0, 0, 1) into (1, 0, 0).
TEST_F(CastCasterTest, WakingAddsTheAuthorityExecutorsAndTheSpellStateAndFacesForward) {
  EXPECT_NE(caster.Find<CompetitiveSpellExecutor>(), nullptr);
  EXPECT_NE(caster.Find<ExpansionSpellExecutor>(), nullptr);
  EXPECT_NE(caster.Find<ParticipantSpellState>(), nullptr);
  EXPECT_EQ(caster.LastAimDirection(), engine::Forward);

  auto& turned = w.scene.CreateEntity("Turned");
  // The rotation has to be set before the caster is added, because the starting aim is read back
  // straight after Add with no step in between.
  turned.GetTransform().SetRotation(engine::YawRotation(90.0f));
  auto& turnedCaster = turned.Add<SpellCaster>();
  EXPECT_NEAR(turnedCaster.LastAimDirection().x, 1.0f, 1e-5f);
  EXPECT_NEAR(turnedCaster.LastAimDirection().z, 0.0f, 1e-5f);
}

// The first failing check decides; each row breaks one check and every later one.
TEST_F(CastCasterTest, ValidationChecksInOrder) {
  struct Row {
    const char* name;
    int slot;
    bool castingEnabled;
    bool onCooldown;
    engine::Vec3 aim;
    R expected;
  };
  // The rows pin the order: slot range, casting switch, empty slot, cooldown, aim. For example,
  // slot 3 is empty, yet with casting off the answer is ActionsDisabled, so the switch is looked
  // at first.
  const Row rows[] = {
      {"slot 4 beats everything", 4, false, true, {NaN, 0, 0}, R::InvalidSlot},
      {"slot -1 is outside (unsigned)", -1, false, true, {NaN, 0, 0}, R::InvalidSlot},
      {"switch before slot contents", 3, false, true, {NaN, 0, 0}, R::ActionsDisabled},
      {"empty slot", 3, true, false, {NaN, 0, 0}, R::SpellUnavailable},
      {"cooldown before aim", 0, true, true, {NaN, 0, 0}, R::CooldownActive},
      {"non-finite aim", 0, true, false, {NaN, 0, 0}, R::InvalidAim},
      {"infinite aim", 0, true, false, {Inf, 0, 1}, R::InvalidAim},
      {"valid", 0, true, false, {1, 0, 0}, R::None},
  };
  for (const Row& row : rows) {
    // All rows share one caster. Without this reset the cooldown from the "cooldown before aim"
    // row would still run, and the slot 0 rows after it would report CooldownActive.
    caster.ResetCooldowns();
    // The cooldown always goes on slot 0, so it only influences rows that ask for slot 0. A new
    // row about another slot's cooldown would need that slot here.
    if (row.onCooldown) caster.ApplyAcceptedCooldown(0);
    caster.SetCastingEnabled(row.castingEnabled);
    EXPECT_EQ(Validate(row.slot, row.aim), row.expected) << row.name;
  }
}

// Slot 2 is tried twice on a caster that cannot carry out a blink. The zero aim still gives
// InvalidAim, which shows the aim is judged before the executor is looked for; only a good aim
// gets as far as ExecutionFailed, and the spell pointer stays null.
TEST_F(CastCasterTest, ASpellNoExecutorCarriesOutIsExecutionFailedAfterTheAimCheck) {
  SpellCaster& bare = w.AddCaster("Bare", {5, 1, 0}, 1, {FireOrb(), Repulse(), Blink(), nullptr}, false);
  const RuntimeSpellState* spell = nullptr;
  engine::Vec3 unit;
  EXPECT_EQ(bare.ValidateAuthorizedCast(2, {0, 0, 0}, spell, unit), R::InvalidAim);
  EXPECT_EQ(bare.ValidateAuthorizedCast(2, {1, 0, 0}, spell, unit), R::ExecutionFailed);
  EXPECT_EQ(spell, nullptr);
}

// The first cast stores 3,0,4 divided by its length 5, that is 0.6,0,0.8. The refused call on slot
// 7 then hands back that stored aim and not the 1,0,0 it was given.
TEST_F(CastCasterTest, AFailedValidationReportsTheLastAim) {
  ASSERT_TRUE(Execute(0, {3, 0, 4}));
  engine::Vec3 reported;
  EXPECT_EQ(Validate(7, {1, 0, 0}, &reported), R::InvalidSlot);
  EXPECT_NEAR(reported.x, 0.6f, 1e-6f);
  EXPECT_NEAR(reported.z, 0.8f, 1e-6f);
}

// Covers two groups of spells: those that replace a missing ground direction with the last aim
// (orb, repulse) and those that refuse it (blink, shock, gravity well, ricochet orb).
TEST_F(CastCasterTest, AimsAreFlattenedNormalisedInDoubleOrTakenFromTheLastAim) {
  auto& shockCaster = w.AddCaster("Shocker", {5, 1, 5}, 2,
                                  {FireOrb(), Competitive(SpellId::ElectricShock), Expansion(SpellId::GravityWell),
                                   Expansion(SpellId::RicochetOrb)});
  struct Row {
    const char* name;
    SpellCaster* who;
    int slot;
    engine::Vec3 aim;
    R expected;
    engine::Vec3 unit;  // checked when accepted; the last aim is world forward
  };
  const float h = std::sqrt(0.5f);
  // Row order matters in one way: "repulse falls back" still expects 0,0,1 after several other
  // aims were validated, so validating alone must not store an aim. In the large rows, 1e30
  // squared is 1e60, and 3e38 on both axes has a length of about 4.2e38; both exceed the float
  // maximum of about 3.4e38, so the length has to be worked out in double.
  const Row rows[] = {
      {"zero aim falls back on the last aim", &caster, 0, {0, 0, 0}, R::None, {0, 0, 1}},
      {"height only falls back too", &caster, 0, {0, 5, 0}, R::None, {0, 0, 1}},
      {"tiny ground aim falls back", &caster, 0, {0.001f, 0, 0.001f}, R::None, {0, 0, 1}},
      {"3,0,4 normalises", &caster, 0, {3, 0, 4}, R::None, {0.6f, 0, 0.8f}},
      {"height is dropped", &caster, 0, {0, -9, -2}, R::None, {0, 0, -1}},
      {"1e30 survives normalising", &caster, 0, {1e30f, 0, 0}, R::None, {1, 0, 0}},
      {"near float max on both axes", &caster, 0, {3e38f, 0, 3e38f}, R::None, {h, 0, h}},
      {"non-finite height is refused", &caster, 0, {1, NaN, 0}, R::InvalidAim, {}},
      {"repulse falls back", &caster, 1, {0, 0, 0}, R::None, {0, 0, 1}},
      {"blink needs a direction", &caster, 2, {0, 0, 0}, R::InvalidAim, {}},
      {"blink with one", &caster, 2, {0, 0, -2}, R::None, {0, 0, -1}},
      {"shock needs a direction", &shockCaster, 1, {0, 3, 0}, R::InvalidAim, {}},
      {"gravity well needs a direction", &shockCaster, 2, {0, 0, 0}, R::InvalidAim, {}},
      {"ricochet orb needs a direction", &shockCaster, 3, {0.001f, 0, 0}, R::InvalidAim, {}},
  };
  for (const Row& row : rows) {
    const RuntimeSpellState* spell = nullptr;
    engine::Vec3 unit;
    EXPECT_EQ(row.who->ValidateAuthorizedCast(row.slot, row.aim, spell, unit), row.expected) << row.name;
    // A refused row carries no expected direction, so its unit vector is not compared.
    if (row.expected != R::None) continue;
    EXPECT_NEAR(unit.x, row.unit.x, 1e-5f) << row.name;
    // Compared exactly, because height is dropped and not merely made small.
    EXPECT_EQ(unit.y, 0.0f) << row.name;
    EXPECT_NEAR(unit.z, row.unit.z, 1e-5f) << row.name;
  }
}

// A successful cast stores the normalised aim and starts the cooldown of its own slot only. The
// second cast on slot 0 fails because execution runs the same checks as validation.
TEST_F(CastCasterTest, ExecutionRemembersTheAimAndStartsTheSlotCooldown) {
  ASSERT_TRUE(Execute(0, {3, 0, 4}));
  EXPECT_NEAR(caster.LastAimDirection().x, 0.6f, 1e-6f);
  EXPECT_NEAR(caster.GetRemainingCooldown(0), 2.0f, 1e-4f);
  EXPECT_FALSE(caster.IsSlotReady(0));
  EXPECT_TRUE(caster.IsSlotReady(1)) << "cooldowns are per slot";
  EXPECT_EQ(Validate(0, {1, 0, 0}), R::CooldownActive);
  EXPECT_FALSE(Execute(0, {1, 0, 0})) << "execution validates again";

  // After 1.5 of the 2 seconds about 0.5 remain. The tolerance of 0.03 leaves room for the clock
  // moving in whole steps.
  w.RunFor(1.5);
  EXPECT_NEAR(caster.GetRemainingCooldown(0), 0.5f, 0.03f);
  w.RunFor(0.6);
  // 2.1 seconds have passed by now, more than the cooldown, and the remainder must read exactly 0
  // and not go negative.
  EXPECT_EQ(caster.GetRemainingCooldown(0), 0.0f);
  EXPECT_TRUE(caster.IsSlotReady(0));
}

// Five seconds of running at time scale 0 is longer than the whole cooldown of 2, yet nothing of
// it is used up. Cooldowns therefore follow scaled game time.
TEST_F(CastCasterTest, CooldownsStopWhileTheGameIsPaused) {
  ASSERT_TRUE(Execute(0, {1, 0, 0}));
  w.world.GetTime().SetTimeScale(0.0f);
  w.RunFor(5.0);
  EXPECT_NEAR(caster.GetRemainingCooldown(0), 2.0f, 1e-4f);
  w.world.GetTime().SetTimeScale(1.0f);
  w.RunFor(2.1);
  EXPECT_TRUE(caster.IsSlotReady(0));
}

// The upgrade takes a quarter off the authored 2 seconds: 2 * (1 - 0.25) = 1.5. A caster that read
// the cooldown from the spell definition would give 2.
TEST_F(CastCasterTest, TheCooldownIsTheRuntimeOneWithUpgrades) {
  SpellUpgradeFields fields;
  fields.upgradeId = "orb_cooldown";
  fields.targetSlotIndex = 0;
  fields.upgradeType = SpellUpgradeType::CooldownReductionPercent;
  fields.amount = 0.25f;
  ASSERT_TRUE(caster.Find<SpellLoadout>()->ApplyAuthorizedUpgrade(SpellUpgradeDefinition(fields)));
  ASSERT_TRUE(Execute(0, {1, 0, 0}));
  EXPECT_NEAR(caster.GetRemainingCooldown(0), 1.5f, 1e-4f);
}

// The authority refuses the projectile, so the cast fails after validation. The cooldown must
// start only on success, while the aim is already stored by then and serves as the fallback for a
// later zero aim.
TEST_F(CastCasterTest, AFailedExecutionLeavesTheSlotReadyButKeepsTheNewAim) {
  w.authority->acceptSpawns = false;
  EXPECT_FALSE(Execute(0, {-1, 0, 0}));
  EXPECT_TRUE(caster.IsSlotReady(0));
  EXPECT_EQ(caster.LastAimDirection(), engine::Vec3(-1, 0, 0));
}

TEST_F(CastCasterTest, AcceptedCooldownsAndResets) {
  caster.ApplyAcceptedCooldown(1);
  EXPECT_NEAR(caster.GetRemainingCooldown(1), 1.0f, 1e-4f);
  // Slots outside the loadout and the empty slot 3 are ignored by the cooldown call and read as 0.
  // A remaining cooldown of 0 therefore does not mean ready, as the check on slot 3 shows.
  for (int slot : {-1, 3, 4, 99}) {
    caster.ApplyAcceptedCooldown(slot);
    EXPECT_EQ(caster.GetRemainingCooldown(slot), 0.0f) << slot;
  }
  EXPECT_FALSE(caster.IsSlotReady(3)) << "an empty slot is never ready";
  caster.ResetCooldowns();
  EXPECT_TRUE(caster.IsSlotReady(1));
}

// Casting is on from the start, so the first call changes nothing and raises nothing. Four calls
// leave two events: off, then on.
TEST_F(CastCasterTest, CastingSwitchRaisesItsEventOnlyOnChange) {
  std::vector<bool> seen;
  caster.CastingEnabledChanged().Subscribe([&](bool enabled) { seen.push_back(enabled); });
  caster.SetCastingEnabled(true);
  caster.SetCastingEnabled(false);
  caster.SetCastingEnabled(false);
  caster.SetCastingEnabled(true);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  caster.SetCastingEnabled(false);
  // The slot has no cooldown here; the switch alone makes it not ready.
  EXPECT_FALSE(caster.IsSlotReady(0));
}

// Slot 3 is inside the loadout but empty, so callers get null for it just as for -1 and 4, and
// must check before using the result.
TEST_F(CastCasterTest, SlotQueriesOutsideTheLoadout) {
  EXPECT_EQ(caster.GetSpell(-1), nullptr);
  EXPECT_EQ(caster.GetSpell(4), nullptr);
  EXPECT_EQ(caster.GetSpell(3), nullptr);
  ASSERT_NE(caster.GetSpell(0), nullptr);
  EXPECT_EQ(caster.GetSpell(0)->StableId(), SpellId::FireOrb);
  EXPECT_EQ(caster.GetRuntimeSpellState(4), nullptr);
}

TEST_F(CastCasterTest, PreviewsComeOnlyFromPlacedExpansionSpells) {
  auto& placer = w.AddCaster("Placer", {2, 1, 0}, 3,
                             {FireOrb(), Expansion(SpellId::GravityWell, {.castRange = 6.0f}),
                              Expansion(SpellId::RicochetOrb), Competitive(SpellId::OrvelleShield)});
  // Starts at 7 on each axis so that a write by the preview can be told from a vector left alone.
  engine::Vec3 destination{7.0f};
  // The height of the aim is dropped, which leaves straight +z. From the placer at 2,1,0 with
  // range 6 the destination is x = 2 and z = 6.
  EXPECT_TRUE(placer.TryGetPreviewDestination(1, {0, 2, 3}, destination));
  EXPECT_NEAR(destination.x, 2.0f, 1e-4f);
  EXPECT_NEAR(destination.z, 6.0f, 1e-4f);
  EXPECT_FALSE(placer.TryGetPreviewDestination(2, {1, 0, 0}, destination)) << "ricochet fills but answers false";
  EXPECT_NEAR(destination.x, 2.0f + 7.0f, 1e-4f) << "the class default cast range";

  for (int slot : {0, 3}) {
    // Refilled before each call: slots that preview nothing must clear the destination to zero,
    // not leave the old value in it.
    destination = engine::Vec3(7.0f);
    EXPECT_FALSE(placer.TryGetPreviewDestination(slot, {1, 0, 0}, destination)) << slot;
    EXPECT_EQ(destination, engine::Vec3(0.0f)) << slot;
  }
  EXPECT_FALSE(caster.TryGetPreviewDestination(1, {1, 0, 0}, destination)) << "area";
  EXPECT_FALSE(caster.TryGetPreviewDestination(3, {1, 0, 0}, destination)) << "empty";
  // A zero aim previews along the last aim (forward).
  EXPECT_TRUE(placer.TryGetPreviewDestination(1, {0, 0, 0}, destination));
  EXPECT_NEAR(destination.z, 6.0f, 1e-4f);
}

}  // namespace
