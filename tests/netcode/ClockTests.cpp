// The client's estimate of the host clock.
#include <gtest/gtest.h>

#include <random>

#include "netcode/ServerClock.h"

namespace {

TEST(ServerClock, FollowsTheShortestRoundTripAndNeverGoesBackwards) {
  netcode::ServerClock clock;
  const double trueOffset = 5.0;
  clock.Begin(trueOffset + 0.03, 0.0);  // the join's estimate, 30 ms ahead
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> jitter(-0.03, 0.03);
  double last = 0;
  for (int i = 1; i <= 200; ++i) {
    const double now = i * 0.05;
    const double up = 0.1 + jitter(rng), down = 0.1 + jitter(rng);
    // host time at the answer = sent + up + offset; received after down
    clock.AddSample((now - up - down + up + trueOffset) + (up + down) / 2 - now, up + down);
    clock.Update(now);
    const double t = clock.Read(now);
    EXPECT_GE(t, last);
    last = t;
  }
  EXPECT_NEAR(clock.Offset(), trueOffset, 0.01);
}

TEST(ServerClock, JumpsForwardWhenFarBehindButOnlySlewsBack) {
  netcode::ServerClock clock;
  clock.Begin(0.0, 0.0);
  clock.AddSample(2.0, 0.1);
  clock.Update(0.1);
  EXPECT_DOUBLE_EQ(clock.Offset(), 2.0);
  const double before = clock.Read(0.1);
  clock.AddSample(-5.0, 0.01);
  clock.Update(0.2);
  EXPECT_GT(clock.Offset(), 1.9);
  EXPECT_GE(clock.Read(0.2), before);
}

}  // namespace
