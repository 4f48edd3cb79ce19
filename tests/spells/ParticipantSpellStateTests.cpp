/*
 * Checks the timed effects kept on a participant: shield, reflection, gravity field and meteor.
 * The setters store end times after replacing unusable values, and the active queries compare
 * those times with the clock when they are asked, so no per-frame update is needed. That clock is
 * the world's scaled game time until a network source is installed. Expired values stay readable
 * until they are cleared or overwritten.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/contracts/SimulationClock.h"
#include "game/spells/ParticipantSpellState.h"

namespace {

using namespace game;
using engine::Vec3;

// The world and its scope come before the application and the component, because the component is
// created in the world's scene and the static clock reads the current world.
struct SpellStateFixture : ::testing::Test {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  ParticipantSpellState& state = world.GetScene().CreateEntity("Participant").Add<ParticipantSpellState>();
};

TEST_F(SpellStateFixture, ClockIsScaledGameTimeUntilANetworkSourceIsInstalled) {
  app.RunFor(1.0);
  const double gameTime = world.GetTime().GameTimeAsDouble();
  EXPECT_GT(gameTime, 0.9);
  EXPECT_DOUBLE_EQ(ParticipantSpellState::Clock(), gameTime);

  world.GetTime().SetTimeScale(0.0f);  // the offline pause freezes effects
  app.RunFor(1.0);
  EXPECT_DOUBLE_EQ(ParticipantSpellState::Clock(), gameTime);

  double serverTime = 5000.25;
  // The source captures the local variable by reference, so each later assignment moves the clock
  // without installing the source again.
  SimulationClock::SetNetworkSource([&] { return serverTime; });
  EXPECT_DOUBLE_EQ(ParticipantSpellState::Clock(), 5000.25);
  serverTime = std::numeric_limits<double>::quiet_NaN();  // a broken source never freezes effects at NaN
  EXPECT_DOUBLE_EQ(ParticipantSpellState::Clock(), gameTime);
  SimulationClock::ClearNetworkSource();
  EXPECT_DOUBLE_EQ(ParticipantSpellState::Clock(), gameTime);
}

TEST_F(SpellStateFixture, ReflectionMustEndWithinTheShield) {
  struct Case {
    double shield;
    double reflection;
    double stored;
  };
  // A reflection that would outlast the shield is dropped to 0, not cut to the shield's end: 12
  // against a shield of 10 stores 0. Ending together at 10 is allowed, and a negative time becomes
  // 0.
  const Case cases[] = {{10.0, 12.0, 0.0}, {10.0, 10.0, 10.0}, {10.0, -1.0, 0.0}, {10.0, 9.5, 9.5}, {10.0, 0.0, 0.0}};
  for (const Case& c : cases) {
    state.SetShieldWithReflection(c.shield, c.reflection);
    EXPECT_DOUBLE_EQ(state.ShieldExpiresAt(), c.shield);
    EXPECT_DOUBLE_EQ(state.ReflectionExpiresAt(), c.stored) << c.reflection;
  }
  state.SetShield(4.0);
  EXPECT_DOUBLE_EQ(state.ReflectionExpiresAt(), 0.0);
}

TEST_F(SpellStateFixture, EffectsAreActiveUntilTheClockReachesThem) {
  double now = 100.0;
  SimulationClock::SetNetworkSource([&] { return now; });
  state.SetShieldWithReflection(101.0, 100.2);
  state.SetGravity(Vec3(1.0f, 0.0f, 2.0f), 3.5f, 102.0);
  state.SetMeteor(Vec3(-1.0f, 0.5f, 0.0f), 2.0f, 100.9);
  EXPECT_TRUE(state.ShieldActive());
  EXPECT_TRUE(state.ReflectionActive());
  EXPECT_TRUE(state.GravityActive());
  EXPECT_TRUE(state.MeteorActive());

  now = 100.2;  // the reflection window includes its last instant
  EXPECT_TRUE(state.ReflectionActive());
  now = 100.5;
  EXPECT_FALSE(state.ReflectionActive());
  EXPECT_TRUE(state.ShieldActive());
  // The shield ends at exactly 101.0, while the reflection above still counted at its own end time
  // of 100.2.
  now = 101.0;
  EXPECT_FALSE(state.ShieldActive());
  EXPECT_FALSE(state.MeteorActive());
  EXPECT_TRUE(state.GravityActive());
  now = 102.0;
  EXPECT_FALSE(state.GravityActive());
  EXPECT_EQ(state.GravityCenter(), Vec3(1.0f, 0.0f, 2.0f));  // timers never clear themselves
}

TEST_F(SpellStateFixture, BadValuesCannotLeaveAnEndlessOrNegativeEffect) {
  const double inf = std::numeric_limits<double>::infinity();
  // The clock would never reach an infinite end time, so such a shield must not start at all.
  state.SetShield(inf);
  EXPECT_FALSE(state.ShieldActive());
  // The end time of 50 lies ahead of the clock, yet a field whose radius has been raised from -2
  // to 0 does not count as active.
  state.SetGravity(Vec3(0.0f), -2.0f, 50.0);
  EXPECT_FLOAT_EQ(state.GravityRadius(), 0.0f);
  EXPECT_FALSE(state.GravityActive());
  // Center, radius and impact time are all unusable here, and each of them is stored as zero.
  state.SetMeteor(Vec3(std::numeric_limits<float>::quiet_NaN()), std::numeric_limits<float>::quiet_NaN(), inf);
  EXPECT_FLOAT_EQ(state.MeteorRadius(), 0.0f);
  EXPECT_DOUBLE_EQ(state.MeteorImpactsAt(), 0.0);
  EXPECT_EQ(state.MeteorCenter(), Vec3(0.0f));
}

TEST_F(SpellStateFixture, ClearingDropsEveryEffect) {
  state.SetShieldWithReflection(9.0, 8.0);
  state.SetGravity(Vec3(1.0f), 2.0f, 9.0);
  state.SetMeteor(Vec3(2.0f), 1.5f, 9.0);
  state.SetLastRewindOrigin(Vec3(3.0f, 0.0f, 4.0f));
  // Clearing the gravity field must not touch the meteor, whose radius is still 1.5 afterwards.
  state.ClearGravity();
  EXPECT_FLOAT_EQ(state.GravityRadius(), 0.0f);
  EXPECT_DOUBLE_EQ(state.GravityExpiresAt(), 0.0);
  EXPECT_FLOAT_EQ(state.MeteorRadius(), 1.5f);
  state.ClearMeteor();
  EXPECT_EQ(state.MeteorCenter(), Vec3(0.0f));
  // Clear covers the shield, the reflection and the rewind origin as well, which neither of the
  // two calls above resets.
  state.Clear();
  EXPECT_DOUBLE_EQ(state.ShieldExpiresAt(), 0.0);
  EXPECT_DOUBLE_EQ(state.ReflectionExpiresAt(), 0.0);
  EXPECT_EQ(state.LastRewindOrigin(), Vec3(0.0f));
}

}  // namespace
