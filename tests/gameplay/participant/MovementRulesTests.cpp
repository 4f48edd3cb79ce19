/*
 * Checks the pure rules of movement, impact and health against numbers worked out by hand. The
 * movement and impact tests call static functions directly and need no world or physics step. The
 * health test builds a small world, because ParticipantHealth lives on an entity and reports
 * through its Changed event and the combat feedback sink. Broken input such as NaN, infinity and
 * negative speeds is fed in beside ordinary values, since the rules must still turn it into a
 * usable result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovementSimulation.h"
#include "game/contracts/CombatFeedback.h"

namespace game {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
using Sim = PlayerMovementSimulation;

TEST(MovementSimulationTests, SanitizeInput) {
  // Input longer than 1 is scaled to unit length: (3, 4) has length 5 and becomes (0.6, 0.8).
  // Shorter input keeps its length, and one non-finite component zeroes the whole vector.
  EXPECT_EQ(Sim::SanitizeInput({3, 4}), engine::Vec2(0.6f, 0.8f));
  EXPECT_EQ(Sim::SanitizeInput({0.3f, 0.4f}), engine::Vec2(0.3f, 0.4f));
  EXPECT_EQ(Sim::SanitizeInput({kNaN, 0}), engine::Vec2(0.0f));
  EXPECT_EQ(Sim::SanitizeInput({0, kInf}), engine::Vec2(0.0f));
}

TEST(MovementSimulationTests, VelocityAndPositionClampSpeedAndTime) {
  EXPECT_EQ(Sim::CalculatePlanarVelocity({0, 1}, 6), engine::Vec3(0, 0, 6));
  EXPECT_EQ(Sim::CalculatePlanarVelocity({1, 0}, -3), engine::Vec3(0.0f));
  EXPECT_EQ(Sim::IntegratePosition({1, 2, 3}, {1, 0}, 5, 0.5f), engine::Vec3(3.5f, 2, 3));
  // A negative time step counts as zero, so the position stays; the line before moves x to 1 + 5 *
  // 0.5 = 3.5.
  EXPECT_EQ(Sim::IntegratePosition({1, 2, 3}, {1, 0}, 5, -1.0f), engine::Vec3(1, 2, 3));
}

// Yaw in degrees, zero along +z and growing toward +x, hence atan2 of x over z.
float YawOf(const engine::Quat& q) {
  const engine::Vec3 f = engine::ForwardOf(q);
  return std::atan2(f.x, f.z) * engine::Rad2Deg;
}

TEST(MovementSimulationTests, FacingTurnsAtMostSpeedTimesStepAndLandsExactly) {
  const engine::Quat start = engine::IdentityRotation();  // facing +z
  // Walking toward +x at 540°/s for one 0.02 s step turns 10.8°.
  const engine::Quat turned = Sim::IntegrateFacing(start, {1, 0}, {0, 0, 0}, false, 540, 720, 0.02f);
  EXPECT_NEAR(YawOf(turned), 10.8f, 0.01f);
  // Within reach it lands on the target exactly.
  const engine::Quat landed = Sim::IntegrateFacing(start, {0, 0}, {1, 0, 0}, true, 540, 720, 1.0f);
  EXPECT_NEAR(YawOf(landed), 90.0f, 1e-3f);
  EXPECT_NEAR(engine::AngleBetween(landed, engine::LookRotation({1, 0, 0})), 0.0f, 1e-3f);
  // Short walking input (length 0.1) does not turn; aiming flat-zero does not either.
  EXPECT_EQ(Sim::IntegrateFacing(start, {0.1f, 0}, {}, false, 540, 720, 0.02f), start);
  EXPECT_EQ(Sim::IntegrateFacing(start, {}, {0, 1, 0}, true, 540, 720, 0.02f), start);
  // Negative turn speed counts as 0.
  EXPECT_EQ(YawOf(Sim::IntegrateFacing(start, {1, 0}, {}, false, -5, 720, 0.02f)), 0.0f);
}

TEST(ImpactRulesTests, CalculateImpactAndMultiplier) {
  struct Case {
    // 315 and 310 are capped at 300, and a NaN or infinite operand counts as 0. The last case
    // shows that the current value is clamped before the sum: 500 becomes 300, and minus 100 gives
    // 200, not 400 cut to 300.
    float current, amount, expected;
  } cases[] = {{290, 25, 300}, {290, 20, 300}, {kNaN, 10, 10}, {40, kNaN, 40}, {10, -30, 0}, {0, kInf, 0}, {500, -100, 200}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(PlayerImpact::CalculateImpact(c.current, c.amount), c.expected) << c.current << "+" << c.amount;
  }
  // The multiplier is 1 plus a hundredth of the impact, so 150 gives 2.5. The impact is limited to
  // 300 here too, which holds 1000 at 4.
  EXPECT_FLOAT_EQ(PlayerImpact::CalculateKnockbackMultiplier(150), 2.5f);
  EXPECT_FLOAT_EQ(PlayerImpact::CalculateKnockbackMultiplier(300), 4.0f);
  EXPECT_FLOAT_EQ(PlayerImpact::CalculateKnockbackMultiplier(1000), 4.0f);
  EXPECT_FLOAT_EQ(PlayerImpact::CalculateKnockbackMultiplier(kNaN), 1.0f);
}

struct CueRecorder : engine::Component, ICombatFeedbackSink {
  int voidCues = 0;
  bool lastExposed = false;
  void VoidTransition(engine::Entity*, bool exposed) override {
    ++voidCues;
    lastExposed = exposed;
  }
};

TEST(HealthRulesTests, SetStateClampsAndReportsChanges) {
  engine::World world(engine::WorldOptions{.logEcho = false});
  engine::World::Scope scope(world);
  auto& go = world.GetScene().CreateEntity("p");
  auto& health = go.Add<ParticipantHealth>();
  auto& cues = go.Add<CueRecorder>();
  // The sink is set before the first SetState, so that the first cue is counted as well.
  CombatFeedback::SetSink(engine::MakeRef<ICombatFeedbackSink>(&cues));
  int changed = 0;
  health.Changed.Subscribe([&] { ++changed; });

  health.SetState(GameMode::OrvelleSurvival, kNaN, true);
  EXPECT_FLOAT_EQ(health.CurrentHealth(), 100.0f);
  EXPECT_TRUE(health.VoidExposed());
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(cues.voidCues, 1);
  health.SetState(GameMode::OrvelleSurvival, 100, true);  // same state: nothing
  EXPECT_EQ(changed, 1);
  health.SetState(GameMode::OrvelleSurvival, 0, false);  // leaving with no health: no cue
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(cues.voidCues, 1);
  health.SetState(GameMode::OrvelleSurvival, 20, true);
  EXPECT_EQ(cues.voidCues, 2);
  health.SetState(GameMode::SuddenSkorrun, 50, true);  // no health rules: never exposed
  EXPECT_FALSE(health.VoidExposed());
  EXPECT_FLOAT_EQ(health.CurrentHealth(), 50.0f);
  health.SetState(GameMode::OrvelleSurvival, 250, false);
  EXPECT_FLOAT_EQ(health.CurrentHealth(), 100.0f);
}

}  // namespace
}  // namespace game
