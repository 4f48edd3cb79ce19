// Shield, electric shock and time rewind on a scene with real physics.
#include <gtest/gtest.h>

#include <cmath>

#include "SpellSceneSupport.h"
#include "engine/core/Scene.h"
#include "engine/physics/CapsuleCollider.h"

namespace game {
namespace {

using spelltest::SpellScene;
using R = GameplayRejectionReason;
using Cue = CompetitiveSpellCue;

// Points along +z, the axis on which most of these scenes line up caster and target, so a cast
// from the origin flies straight at a target with x = 0.
constexpr engine::Vec3 North{0, 0, 1};

const SpellHitResult* LastHitOn(const SpellScene& s, ParticipantId target) {
  for (auto it = s.hits.rbegin(); it != s.hits.rend(); ++it) {
    if (it->TargetParticipantId == target) return &*it;
  }
  return nullptr;
}

// Steps until a hit on `target` was resolved, for at most `seconds`.
const SpellHitResult* StepUntilHit(SpellScene& s, ParticipantId target, double seconds = 1.0) {
  // Hits recorded before the call are skipped, so a second call in the same test waits for a fresh
  // hit instead of returning the old one.
  const std::size_t before = s.hits.size();
  // The step count is cut to a whole number: 1.0 s gives 50 steps of 0.02 s, and 0.2 s gives 10.
  for (int i = 0; i < static_cast<int>(seconds / 0.02); ++i) {
    s.Step();
    for (std::size_t h = before; h < s.hits.size(); ++h) {
      if (s.hits[h].TargetParticipantId == target) return &s.hits[h];
    }
  }
  return nullptr;
}

// ---- Shield and perfect reflection -------------------------------------------------------------

struct ShieldScene : ::testing::Test {
  SpellScene s;
  PlayerElimination* caster = nullptr;
  PlayerElimination* shielded = nullptr;
  // A fatal failure here keeps the test body from running, so no test goes on without a catalog.
  // The spells handed to AddWizard are cast from slot 1 onwards, while slot 0 holds the orb that
  // even a wizard with an empty list can cast.
  void SetUp() override {
    ASSERT_NE(s.catalog, nullptr);
    caster = &s.AddWizard("Caster", {0, 1, 0}, 0, {});
    shielded = &s.AddWizard("Shielded", {0, 1, 3.5f}, 1, {SpellId::OrvelleShield});
    s.Configure({caster, shielded});
  }
};

TEST_F(ShieldScene, ShieldBlocksAFireOrbThenExpires) {
  ASSERT_TRUE(s.Cast(*shielded, 1, North).Accepted);
  EXPECT_TRUE(SpellScene::Effects(*shielded).ShieldActive());
  // Zero stands for no reflection window: without the PerfectReflection upgrade, the shield only
  // blocks.
  EXPECT_EQ(SpellScene::Effects(*shielded).ReflectionExpiresAt(), 0.0);
  EXPECT_EQ(s.cues->Count(Cue::ShieldActivated), 1);

  ASSERT_TRUE(s.Cast(*caster, 0, North).Accepted);
  const SpellHitResult* hit = StepUntilHit(s, SpellScene::Id(*shielded));
  ASSERT_NE(hit, nullptr);
  // A blocked hit is still an accepted one. The block shows in its flag and in knockback and
  // impact both staying at zero, not in a rejection.
  EXPECT_TRUE(hit->Accepted);
  EXPECT_TRUE(hit->Blocked);
  EXPECT_FALSE(hit->Reflected);
  EXPECT_EQ(hit->FinalKnockback, 0.0f);
  EXPECT_EQ(shielded->Find<PlayerImpact>()->CurrentImpact(), 0.0f);
  EXPECT_EQ(s.cues->Count(Cue::ShieldBlocked), 1);

  // The shipped shield lasts 1.25 s; the step drops it once it is over.
  s.StepFor(1.4);
  // An expired shield has its time reset to zero rather than left in the past, so zero can be read
  // as no shield.
  EXPECT_EQ(SpellScene::Effects(*shielded).ShieldExpiresAt(), 0.0);
  ASSERT_TRUE(s.Cast(*caster, 0, North).Accepted);
  hit = StepUntilHit(s, SpellScene::Id(*shielded));
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->Accepted);
  EXPECT_FALSE(hit->Blocked);
  EXPECT_GT(shielded->Find<PlayerImpact>()->CurrentImpact(), 0.0f);
}

TEST_F(ShieldScene, PerfectReflectionHandsTheOrbAndItsCastToTheShieldedWizard) {
  ASSERT_TRUE(SpellScene::Slot(*shielded, 1)
                  .ApplyUpgrade(*SpellScene::Upgrade(SpellId::OrvelleShield, SpellUpgradeType::PerfectReflection, 0)));
  // The orb is cast before the shield because the reflection window is only 0.2 s long, and the
  // orb needs part of that to cross the 3.5 units between the wizards.
  const SpellCastResult orb = s.Cast(*caster, 0, North);
  ASSERT_TRUE(orb.Accepted);
  ASSERT_TRUE(s.Cast(*shielded, 1, North).Accepted);
  EXPECT_NEAR(SpellScene::Effects(*shielded).ReflectionExpiresAt() - s.Now(), 0.2, 1e-6);

  // The wait is as long as the window, ten steps. An orb that arrived later would be blocked and
  // not reflected.
  const SpellHitResult* reflected = StepUntilHit(s, SpellScene::Id(*shielded), 0.2);
  ASSERT_NE(reflected, nullptr);
  EXPECT_TRUE(reflected->Accepted);
  EXPECT_TRUE(reflected->Reflected);
  EXPECT_EQ(reflected->SourceParticipantId, SpellScene::Id(*shielded));
  // The orb flew along +z, so a direction of -1 on z shows that it was turned straight back.
  EXPECT_NEAR(reflected->Direction.z, -1.0f, 1e-4f);
  EXPECT_EQ(s.cues->Count(Cue::PerfectReflection), 1);
  ASSERT_NE(s.authority->FindCast(orb.CastId), nullptr);
  // The cast record changes hands along with the orb. Later hits of this cast are therefore
  // credited to the reflector, and the original caster can become a target.
  EXPECT_EQ(s.authority->FindCast(orb.CastId)->SourceParticipantId, SpellScene::Id(*shielded));

  // The orb flies back and strikes the wizard who cast it, now for the reflector.
  const SpellHitResult* back = StepUntilHit(s, SpellScene::Id(*caster));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->Accepted);
  EXPECT_FALSE(back->Blocked);
  EXPECT_EQ(back->SourceParticipantId, SpellScene::Id(*shielded));
  EXPECT_GT(caster->Find<PlayerImpact>()->CurrentImpact(), 0.0f);
}

TEST_F(ShieldScene, AfterTheReflectionWindowTheShieldOnlyBlocks) {
  ASSERT_TRUE(SpellScene::Slot(*shielded, 1)
                  .ApplyUpgrade(*SpellScene::Upgrade(SpellId::OrvelleShield, SpellUpgradeType::PerfectReflection, 0)));
  ASSERT_TRUE(s.Cast(*shielded, 1, North).Accepted);
  // 0.3 s is past the 0.2 s reflection window but well short of the shield's 1.25 s, which leaves
  // about 0.95 s for the orb to arrive while the shield still blocks.
  s.StepFor(0.3);
  EXPECT_FALSE(SpellScene::Effects(*shielded).ReflectionActive());
  ASSERT_TRUE(s.Cast(*caster, 0, North).Accepted);
  const SpellHitResult* hit = StepUntilHit(s, SpellScene::Id(*shielded));
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->Blocked);
  EXPECT_FALSE(hit->Reflected);
}

// ---- Electric shock --------------------------------------------------------------------------

engine::Vec3 AtAngle(float degrees, float distance) {
  // Zero degrees is +z and positive angles turn toward +x, matching a caster at the origin who
  // aims North. The distance is horizontal and the height stays at 1: 35 degrees at distance 2
  // gives about (1.15, 1, 1.64).
  const float radians = degrees * engine::Deg2Rad;
  return {distance * std::sin(radians), 1.0f, distance * std::cos(radians)};
}

// One target position with the expected outcome. The name becomes part of the test's name, so it
// has to be unique and made of letters and digits.
struct ShockCase {
  const char* name;
  engine::Vec3 target;
  bool struck;
};

class ShockConeTest : public ::testing::TestWithParam<ShockCase> {};

TEST_P(ShockConeTest, StrikesOnlyTargetsInsideTheConeAndRange) {
  SpellScene s;
  PlayerElimination& caster = s.AddWizard("Caster", {0, 1, 0}, 0, {SpellId::ElectricShock});
  PlayerElimination& target = s.AddWizard("Target", GetParam().target, 1, {});
  // Without this the target of the DirectlyAbove case would start to fall from its height of 3.5.
  target.Find<engine::Rigidbody>()->useGravity = false;
  s.Configure({&caster, &target});
  // The positions in the cases are chosen around this range. If the shipped value changes, this
  // stops the test before the cases give misleading results.
  ASSERT_FLOAT_EQ(SpellScene::Slot(caster, 1).ShockRange(), 4.25f);

  ASSERT_TRUE(s.Cast(caster, 1, North).Accepted);
  // No step is needed between cast and check, because the shock resolves its hits within the cast.
  const SpellHitResult* hit = LastHitOn(s, SpellScene::Id(target));
  // A missing hit and a rejected hit both count as not struck, so a case does not depend on which
  // of the two the rules produce.
  EXPECT_EQ(hit != nullptr && hit->Accepted, GetParam().struck);
  EXPECT_EQ(s.cues->Count(Cue::ElectricShockHit), GetParam().struck ? 1 : 0);
  // The cast cue shows the cone whether or not anyone was struck.
  const auto* cast = s.cues->Last(Cue::ElectricShockCast);
  ASSERT_NE(cast, nullptr);
  // The caster stands at z = 0 and aims along +z, so the far end of the cone lies at z = 4.25, the
  // full range, whatever the target's distance.
  EXPECT_NEAR(cast->destination.z, 4.25f, 1e-4f);
}

// The cone opens 35 degrees to either side. Both edges are tried, and half a degree more must
// already miss. DirectlyAbove is only 2.5 units from the caster, so range alone would not exclude
// it. CentreBeyondRange lies 0.35 past the 4.25 limit.
INSTANTIATE_TEST_SUITE_P(Cases, ShockConeTest,
                         ::testing::Values(ShockCase{"Ahead", {0, 1, 2}, true},
                                           ShockCase{"ExactlyOnTheEdge", AtAngle(35.0f, 2.0f), true},
                                           ShockCase{"ExactlyOnTheOtherEdge", AtAngle(-35.0f, 3.0f), true},
                                           ShockCase{"JustOutsideTheEdge", AtAngle(35.5f, 2.0f), false},
                                           ShockCase{"Behind", {0, 1, -2}, false},
                                           ShockCase{"DirectlyAbove", {0, 3.5f, 0}, false},
                                           // The capsule reaches into range, its centre does not.
                                           ShockCase{"CentreBeyondRange", {0, 1, 4.6f}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShockScene, TheConeEdgeIsInclusiveWhereverOnItTheTargetStands) {
  SpellScene s;
  ASSERT_TRUE(s.authority->TryConfigureRules(GameMode::SuddenSkorrun));  // many hits, no health to lose
  PlayerElimination& caster = s.AddWizard("Caster", {0, 1, 0}, 0, {SpellId::ElectricShock});
  PlayerElimination& target = s.AddWizard("Target", {0, 1, 2}, 1, {});
  s.Configure({&caster, &target});
  // Float positions on the edge land a hair either side of the cosine; all must count.
  int struck = 0;
  int tries = 0;
  // Distances run from 1.0 to 4.12 in steps of 0.13, all inside the 4.25 range, so a miss can only
  // come from the angle. With both sides that makes 50 casts.
  for (float distance = 1.0f; distance < 4.2f; distance += 0.13f) {
    for (const float side : {-35.0f, 35.0f}) {
      SpellScene::Body(target).SetPosition(AtAngle(side, distance));
      // The scene and its hit list are reused for every position, so a strike is recognised by the
      // list growing during this one cast.
      const std::size_t before = s.hits.size();
      ASSERT_TRUE(s.Cast(caster, 1, North).Accepted);
      ++tries;
      struck += s.hits.size() > before ? 1 : 0;
    }
  }
  EXPECT_EQ(struck, tries);
}

TEST(ShockScene, AWallHidesTheTargetButTheCastIsShown) {
  SpellScene s;
  PlayerElimination& caster = s.AddWizard("Caster", {0, 1, 0}, 0, {SpellId::ElectricShock});
  PlayerElimination& hidden = s.AddWizard("Hidden", {0, 1, 3}, 1, {});
  // At -25 degrees the target is well inside the cone. The line to it passes the wall's depth at x
  // of about -0.7, while the wall ends at x = -0.5, so the view is clear.
  PlayerElimination& open = s.AddWizard("Open", AtAngle(-25.0f, 3.0f), 2, {});
  s.AddBox("Wall", {0, 1.5f, 1.5f}, {1.0f, 3.0f, 0.2f});
  s.Configure({&caster, &hidden, &open});

  const SpellCastResult cast = s.Cast(caster, 1, North);
  ASSERT_TRUE(cast.Accepted);
  // A hidden target gets no hit result at all, not even a rejected one.
  EXPECT_EQ(LastHitOn(s, SpellScene::Id(hidden)), nullptr);
  ASSERT_NE(LastHitOn(s, SpellScene::Id(open)), nullptr);
  EXPECT_TRUE(LastHitOn(s, SpellScene::Id(open))->Accepted);
  EXPECT_EQ(hidden.Find<PlayerImpact>()->CurrentImpact(), 0.0f);
  // One cast cue and one hit cue: the hidden wizard adds neither.
  EXPECT_EQ(s.cues->Count(Cue::ElectricShockCast), 1);
  EXPECT_EQ(s.cues->Count(Cue::ElectricShockHit), 1);
  // The shock resolves its hits during its own cast and leaves no record behind.
  EXPECT_EQ(s.authority->FindCast(cast.CastId), nullptr);
}

TEST(ShockScene, AnotherWizardOnTheLineDoesNotHideTheTarget) {
  SpellScene s;
  PlayerElimination& caster = s.AddWizard("Caster", {0, 1, 0}, 0, {SpellId::ElectricShock});
  // Near stands at 1.5 on the straight line to Far at 3.5. Both must be struck, so wizards do not
  // block the line of sight the way the wall does.
  PlayerElimination& near = s.AddWizard("Near", {0, 1, 1.5f}, 1, {});
  PlayerElimination& far = s.AddWizard("Far", {0, 1, 3.5f}, 2, {});
  s.Configure({&caster, &near, &far});
  ASSERT_TRUE(s.Cast(caster, 1, North).Accepted);
  ASSERT_NE(LastHitOn(s, SpellScene::Id(near)), nullptr);
  ASSERT_NE(LastHitOn(s, SpellScene::Id(far)), nullptr);
  EXPECT_EQ(s.cues->Count(Cue::ElectricShockHit), 2);
}

TEST(ShockScene, WithoutABodyTheShockFailsAndKeepsItsCooldown) {
  SpellScene s;
  PlayerElimination& caster = s.AddWizard("Caster", {0, 1, 0}, 0, {SpellId::ElectricShock});
  PlayerElimination& target = s.AddWizard("Target", {0, 1, 2}, 1, {});
  // Only the caster's body is removed. The wizard remains a participant with its loadout, so the
  // cast gets as far as execution and fails there.
  s.scene.Destroy(SpellScene::Body(caster));
  s.Step();
  s.Configure({&caster, &target});

  const SpellCastResult result = s.CastOnce(caster, 1, North);
  EXPECT_FALSE(result.Accepted);
  EXPECT_EQ(result.RejectionReason, R::ExecutionFailed);
  // A cast that fails in execution must not cost the wizard its cooldown.
  EXPECT_EQ(SpellScene::Caster(caster).GetRemainingCooldown(1), 0.0f);
  EXPECT_TRUE(s.hits.empty());
  EXPECT_EQ(s.cues->Count(Cue::ElectricShockCast), 0);
}

// ---- Time rewind -----------------------------------------------------------------------------

// These cases are timed for a rewind that reaches two seconds back, whatever the shipped reach:
// an upgrade of the wizard's slot 1 lengthens or shortens it to that.
constexpr double Reach = 2.0;

// Works on slot 1, so the wizard must already have been added with TimeRewind there. The
// assertions inside end only this helper when they fail; the calling test runs on.
void GiveReach(PlayerElimination& wizard) {
  SpellLoadout& loadout = *wizard.Find<SpellLoadout>();
  SpellUpgradeFields fields;
  fields.upgradeId = "test.reach";
  fields.targetSpellId = SpellId::TimeRewind;
  fields.upgradeType = SpellUpgradeType::RewindWindow;
  // The upgrade adds the difference to the present reach and may be negative: a shipped reach of 3
  // would need -1. With a difference of zero no upgrade is applied.
  fields.amount = static_cast<float>(Reach) - loadout.GetRuntimeSpellState(1)->RewindSeconds();
  if (fields.amount != 0.0f) ASSERT_TRUE(loadout.ApplyAuthorizedUpgrade(SpellUpgradeDefinition(fields)));
  ASSERT_FLOAT_EQ(loadout.GetRuntimeSpellState(1)->RewindSeconds(), static_cast<float>(Reach));
}

// The rewind's reach for a wizard carrying it in slot 1.
double RewindWindow(PlayerElimination& wizard) {
  // Reads the running state of the spell, so an upgrade applied by GiveReach is included.
  return wizard.Find<SpellLoadout>()->GetRuntimeSpellState(1)->RewindSeconds();
}

// Setup lives in Build because the tests differ in game mode. Each test has to call it first, as
// both pointers are null until then and Health and Teleport dereference one of them.
struct RewindScene : ::testing::Test {
  SpellScene s;
  PlayerElimination* rewinder = nullptr;
  PlayerElimination* other = nullptr;
  // The order matters: the rules are set before the wizards join, and the reach is fixed before
  // Configure. The last steps let the scene settle and already record a little history.
  void Build(GameMode mode = GameMode::OrvelleSurvival) {
    ASSERT_TRUE(s.authority->TryConfigureRules(mode));
    rewinder = &s.AddWizard("Rewinder", {0, 1, 0}, 0, {SpellId::TimeRewind});
    GiveReach(*rewinder);
    other = &s.AddWizard("Other", {6, 1, 6}, 1, {SpellId::Blink});
    s.Configure({rewinder, other});
    s.Step(5);
  }
  ParticipantHealth& Health() { return *rewinder->Find<ParticipantHealth>(); }
  // Moves the body at once, without walking, so the history holds a clean jump with no samples in
  // between.
  void Teleport(const engine::Vec3& p) { SpellScene::Body(*rewinder).SetPosition(p); }
};

TEST_F(RewindScene, ReturnsToWhereTheWizardStoodAndRestoresItsHealth) {
  Build();
  s.StepFor(2.0);
  Teleport({4, 1, 0});
  // Health is written directly and not through a hit, so the later rewind is the change that the
  // list of health changes should end with.
  Health().SetState(GameMode::OrvelleSurvival, 40.0f, false);
  s.StepFor(2.0);
  EXPECT_TRUE(s.authority->HasValidRewind(SpellScene::Id(*rewinder)));

  ASSERT_TRUE(s.Cast(*rewinder, 1, North).Accepted);
  // The wait after the jump equals the two-second reach, so the rewind lands on the state from
  // before it: x = 0 and full health.
  EXPECT_NEAR(SpellScene::Position(*rewinder).x, 0.0f, 0.01f);
  EXPECT_EQ(Health().CurrentHealth(), 100.0f);
  ASSERT_FALSE(s.healthChanges.empty());
  // Restored health is reported like other health changes, with the wizard itself as source and 40
  // as the value before the rewind.
  EXPECT_EQ(s.healthChanges.back().Reason, HealthDamageReason::Rewind);
  EXPECT_EQ(s.healthChanges.back().Source, SpellScene::Id(*rewinder));
  EXPECT_EQ(s.healthChanges.back().PreviousHealth, 40.0f);
  // The origin is the place the wizard left, x = 4, not the one it arrived at.
  EXPECT_NEAR(SpellScene::Effects(*rewinder).LastRewindOrigin().x, 4.0f, 0.01f);
  EXPECT_EQ(s.cues->Count(Cue::TimeRewindStarted), 1);
  EXPECT_EQ(s.cues->Count(Cue::TimeRewindCompleted), 1);
}

TEST_F(RewindScene, InSuddenSkorrunOnlyThePositionRewinds) {
  Build(GameMode::SuddenSkorrun);
  s.StepFor(2.0);
  Teleport({4, 1, 0});
  s.StepFor(2.0);
  const float before = Health().CurrentHealth();
  ASSERT_TRUE(s.Cast(*rewinder, 1, North).Accepted);
  EXPECT_NEAR(SpellScene::Position(*rewinder).x, 0.0f, 0.01f);
  EXPECT_EQ(Health().CurrentHealth(), before);
  // Besides leaving health as it was, the rewind must not report a change in this mode.
  EXPECT_TRUE(s.healthChanges.empty());
}

TEST_F(RewindScene, NeedsEnoughHistoryAndOnlyWizardsWithTheSpellKeepOne) {
  Build();
  const double window = RewindWindow(*rewinder);
  // With the reach at 2 s this is one second of history plus the few steps from Build, too little
  // for a rewind.
  s.StepFor(window - 1.0);
  EXPECT_FALSE(s.authority->HasValidRewind(SpellScene::Id(*rewinder)));
  const SpellCastResult early = s.CastOnce(*rewinder, 1, North);
  EXPECT_EQ(early.RejectionReason, R::ExecutionFailed);
  EXPECT_EQ(SpellScene::Caster(*rewinder).GetRemainingCooldown(1), 0.0f);

  // Roughly 2.6 s have now been recorded, more than the reach. At ten samples a second that is
  // about 26, which the last check allows to be off by three.
  s.StepFor(1.5);
  EXPECT_TRUE(s.authority->HasValidRewind(SpellScene::Id(*rewinder)));
  EXPECT_FALSE(s.authority->HasValidRewind(SpellScene::Id(*other)));
  // A wizard without the spell still has a history object, but it stays empty.
  ASSERT_NE(s.authority->FindRewindHistory(SpellScene::Id(*other)), nullptr);
  EXPECT_EQ(s.authority->FindRewindHistory(SpellScene::Id(*other))->Count(), 0);
  // About one sample per 0.1 s.
  EXPECT_NEAR(s.authority->FindRewindHistory(SpellScene::Id(*rewinder))->Count(), (window + 0.5) * 10.0 + 1.0, 3);
}

TEST_F(RewindScene, HistoryStopsWhileTheGateIsClosedSoTheRewindGoesStale) {
  Build();
  s.StepFor(4.0);
  s.gate->open = false;
  s.StepFor(0.5);
  s.gate->open = true;
  // Asked before another step could add a sample. The 4 s recorded earlier would be long enough,
  // but the newest of them is half a second old.
  EXPECT_FALSE(s.authority->HasValidRewind(SpellScene::Id(*rewinder)));
  EXPECT_EQ(s.CastOnce(*rewinder, 1, North).RejectionReason, R::ExecutionFailed);
}

TEST_F(RewindScene, AnOccupiedDestinationIsRefusedWithoutALaterSampleNearby) {
  Build();
  s.StepFor(2.0);
  Teleport({5, 1, 0});
  s.StepFor(2.0);
  // Something now stands where the wizard stood.
  s.AddPillar(0, 0);
  // Validity covers the destination as well as the length of the history. The other samples are at
  // x = 5, too far from the blocked place to stand in for it.
  EXPECT_FALSE(s.authority->HasValidRewind(SpellScene::Id(*rewinder)));
  EXPECT_EQ(s.CastOnce(*rewinder, 1, North).RejectionReason, R::ExecutionFailed);
  EXPECT_NEAR(SpellScene::Position(*rewinder).x, 5.0f, 0.01f);
}

TEST(RewindHoleScene, OverAHoleTheRewindLandsOnTheNearestLaterGroundWithinTwoUnits) {
  // The two distances lie on either side of the two-unit limit: 1.5 has to succeed and 2.5 has to
  // fail.
  for (const float escape : {1.5f, 2.5f}) {
    SCOPED_TRACE(escape);
    SpellScene s(false);
    // The tile covers x and z from -1 to 1, and the four boxes around it begin where it ends.
    // Removing it later leaves a hole of exactly two by two units with solid ground on every side.
    auto& hole = s.AddBox("Tile", {0, -0.5f, 0}, {2, 1, 2});
    s.AddBox("East", {10.5f, -0.5f, 0}, {19, 1, 40});
    s.AddBox("West", {-10.5f, -0.5f, 0}, {19, 1, 40});
    s.AddBox("North", {0, -0.5f, 10.5f}, {2, 1, 19});
    s.AddBox("South", {0, -0.5f, -10.5f}, {2, 1, 19});
    PlayerElimination& w = s.AddWizard("Rewinder", {0, 1, 0}, 0, {SpellId::TimeRewind});
    GiveReach(w);
    s.Configure({&w});
    // The rewind reaches back into the first stretch, on the tile that is then taken away.
    s.StepFor(RewindWindow(w));
    // From the cast, two seconds back falls about one second before this move, while the wizard
    // was still on the tile. This half second supplies the later samples that may replace it.
    SpellScene::Body(w).SetPosition({escape, 1, 0});
    s.StepFor(0.5);
    SpellScene::Body(w).SetPosition({6, 1, 0});
    s.StepFor(0.5);
    // The tile goes only now, with the wizard standing at x = 6, so nobody falls and only the
    // recorded place loses its ground.
    s.scene.Destroy(hole.Owner());
    s.Step();

    const SpellCastResult result = s.CastOnce(w, 1, North);
    // At 1.5 the later sample is close enough and becomes the destination. At 2.5 it is too far,
    // as is x = 6, so the cast fails and the wizard stays put.
    if (escape < 2.0f) {
      ASSERT_TRUE(result.Accepted);
      EXPECT_NEAR(SpellScene::Position(w).x, escape, 0.01f);
    } else {
      EXPECT_EQ(result.RejectionReason, R::ExecutionFailed);
      EXPECT_NEAR(SpellScene::Position(w).x, 6.0f, 0.01f);
    }
  }
}

}  // namespace
}  // namespace game
