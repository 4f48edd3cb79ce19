// Blink: the destination rules and the body sweep on a scene with real physics.
#include <gtest/gtest.h>

#include "SpellSceneSupport.h"
#include "engine/core/Resources.h"
#include "game/arena/OrvelleCollapseController.h"

namespace game {
namespace {

using spelltest::SpellScene;
using R = GameplayRejectionReason;

constexpr engine::Vec3 North{0, 0, 1};
constexpr engine::Vec3 East{1, 0, 0};

TEST(BlinkRulesTest, CalculateDestinationClampsToTheSquareAndKeepsTheHeight) {
  const engine::Vec3 centre{0, 0, 0};
  struct Case {
    engine::Vec3 origin, direction;
    float distance, extent;
    engine::Vec3 expected;
  };
  for (const Case& c : {
           Case{{0, 1, 0}, {0, 0, 2}, 4, 9, {0, 1, 4}},
           Case{{0, 1, 0}, {3, 7, 4}, 5, 9, {3, 1, 4}},         // height dropped, then normalised
           Case{{8, 1, 0}, {1, 0, 0}, 4, 9, {9, 1, 0}},         // clamped to the square
           Case{{9, 1, 0}, {1, 0, 0}, 4, 9, {9, 1, 0}},         // from the edge: no way on
           Case{{12, 1, -12}, {0, 0, 1}, -3, 9, {9, 1, -9}},    // negative distance: the origin, clamped
           Case{{2, 1, 2}, {0, 1, 0}, 4, 9, {2, 1, 2}},         // no ground direction
           Case{{2, 1, 2}, {1, 0, 0}, 4, -1, {0, 1, 0}},        // negative extent counts as 0
       }) {
    const engine::Vec3 d = MovementSpellExecutor::CalculateDestination(c.origin, c.direction, c.distance, centre, c.extent);
    EXPECT_NEAR(d.x, c.expected.x, 1e-5f);
    EXPECT_EQ(d.y, c.expected.y);
    EXPECT_NEAR(d.z, c.expected.z, 1e-5f);
  }
}

TEST(BlinkRulesTest, FromTheVoidABlinkMustLeadBackOntoThePlatform) {
  // Inside the platform anything goes.
  EXPECT_TRUE(MovementSpellExecutor::IsRecoveryDestinationInRange({0, 1, 0}, {30, 1, 0}, East, 4));
  // From outside: within range, forward, and back inside by the hysteresis (9.92).
  EXPECT_TRUE(MovementSpellExecutor::IsRecoveryDestinationInRange({12, 1, 0}, {9, 1, 0}, -East, 4));
  EXPECT_FALSE(MovementSpellExecutor::IsRecoveryDestinationInRange({12, 1, 0}, {9.95f, 1, 0}, -East, 4));
  EXPECT_FALSE(MovementSpellExecutor::IsRecoveryDestinationInRange({12, 1, 0}, {7, 1, 0}, -East, 4));  // too far
  EXPECT_FALSE(MovementSpellExecutor::IsRecoveryDestinationInRange({12, 1, 0}, {9, 1, 0}, East, 4));   // backward
  EXPECT_FALSE(MovementSpellExecutor::IsRecoveryDestinationInRange({12, 1, 0}, {12, 1, 0}, -East, 4));
}

struct BlinkScene : ::testing::Test {
  SpellScene s;
  PlayerElimination* wizard = nullptr;
  void Build(const engine::Vec3& at = {0, 1, 0}, GameMode mode = GameMode::OrvelleSurvival) {
    ASSERT_TRUE(s.authority->TryConfigureRules(mode));
    wizard = &s.AddWizard("Blinker", at, 0, {SpellId::Blink});
  }
  void StartScene() {
    s.Configure({wizard});
    s.Step(5);
  }
  MovementSpellExecutor& Executor() { return *wizard->Find<MovementSpellExecutor>(); }
  engine::Vec3 Position() { return SpellScene::Position(*wizard); }
};

TEST_F(BlinkScene, BlinksItsFullDistanceOverGroundAndLowLedges) {
  Build();
  s.AddBox("Ledge", {0, 0.02f, 2}, {3, 0.04f, 0.5f});  // top 0.04 above the floor
  StartScene();
  const engine::Vec3 start = Position();
  ASSERT_FLOAT_EQ(SpellScene::Slot(*wizard, 1).BlinkDistance(), 5.0f);
  ASSERT_TRUE(s.Cast(*wizard, 1, North).Accepted);
  EXPECT_NEAR(Position().z, 5.0f, 1e-3f);
  EXPECT_NEAR(Position().y, start.y, 1e-4f);
  EXPECT_TRUE(Executor().HasLastBlink());
  EXPECT_NEAR(Executor().LastBlinkOrigin().z, start.z, 1e-4f);
  EXPECT_NEAR(Executor().LastBlinkDestination().z, 5.0f, 1e-3f);
  EXPECT_EQ(s.cues->blinks, 1);
  EXPECT_GT(SpellScene::Caster(*wizard).GetRemainingCooldown(1), 0.0f);
}

TEST_F(BlinkScene, StopsJustShortOfAPillar) {
  Build();
  s.AddPillar(0, 3.0f);  // its near face at z = 2.5
  StartScene();
  ASSERT_TRUE(s.Cast(*wizard, 1, North).Accepted);
  // The sweep capsule's radius is 0.8 of the body's 0.5: it touches the face at z = 2.1.
  EXPECT_NEAR(Position().z, 2.05f, 0.01f);
  EXPECT_NEAR(Position().x, 0.0f, 1e-4f);
}

TEST_F(BlinkScene, FailsWhenAPillarTouchesTheStart) {
  Build();
  s.AddPillar(0, 0.92f);  // face at 0.42: within the sweep's 0.05 stop distance
  s.Configure({wizard});
  const engine::Vec3 start = Position();
  const SpellCastResult result = s.CastOnce(*wizard, 1, North);
  EXPECT_FALSE(result.Accepted);
  EXPECT_EQ(result.RejectionReason, R::ExecutionFailed);
  EXPECT_EQ(Position(), start);
  EXPECT_EQ(SpellScene::Caster(*wizard).GetRemainingCooldown(1), 0.0f);
  EXPECT_FALSE(Executor().HasLastBlink());
  EXPECT_EQ(s.cues->blinks, 0);

  // The preview of a blink blocked at once shows the wizard staying put.
  engine::Vec3 preview;
  EXPECT_TRUE(SpellScene::Caster(*wizard).TryGetPreviewDestination(1, North, preview));
  EXPECT_EQ(preview, start);
}

TEST_F(BlinkScene, AimedAtTheEdgeFromTheEdgeGoesNowhere) {
  Build({9, 1, 0});
  StartScene();
  EXPECT_EQ(s.CastOnce(*wizard, 1, East).RejectionReason, R::ExecutionFailed);
  EXPECT_NEAR(Position().x, 9.0f, 1e-3f);
}

TEST_F(BlinkScene, PreviewShowsWhereTheBlinkWouldEndWithoutMovingAnything) {
  Build();
  s.AddPillar(0, 3.0f);
  StartScene();
  const engine::Vec3 start = Position();
  engine::Vec3 preview;
  ASSERT_TRUE(SpellScene::Caster(*wizard).TryGetPreviewDestination(1, North, preview));
  EXPECT_NEAR(preview.z, 2.05f, 0.01f);
  EXPECT_EQ(Position(), start);
  ASSERT_TRUE(s.Cast(*wizard, 1, North).Accepted);
  EXPECT_NEAR(Position().z, preview.z, 1e-4f);
}

TEST_F(BlinkScene, AnotherWizardAtTheEndStopsTheBlinkBeforeIt) {
  Build();
  PlayerElimination& other = s.AddParticipant("Other", {0, 1, 4}, 1);
  s.Configure({wizard, &other});
  s.Step(5);
  ASSERT_TRUE(s.Cast(*wizard, 1, North).Accepted);
  // The other's face is at z = 3.5; the sweep capsule (radius 0.4) stops 0.05 before it.
  EXPECT_NEAR(Position().z, 3.05f, 0.01f);
}

// Off the platform's edge: survival only lets a blink lead back; SuddenSkorrun lets it go
// wherever the sweep allows.
TEST_F(BlinkScene, BlinkingAlongTheEdgeFromTheVoidDependsOnTheMode) {
  for (const GameMode mode : {GameMode::OrvelleSurvival, GameMode::SuddenSkorrun}) {
    SCOPED_TRACE(static_cast<int>(mode));
    SpellScene scene;
    ASSERT_TRUE(scene.authority->TryConfigureRules(mode));
    PlayerElimination& w = scene.AddWizard("Blinker", {10.5f, 1, 0}, 0, {SpellId::Blink});
    scene.Configure({&w});
    scene.Step(2);
    // The clamp pulls the end point to x = 9, which stretches the blink beyond its range.
    const SpellCastResult result = scene.CastOnce(w, 1, North);
    if (mode == GameMode::OrvelleSurvival) {
      EXPECT_EQ(result.RejectionReason, R::ExecutionFailed);
      EXPECT_NEAR(SpellScene::Position(w).x, 10.5f, 1e-3f);
    } else {
      ASSERT_TRUE(result.Accepted);
      EXPECT_NEAR(SpellScene::Position(w).x, 9.0f, 1e-3f);
      EXPECT_NEAR(SpellScene::Position(w).z, 5.0f, 1e-3f);
    }
  }
}

TEST_F(BlinkScene, FromTheVoidABlinkBackOntoThePlatformClearsTheExposure) {
  Build({10.5f, 1, 0});
  StartScene();
  auto& health = *wizard->Find<ParticipantHealth>();
  s.Step(3);
  ASSERT_TRUE(health.VoidExposed());
  ASSERT_TRUE(s.Cast(*wizard, 1, -East).Accepted);
  EXPECT_NEAR(Position().x, 5.5f, 1e-3f);
  EXPECT_FALSE(health.VoidExposed());
}

// A collapsing arena whose only pillars stand in its four corners (so every rotation and mirror
// of the layout looks the same), with the wizard on its ground (top at 0.5).
struct CollapsingBlinkScene : ::testing::Test {
  SpellScene s;
  OrvelleCollapseController* arena = nullptr;
  PlayerElimination* wizard = nullptr;
  void SetUp() override {
    s.world.GetResources().Register(
        "ArenaCatalog",
        {{"arenas",
          {{{"arenaId", 7},
            {"displayName", "Corner Yard"},
            {"sockets", {{7, 7}, {-7, 7}, {7, -7}, {-7, -7}}},
            {"layouts", {{{"id", 1}, {"sockets", {0, 1, 2, 3}}}}},
            {"twoPlayerSpawns", {{-7.5, 1.2, 0}, {7.5, 1.2, 0}}},
            {"threePlayerSpawns", {{-7.5, 1.2, 0}, {7.5, 1.2, 0}, {0, 1.2, 7.5}}},
            {"fourPlayerSpawns", {{-7.5, 1.2, 0}, {7.5, 1.2, 0}, {0, 1.2, 7.5}, {0, 1.2, -7.5}}}}}}});
    arena = &s.scene.CreateEntity("Arena").Add<OrvelleCollapseController>();
    s.authority->SetArena(arena);
    arena->PrepareRound(GameMode::OrvelleSurvival, true, 1);
    ASSERT_TRUE(arena->IsDynamic());
    wizard = &s.AddWizard("Blinker", {8, 1.5f, 0}, 0, {SpellId::Blink});
    s.Configure({wizard});
    s.Step(5);
  }
};

TEST_F(CollapsingBlinkScene, TheDestinationIsClampedToTheSafeRegionLessOne) {
  ASSERT_FLOAT_EQ(arena->BlinkExtent(), 11.0f);
  ASSERT_TRUE(s.Cast(*wizard, 1, East).Accepted);
  EXPECT_NEAR(SpellScene::Position(*wizard).x, 11.0f, 1e-3f);
  // From the clamp's edge there is nowhere further to go.
  EXPECT_EQ(s.Cast(*wizard, 1, East).RejectionReason, R::ExecutionFailed);
  // The other way is open.
  ASSERT_TRUE(s.Cast(*wizard, 1, -East).Accepted);
  EXPECT_NEAR(SpellScene::Position(*wizard).x, 6.0f, 1e-3f);
}

}  // namespace
}  // namespace game
