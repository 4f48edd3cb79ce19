/*
 * Checks a trail that records where an object has been and draws it as a ribbon that narrows and
 * fades with age. The fixture owns a world, a moving body with a trail and a camera looking
 * straight down. Tests move the body, step the clock by hand and then read the stored points, or
 * build a frame and read the ribbon's vertices. Point 0 is the newest and follows the body, and
 * higher numbers are older. The first test covers the width curve by itself.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/TrailRenderer.h"

namespace {

using engine::Color;
using engine::TrailRenderer;
using engine::Vec2;
using engine::Vec3;

constexpr float Nan = std::numeric_limits<float>::quiet_NaN();

TEST(WidthCurve, InterpolatesBetweenSortedKeysAndHoldsBeyondThem) {
  engine::WidthCurve curve;
  EXPECT_EQ(curve.Evaluate(0.3f), 1.0f) << "no keys";
  // The keys are given out of order, and the curve has to sort them before it can interpolate.
  ASSERT_TRUE(curve.SetKeys({{1.0f, 0.015f}, {0.0f, 0.32f}, {0.5f, 0.2f}}));
  // At 0.25 the curve is halfway between 0.32 and 0.2, which is 0.26. At 0.75 it is halfway
  // between 0.2 and 0.015, which is 0.1075.
  const struct {
    float t, width;
  } cases[] = {{-1.0f, 0.32f}, {0.0f, 0.32f}, {0.25f, 0.26f}, {0.5f, 0.2f}, {0.75f, 0.1075f}, {1.0f, 0.015f}, {2.0f, 0.015f}};
  for (const auto& c : cases) EXPECT_NEAR(curve.Evaluate(c.t), c.width, 1e-5f) << c.t;
  EXPECT_FALSE(curve.SetKeys({{0.0f, 1.0f}, {Nan, 2.0f}}));
  EXPECT_NEAR(curve.Evaluate(0.25f), 0.26f, 1e-5f) << "a refused key set leaves the curve";
  EXPECT_NEAR(engine::WidthCurve::Linear(2.0f, 0.0f).Evaluate(0.25f), 1.5f, 1e-6f);
}

// A trail on an object moved by hand, on the world's manual clock.
struct TrailScene : ::testing::Test {
  // The order of declaration matters: the later members are initialised from world, and trail is
  // added to body.
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Entity& body = world.GetScene().CreateEntity("Body");
  TrailRenderer& trail = body.Add<TrailRenderer>();
  engine::RenderFrame frame;

  TrailScene() {
    auto& eye = world.GetScene().CreateEntity("Camera");
    // The view is vertical, so the second direction has to be something other than vertical to fix
    // the camera's roll.
    eye.GetTransform().SetPositionAndRotation({0, 20, 0}, engine::LookRotation({0, -1, 0}, engine::Forward));
    eye.Add<engine::Camera>();
    trail.SetTime(1.0f);
    trail.SetMinVertexDistance(0.5f);
  }
  // The position is set before the frame runs, so the trail samples the new place in that same
  // step.
  void MoveAndStep(Vec3 to, double seconds = 0.1) {
    body.GetTransform().SetPosition(to);
    app.Frame(seconds);
  }
  void Build() { engine::BuildRenderFrame(world.GetScene(), world.Slot<engine::RenderSettings>(), 640, 360, 0.0f, frame); }
};

TEST_F(TrailScene, KeepsPointsPastTheMinimumDistanceAndTheHeadFollows) {
  MoveAndStep({0, 0, 0});
  MoveAndStep({0.2f, 0, 0});  // too close: only the head moves
  ASSERT_EQ(trail.PointCount(), 2);
  EXPECT_EQ(trail.PointPosition(0), Vec3(0.2f, 0, 0));
  EXPECT_EQ(trail.PointPosition(1), Vec3(0, 0, 0));
  MoveAndStep({0.4f, 0, 0});
  EXPECT_EQ(trail.PointCount(), 2) << "the head is replaced, not added";
  MoveAndStep({0.6f, 0, 0});  // 0.6 from the last kept point
  ASSERT_EQ(trail.PointCount(), 2);
  EXPECT_EQ(trail.PointPosition(0), Vec3(0.6f, 0, 0));
  MoveAndStep({1.2f, 0, 0});
  // Each move of 0.6 exceeds the minimum of 0.5, so the points left are 1.8, 1.2, 0.6 and 0.
  MoveAndStep({1.8f, 0, 0});
  ASSERT_EQ(trail.PointCount(), 4);
  EXPECT_EQ(trail.PointPosition(3), Vec3(0, 0, 0)) << "oldest last";
}

TEST_F(TrailScene, PointsAgeOnGameTimeAndExpire) {
  // Steps of 0.2 seconds leave the five points aged 0, 0.2, 0.4, 0.6 and 0.8.
  for (int i = 0; i < 5; ++i) MoveAndStep({float(i), 0, 0}, 0.2);
  ASSERT_EQ(trail.PointCount(), 5);
  EXPECT_EQ(trail.PointAge(0), 0.0f) << "the head is the object";
  EXPECT_NEAR(trail.PointAge(2), 0.4f, 1e-4f);
  EXPECT_NEAR(trail.PointAge(4), 0.8f, 1e-4f);
  // Paused: nothing ages, nothing expires.
  world.GetTime().SetTimeScale(0.0f);
  // Six seconds pass on the clock, far beyond the lifetime of one second, yet scaled time stands
  // still.
  for (int i = 0; i < 30; ++i) app.Frame(0.2);
  EXPECT_EQ(trail.PointCount(), 5);
  EXPECT_NEAR(trail.PointAge(4), 0.8f, 1e-4f);
  world.GetTime().SetTimeScale(1.0f);
  // Half a second more takes the older ages to 0.7, 0.9, 1.1 and 1.3. The last two expire, and the
  // head stays at 0 because it is still the object.
  for (int i = 0; i < 5; ++i) app.Frame(0.1);  // the two oldest pass one second
  EXPECT_EQ(trail.PointCount(), 3);
  // Not emitting: no new points, the rest fade out (the head ages too).
  trail.SetEmitting(false);
  MoveAndStep({9, 0, 0}, 0.1);
  // The head stays at the last emitted place, 4, although the body is now at 9.
  EXPECT_EQ(trail.PointPosition(0), Vec3(4, 0, 0));
  EXPECT_GT(trail.PointAge(0), 0.0f);
  for (int i = 0; i < 10; ++i) app.Frame(0.1);
  EXPECT_EQ(trail.PointCount(), 0);
}

TEST_F(TrailScene, WidthFollowsTheCurveAndColourBlendsFromHeadToTail) {
  trail.SetWidthCurve({{0.0f, 0.32f}, {1.0f, 0.015f}});
  trail.SetWidthMultiplier(2.0f);
  trail.SetStartColor({1, 0.5f, 0, 0.85f});
  trail.SetEndColor({1, 0.5f, 0, 0.0f});
  // The ages come out as 0, 0.25 and 0.5 of the one second lifetime, and these are the positions
  // looked up on the curve. Going by distance would give 0, 0.5 and 1.
  for (int i = 0; i < 3; ++i) MoveAndStep({0, 0, float(i)}, 0.25);  // along +z, seen from above
  Build();
  ASSERT_EQ(frame.lineVertices.size(), 6u);
  ASSERT_EQ(frame.lineIndices.size(), 12u);
  auto width = [&](int i) { return glm::length(frame.lineVertices[2 * i + 1].position - frame.lineVertices[2 * i].position); };
  EXPECT_NEAR(width(0), 0.64f, 1e-4f) << "head: curve at 0 times 2";
  EXPECT_NEAR(width(1), 2.0f * (0.32f + (0.015f - 0.32f) * 0.25f), 1e-4f);
  EXPECT_NEAR(width(2), 2.0f * (0.32f + (0.015f - 0.32f) * 0.5f), 1e-4f);
  EXPECT_NEAR(frame.lineVertices[0].color.a, 0.85f, 1e-5f);
  // Vertex 4 belongs to the oldest point, which is halfway through its life and so has half the
  // alpha.
  EXPECT_NEAR(frame.lineVertices[4].color.a, 0.85f * 0.5f, 1e-5f);
  // The ribbon lies across the motion and across the view (the camera looks down): along x.
  const Vec3 across = frame.lineVertices[1].position - frame.lineVertices[0].position;
  EXPECT_NEAR(std::abs(across.x), width(0), 1e-4f);
  EXPECT_NEAR(across.y, 0.0f, 1e-5f);
}

TEST_F(TrailScene, ClearForgetsThePathSoATeleportDrawsNoStreak) {
  MoveAndStep({0, 0, 0});
  MoveAndStep({1, 0, 0});
  body.GetTransform().SetPosition({50, 0, 0});  // move, then clear
  // Without this the next frame would join x = 1 to x = 50 with one long streak.
  trail.Clear();
  app.Frame(0.1);
  EXPECT_EQ(trail.PointCount(), 1);
  Build();
  EXPECT_TRUE(frame.lineVertices.empty()) << "a single point draws nothing";
  MoveAndStep({51, 0, 0});
  Build();
  ASSERT_EQ(frame.lineVertices.size(), 4u);
  // All vertices lie near 50 and 51, so nothing from the old path is left.
  for (const auto& v : frame.lineVertices) EXPECT_GT(v.position.x, 49.0f);
}

TEST_F(TrailScene, NonFinitePositionsAreSkippedAndNothingBadIsDrawn) {
  MoveAndStep({0, 0, 0});
  MoveAndStep({Nan, 0, 0});
  MoveAndStep({1, 0, 0});
  MoveAndStep({2, Nan, 0});
  // Of the four moves, only those to x = 0 and x = 1 are kept.
  ASSERT_EQ(trail.PointCount(), 2);
  Build();
  ASSERT_EQ(frame.lineVertices.size(), 4u);
  for (const auto& v : frame.lineVertices) EXPECT_TRUE(engine::IsFinite(v.position));
  // The points stay stored, but a width that is not a number leaves nothing to draw.
  trail.SetWidthMultiplier(Nan);
  Build();
  EXPECT_TRUE(frame.lineVertices.empty());
  trail.SetWidthMultiplier(1.0f);
  trail.SetTime(Nan);
  MoveAndStep({3, 0, 0});
  EXPECT_EQ(trail.PointCount(), 0) << "a broken lifetime keeps nothing";
}

TEST_F(TrailScene, TheRingDropsTheOldestAndNeverGrows) {
  trail.SetMaxPoints(8);
  trail.SetTime(100.0f);
  // The moves take 5 seconds in all against a lifetime of 100, so only the limit of 8 can drop
  // points. Those left are 49 down to 42.
  for (int i = 0; i < 50; ++i) MoveAndStep({float(i), 0, 0});
  ASSERT_EQ(trail.PointCount(), 8);
  EXPECT_EQ(trail.PointPosition(0), Vec3(49, 0, 0));
  EXPECT_EQ(trail.PointPosition(7), Vec3(42, 0, 0));
  // Warmed up: building frames reuses the frame's buffers.
  Build();
  // An unchanged address and capacity after 30 more builds show that the buffer was not
  // reallocated.
  const auto* vertices = frame.lineVertices.data();
  const auto capacity = frame.lineVertices.capacity();
  for (int i = 50; i < 80; ++i) {
    MoveAndStep({float(i), 0, 0});
    Build();
  }
  EXPECT_EQ(frame.lineVertices.data(), vertices);
  EXPECT_EQ(frame.lineVertices.capacity(), capacity);
  // The limit is raised to 2, the fewest points that can form a segment.
  trail.SetMaxPoints(-3);
  EXPECT_EQ(trail.MaxPoints(), 2);
}

TEST_F(TrailScene, MaterialTintsAndAHiddenTrailDrawsNothing) {
  trail.SetSharedMaterial(engine::Material::Unlit("tint", {0.5f, 1, 1, 1}));
  MoveAndStep({0, 0, 0});
  MoveAndStep({1, 0, 0});
  Build();
  ASSERT_FALSE(frame.lineVertices.empty());
  // The material's red of 0.5 multiplies the trail's own colour.
  EXPECT_NEAR(frame.lineVertices[0].color.r, 0.5f, 1e-5f);
  // The frame still holds the ribbon from the first build, so this also shows that a new build
  // removes old vertices.
  trail.SetEnabled(false);
  Build();
  EXPECT_TRUE(frame.lineVertices.empty());
}

}  // namespace
