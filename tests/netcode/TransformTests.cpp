// The transform synchronisation: its compact pose, thresholds, interpolation and teleports.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Entity.h"
#include "netcode/NetworkObject.h"
#include "netcode/NetworkTransform.h"
#include "tests/netcode/NetHarness.h"

namespace nettest {
namespace {

using netcode::NetworkTransform;
using netcode::QuantisedPose;

float AngleDegrees(const engine::Quat& a, const engine::Quat& b) {
  // The dot product of two unit quaternions is the cosine of half the angle, hence the doubling:
  // about 0.707 gives 45 and so 90 degrees. fabs is needed because q and -q are the same rotation,
  // and the cap at 1 keeps a rounding excess from making acos return NaN.
  return glm::degrees(2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(a, b)))));
}

TEST(QuantisedPose, KeepsPositionsToHalfAStepAndRotationsToAFractionOfADegree) {
  const engine::Vec3 positions[] = {{0, 0, 0}, {-6, 1.2f, 6}, {123.456f, -0.001f, 9.999f}, {-4000, 0, 4000}};
  const engine::Quat rotations[] = {engine::IdentityRotation(), glm::angleAxis(glm::radians(45.0f), engine::Vec3(0, 1, 0)),
                                    glm::angleAxis(glm::radians(-179.0f), engine::Vec3(0, 1, 0)),
                                    glm::normalize(engine::Quat(0.3f, -0.5f, 0.7f, 0.2f))};
  for (const auto& p : positions) {
    for (const auto& q : rotations) {
      QuantisedPose pose;
      ASSERT_TRUE(QuantisedPose::TryFrom(p, q, pose));
      // Rounding to the nearest step is off by at most half of one; the small extra term allows
      // for float error.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(pose.Position()[i], p[i], QuantisedPose::PositionStep / 2 + 1e-4f);
      EXPECT_LT(AngleDegrees(pose.Rotation(), q), 0.25f);
    }
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  QuantisedPose pose;
  EXPECT_FALSE(QuantisedPose::TryFrom({nan, 0, 0}, engine::IdentityRotation(), pose));
  EXPECT_FALSE(QuantisedPose::TryFrom({0, 0, 0}, engine::Quat(nan, 0, 0, 0), pose));
  // This position is finite but beyond the range the compact form can hold, so it is refused and
  // not wrapped or clamped.
  EXPECT_FALSE(QuantisedPose::TryFrom({1e9f, 0, 0}, engine::IdentityRotation(), pose));
}

// A host and one client on the in-memory network, with a host-owned pawn present in both worlds.
// The raw pointers refer to objects inside those worlds, so they hold only while net lives and the
// pawn stays spawned. Start must have returned true before the other methods are used.
struct Fixture {
  NetHarness net{TransportKind::Memory};
  TestPawn* pawn = nullptr;
  TestPawn* copy = nullptr;
  NetworkTransform* hostTransform = nullptr;
  NetworkTransform* clientTransform = nullptr;

  bool Start(bool interpolate) {
    if (!net.StartMatch(1)) return false;
    pawn = net.SpawnPawn(0);
    net.RunFor(0.3);
    copy = NetHarness::FindPawn(net.Client(0), pawn->NetworkObjectId());
    if (!copy) return false;
    hostTransform = pawn->Owner().Find<NetworkTransform>();
    clientTransform = copy->Owner().Find<NetworkTransform>();
    // Interpolation is set on the client's copy alone, as that is where received poses are shown.
    clientTransform->SetInterpolate(interpolate);
    return true;
  }
  void MoveHost(const engine::Vec3& p) {
    auto scope = net.Host().Enter();
    pawn->GetTransform().SetPosition(p);
  }
  engine::Vec3 ClientPosition() { return copy->GetTransform().Position(); }
};

TEST(NetworkTransform, SmallMovesBelowTheThresholdSendNothing) {
  Fixture f;
  ASSERT_TRUE(f.Start(false));
  EXPECT_NEAR(f.ClientPosition().x, 1.0f, 0.003f);  // the spawn pose
  // A move of 1.5 cm from the spawn pose. The 3 mm tolerance below is much smaller, so the test
  // would notice if it were sent.
  f.MoveHost({1.015f, 0, 2});
  f.net.RunFor(0.3);
  EXPECT_NEAR(f.ClientPosition().x, 1.0f, 0.003f);
  f.MoveHost({1.5f, 0, 2});
  f.net.RunFor(0.3);
  EXPECT_NEAR(f.ClientPosition().x, 1.5f, 0.003f);
  // Rotations below a degree are ignored, above are sent.
  {
    auto scope = f.net.Host().Enter();
    // Half a degree would exceed the 0.1 degree limit below if it reached the client.
    f.pawn->GetTransform().SetRotation(glm::angleAxis(glm::radians(0.5f), engine::Vec3(0, 1, 0)));
  }
  f.net.RunFor(0.3);
  EXPECT_LT(AngleDegrees(f.copy->GetTransform().Rotation(), engine::IdentityRotation()), 0.1f);
  {
    auto scope = f.net.Host().Enter();
    f.pawn->GetTransform().SetRotation(glm::angleAxis(glm::radians(30.0f), engine::Vec3(0, 1, 0)));
  }
  f.net.RunFor(0.3);
  EXPECT_NEAR(AngleDegrees(f.copy->GetTransform().Rotation(), engine::IdentityRotation()), 30.0f, 0.3f);
}

TEST(NetworkTransform, InterpolationShowsThePoseAboutTwoTicksBehind) {
  Fixture f;
  ASSERT_TRUE(f.Start(true));
  // The host walks +x at 3 m/s.
  float x = 1.0f;
  // Each step moves the host 0.05 m, so 120 steps take x from 1 to about 7, long enough for the
  // lag to settle.
  for (int i = 0; i < 120; ++i) {
    x += 3.0f / 60.0f;
    f.MoveHost({x, 0, 2});
    f.net.Step();
  }
  const float lag = x - f.ClientPosition().x;
  // At 3 m/s and 30 ticks a second one tick covers 0.1 m, so the lag must lie between 0.1 and 0.4
  // m.
  EXPECT_GT(lag, 3.0f * 1.0f / 30.0f);  // behind by more than one tick
  EXPECT_LT(lag, 3.0f * 4.0f / 30.0f);  // and less than four
  // Without interpolation it follows the newest pose received.
  f.clientTransform->SetInterpolate(false);
  f.MoveHost({x + 1, 0, 2});
  f.net.RunFor(0.1);
  EXPECT_NEAR(f.ClientPosition().x, x + 1, 0.003f);
}

TEST(NetworkTransform, TeleportSnapsEveryClientAndRefusesNonFiniteValues) {
  Fixture f;
  ASSERT_TRUE(f.Start(true));
  {
    auto scope = f.net.Host().Enter();
    EXPECT_TRUE(f.hostTransform->Teleport({-6, 1.2f, 6}, engine::IdentityRotation(), {2, 2, 2}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(f.hostTransform->Teleport({nan, 0, 0}, engine::IdentityRotation(), {1, 1, 1}));
    // The scale is still that of the first teleport, so the refused one changed nothing, not even
    // its valid parts.
    EXPECT_EQ(f.pawn->GetTransform().LocalScale(), engine::Vec3(2, 2, 2));
  }
  // Snapped as soon as it arrives: no blend through the points between.
  f.net.RunUntil([&] { return f.ClientPosition().x < 0.0f; }, 1.0);
  // The wait stops at the first step with x below 0. A blend from 1 to -6 would be caught part of
  // the way there and miss this tolerance.
  EXPECT_NEAR(f.ClientPosition().x, -6.0f, 0.003f);
  EXPECT_NEAR(f.ClientPosition().z, 6.0f, 0.003f);
  // Scale never travels.
  EXPECT_EQ(f.copy->GetTransform().LocalScale(), engine::Vec3(1, 1, 1));
  // A non-finite pose on the host is not sent.
  {
    auto scope = f.net.Host().Enter();
    f.pawn->GetTransform().SetPosition({std::numeric_limits<float>::infinity(), 0, 0});
  }
  f.net.RunFor(0.2);
  EXPECT_TRUE(std::isfinite(f.ClientPosition().x));
  // Only a lower bound is checked, since the infinite position stays in place and can be refused
  // on more than one tick.
  EXPECT_GE(f.hostTransform->RefusedPoses(), 2u);
}

}  // namespace
}  // namespace nettest
