/*
 * Checks the engine's rotations, noise and smoothing by properties more than by stored results:
 * round trips, unit length, staying in range, never overshooting. Angles are in degrees, and
 * results are compared with tolerances because they pass through float trigonometry. The functions
 * that get NaN or infinity here must answer with a defined neutral value, such as the identity
 * rotation, the midpoint of the noise or the unchanged position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace {

using engine::Quat;
using engine::Vec3;

constexpr float Nan = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Compares each axis by itself, so the tolerance is not a limit on the distance. The label tells
// apart cases that share this line.
void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(Euler, OrderIsRollThenPitchThenYaw) {
  // Yaw 90 turns forward to +x; pitch 90 turns forward down; roll 90 turns up toward -x.
  ExpectNear(engine::Rotate(engine::EulerToRotation({0, 90, 0}), engine::Forward), {1, 0, 0}, 1e-5f, "yaw");
  ExpectNear(engine::Rotate(engine::EulerToRotation({90, 0, 0}), engine::Forward), {0, -1, 0}, 1e-5f, "pitch");
  ExpectNear(engine::Rotate(engine::EulerToRotation({0, 0, 90}), engine::Up), {-1, 0, 0}, 1e-5f, "roll");
  // Pitch then yaw: forward dips, then swings to +x.
  ExpectNear(engine::Rotate(engine::EulerToRotation({45, 90, 0}), engine::Forward),
             {std::sqrt(0.5f), -std::sqrt(0.5f), 0}, 1e-5f, "pitch and yaw");
  // A turn about y alone must agree with YawRotation, so the two cannot differ in sign or unit.
  EXPECT_NEAR(engine::AngleBetween(engine::EulerToRotation({0, 37, 0}), engine::YawRotation(37)), 0.0f, 0.05f);
}

TEST(Euler, RoundTripsThroughTheQuaternion) {
  // The pitch stays short of 90 degrees either way, so the same three angles can be expected back.
  // Yaw and roll go close to the ends of their range, where a wrap would show.
  const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {-45, 170, -120}, {89, -90, 5}, {-30, 180, 0}, {60, -179, 179}};
  for (const Vec3& angles : cases) {
    const Vec3 back = engine::RotationToEuler(engine::EulerToRotation(angles));
    ExpectNear(back, angles, 0.02f, "round trip");
    // Whatever the angles, they describe the same rotation.
    EXPECT_NEAR(engine::AngleBetween(engine::EulerToRotation(back), engine::EulerToRotation(angles)), 0.0f, 0.05f);
  }
  // Straight down: yaw and roll share an axis; the angles still give the same rotation.
  const Quat down = engine::EulerToRotation({90, 30, 40});
  const Vec3 locked = engine::RotationToEuler(down);
  // Only the pitch is compared. Yaw and roll may come back split in another way, so the next line
  // compares whole rotations.
  EXPECT_NEAR(locked.x, 90.0f, 0.05f);
  EXPECT_NEAR(engine::AngleBetween(engine::EulerToRotation(locked), down), 0.0f, 0.1f);
  ExpectNear(engine::RotationToEuler(Quat(Nan, 0, 0, 0)), {0, 0, 0}, 0.0f, "non-finite");
}

TEST(FromToRotation, TurnsOneDirectionOntoAnother) {
  // Lengths differ within some pairs, since only direction counts. The two opposite pairs have no
  // unique axis to turn about, and in the last pair there is nothing to turn.
  const Vec3 pairs[][2] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 2}, {3, 0, 3}}, {{1, 2, 3}, {-2, 0.5f, 1}},
                           {{0, 0, 1}, {0, 0, -5}}, {{0, 1, 0}, {0, -1, 0}}, {{2, 0, 0}, {4, 0, 0}}};
  for (const auto& pair : pairs) {
    const Quat q = engine::FromToRotation(pair[0], pair[1]);
    ExpectNear(engine::Rotate(q, glm::normalize(pair[0])), glm::normalize(pair[1]), 1e-4f, "from onto to");
    // A quaternion that is not of unit length would scale what it rotates.
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
  }
  // Shortest arc: a perpendicular axis turns by 90 degrees exactly.
  EXPECT_NEAR(engine::AngleBetween(engine::FromToRotation({1, 0, 0}, {0, 0, 1}), engine::IdentityRotation()), 90.0f, 0.05f);
  // A zero or non-finite vector has no direction. Each one is tried on both sides, and the
  // identity is expected.
  for (const Vec3& bad : {Vec3(0.0f), Vec3(Nan, 0, 0), Vec3(Inf, 1, 1)}) {
    EXPECT_EQ(engine::FromToRotation(bad, {0, 1, 0}), engine::IdentityRotation());
    EXPECT_EQ(engine::FromToRotation({0, 1, 0}, bad), engine::IdentityRotation());
  }
}

TEST(Transform, InverseTransformDirectionUndoesRotationOnly) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  auto& parent = world.GetScene().CreateEntity("Parent");
  auto& child = world.GetScene().CreateEntity("Child", &parent.GetTransform());
  parent.GetTransform().SetPositionAndRotation({5, 1, 2}, engine::YawRotation(90));
  parent.GetTransform().SetLocalScale({3, 3, 3});
  // Pitches the child under a yawed parent, so the inverse has to undo both rotations in the right
  // order.
  child.GetTransform().SetLocalRotation(engine::EulerToRotation({30, 0, 0}));
  const engine::Transform& t = child.GetTransform();
  const Vec3 world_dir(0.3f, -2.0f, 1.5f);
  const Vec3 local = t.InverseTransformDirection(world_dir);
  ExpectNear(t.TransformDirection(local), world_dir, 1e-5f, "round trip");
  // The parent's scale of 3 would show up here as a length a third or three times as large.
  EXPECT_NEAR(glm::length(local), glm::length(world_dir), 1e-5f) << "scale and position play no part";
  ExpectNear(parent.GetTransform().InverseTransformDirection({1, 0, 0}), {0, 0, 1}, 1e-5f, "yawed parent: its forward is world +x");
}

TEST(PerlinNoise, SmoothDeterministicAndInRange) {
  // Each starts at the opposite end of the range, so the first sample can replace it.
  float low = 1.0f, high = 0.0f;
  double sum = 0.0;
  int samples = 0;
  for (int i = 0; i < 200; ++i) {
    for (int j = 0; j < 200; ++j) {
      // The steps are not whole numbers, so the samples fall at many different places inside the
      // cells. x runs from -17 to about 17.4 and covers negative coordinates too.
      const float x = float(i) * 0.173f - 17.0f, y = float(j) * 0.219f + 3.0f;
      const float n = engine::PerlinNoise(x, y);
      ASSERT_GE(n, 0.0f);
      ASSERT_LE(n, 1.0f);
      EXPECT_EQ(n, engine::PerlinNoise(x, y));
      // Smooth: a tiny step moves it a little.
      ASSERT_LT(std::fabs(engine::PerlinNoise(x + 0.001f, y) - n), 0.01f);
      low = std::min(low, n);
      high = std::max(high, n);
      sum += n;
      ++samples;
    }
  }
  EXPECT_LT(low, 0.25f) << "it spreads over the range";
  EXPECT_GT(high, 0.75f);
  EXPECT_NEAR(sum / samples, 0.5, 0.05);
  EXPECT_EQ(engine::PerlinNoise(3.0f, 7.0f), 0.5f) << "lattice points are the midpoint";
  // Both points are the middle of a cell, one cell apart, so a pattern repeating in every cell
  // would fail.
  EXPECT_NE(engine::PerlinNoise(0.5f, 0.5f), engine::PerlinNoise(1.5f, 0.5f)) << "cells differ";
  EXPECT_EQ(engine::PerlinNoise(Nan, 1.0f), 0.5f);
  EXPECT_EQ(engine::PerlinNoise(1.0f, Inf), 0.5f);
  // At this size neighbouring floats are 64 apart and no fraction is left; the result only has to
  // be the same on each call.
  EXPECT_EQ(engine::PerlinNoise(1e9f, -1e9f), engine::PerlinNoise(1e9f, -1e9f));
}

TEST(SmoothDamp, ApproachesWithoutOvershootInAboutTheSmoothingTime) {
  float value = 0.0f, velocity = 0.0f;
  float previous = value;
  for (int frame = 0; frame < 60; ++frame) {  // one second at 60 frames per second
    // The velocity is read and written by each call, so it must be kept from frame to frame with
    // the value it belongs to.
    value = engine::SmoothDamp(value, 10.0f, velocity, 0.25f, 1.0f / 60.0f);
    ASSERT_GE(value, previous) << "never turns back";
    ASSERT_LE(value, 10.0f) << "never overshoots";
    previous = value;
  }
  // 60 frames of 1/60 s make one second, four times the smoothing time of 0.25.
  EXPECT_GT(value, 9.9f) << "there after four smoothing times";
  EXPECT_NEAR(velocity, 0.0f, 0.5f);

  // The same path whatever the frame rate.
  float a = 0.0f, va = 0.0f, b = 0.0f, vb = 0.0f;
  // Both loops cover one second, in 30 long steps and in 120 short ones, each with its own
  // velocity.
  for (int i = 0; i < 30; ++i) a = engine::SmoothDamp(a, 5.0f, va, 0.5f, 1.0f / 30.0f);
  for (int i = 0; i < 120; ++i) b = engine::SmoothDamp(b, 5.0f, vb, 0.5f, 1.0f / 120.0f);
  EXPECT_NEAR(a, b, 0.05f);

  // Max speed caps the rate.
  float capped = 0.0f, vc = 0.0f;
  for (int i = 0; i < 10; ++i) capped = engine::SmoothDamp(capped, 100.0f, vc, 0.1f, 0.1f, 2.0f);
  // Ten steps of 0.1 s at no more than 2 units a second cover 2 units at most, far from the target
  // of 100.
  EXPECT_LE(capped, 2.0f + 1e-3f);
  EXPECT_LE(vc, 2.0f + 1e-3f);

  // Bad steps and values change nothing (and a bad velocity is dropped).
  float v = 1.0f;
  // With a step of zero or NaN no time passes, so the velocity keeps its 1.0 as well.
  EXPECT_EQ(engine::SmoothDamp(3.0f, 5.0f, v, 0.2f, 0.0f), 3.0f);
  EXPECT_EQ(engine::SmoothDamp(3.0f, 5.0f, v, 0.2f, Nan), 3.0f);
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(engine::SmoothDamp(3.0f, Nan, v, 0.2f, 0.1f), 3.0f);
  // A bad target differs from a bad step: the value stays, but the velocity is set to zero.
  EXPECT_EQ(v, 0.0f);
  v = Inf;
  const float moved = engine::SmoothDamp(3.0f, 5.0f, v, 0.2f, 0.1f);
  // The infinite velocity must not reach the result, or every later call would carry it along.
  EXPECT_TRUE(std::isfinite(moved) && std::isfinite(v));
}

TEST(SmoothDamp, VectorsFollowTheStraightLineAndStopAtTheTarget) {
  Vec3 position(0.0f), velocity(0.0f);
  const Vec3 target(3, 0, 4);
  for (int frame = 0; frame < 120; ++frame) {
    position = engine::SmoothDamp(position, target, velocity, 0.3f, 1.0f / 60.0f);
    // The target (3, 0, 4) is 5 long, so a position farther than that from the origin has gone
    // past it.
    ASSERT_LE(glm::length(position), 5.0f + 1e-4f);
    // The cross product is zero only while the position is parallel to the target, that is, on the
    // line from the origin.
    ASSERT_NEAR(glm::length(glm::cross(position, target)), 0.0f, 1e-3f) << "stays on the line";
  }
  EXPECT_LT(glm::length(target - position), 0.01f);
  // Capped speed.
  Vec3 p(0.0f), v(0.0f);
  p = engine::SmoothDamp(p, {100, 0, 0}, v, 1.0f, 0.1f, 3.0f);
  // The cap holds for the length of the whole vector.
  EXPECT_LE(glm::length(v), 3.0f + 1e-3f);
  // Non-finite input: nothing moves.
  Vec3 vb(1.0f);
  EXPECT_EQ(engine::SmoothDamp(Vec3(1.0f), Vec3(Nan), vb, 0.2f, 0.1f), Vec3(1.0f));
  EXPECT_EQ(vb, Vec3(0.0f));
  // A negative step leaves the position alone, just like a step of zero.
  EXPECT_EQ(engine::SmoothDamp(Vec3(1.0f), Vec3(2.0f), vb, 0.2f, -1.0f), Vec3(1.0f));
}

}  // namespace
