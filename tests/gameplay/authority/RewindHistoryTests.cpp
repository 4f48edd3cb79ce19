#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/gameplay/authority/RewindHistory.h"

namespace game {
namespace {

using Sample = RewindHistory::Sample;

const auto AlwaysSafe = [](const engine::Vec3&) { return true; };

// One sample every 0.1 s from `from` to `to` seconds, walking along x at one unit per second.
RewindHistory Walk(double from, double to) {
  RewindHistory history;
  for (long i = std::lround(from * 10); i <= std::lround(to * 10); ++i) {
    const double t = static_cast<double>(i) / 10.0;
    history.Record(t, {static_cast<float>(t), 1.0f, 0.0f}, 100.0f);
  }
  return history;
}

TEST(RewindHistoryTest, RecordKeepsOneSamplePerIntervalAndRefusesBrokenValues) {
  RewindHistory history;
  history.Record(1.0, {0, 1, 0}, 50.0f);
  history.Record(1.05, {1, 1, 0}, 50.0f);  // too soon
  EXPECT_EQ(history.Count(), 1);
  history.Record(1.09999, {1, 1, 0}, 50.0f);  // one interval less the tolerance counts
  EXPECT_EQ(history.Count(), 2);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  history.Record(5.0, {nan, 1, 0}, 50.0f);
  history.Record(std::numeric_limits<double>::infinity(), {0, 1, 0}, 50.0f);
  history.Record(6.0, {0, 1, 0}, 0.0f);
  history.Record(7.0, {0, 1, 0}, nan);
  EXPECT_EQ(history.Count(), 2);
}

TEST(RewindHistoryTest, FullRingOverwritesTheOldestAndKeepsTimeOrder) {
  RewindHistory history;
  for (int i = 0; i < RewindHistory::Capacity + 5; ++i) history.Record(i / 10.0, {static_cast<float>(i), 0, 0}, 1.0f);
  ASSERT_EQ(history.Count(), RewindHistory::Capacity);
  EXPECT_FLOAT_EQ(history.At(0).Position.x, 5.0f);
  EXPECT_FLOAT_EQ(history.At(RewindHistory::Capacity - 1).Position.x, RewindHistory::Capacity + 4.0f);
  for (int i = 1; i < history.Count(); ++i) EXPECT_LT(history.At(i - 1).Time, history.At(i).Time);

  history.Clear();
  EXPECT_TRUE(history.Empty());
  Sample found;
  EXPECT_FALSE(history.TryFind(20.0, 1.0, AlwaysSafe, found));
}

struct WindowCase {
  const char* name;
  double historyFrom;
  double now;
  double seconds;
  bool found;
  float expectedX;
};

class RewindWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RewindWindowTest, FindsTheSampleAtOrJustBeforeTheWantedMoment) {
  const WindowCase& c = GetParam();
  const RewindHistory history = Walk(c.historyFrom, c.now);
  Sample found;
  ASSERT_EQ(history.TryFind(c.now, c.seconds, AlwaysSafe, found), c.found);
  if (c.found) {
    EXPECT_NEAR(found.Position.x, c.expectedX, 1e-4f);
  } else {
    EXPECT_EQ(found.Time, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewindWindowTest,
    ::testing::Values(WindowCase{"ThreeSeconds", 0.0, 10.0, 3.0, true, 7.0f},
                      WindowCase{"BetweenSamplesTakesTheEarlier", 0.0, 10.0, 2.95, true, 7.0f},
                      WindowCase{"SixSecondsWithSixAndAHalf", 3.5, 10.0, 6.0, true, 4.0f},
                      WindowCase{"SixSecondsWithOnlyFour", 6.0, 10.0, 6.0, false, 0.0f},
                      WindowCase{"LongerThanTheMaximumWindow", 0.0, 10.0, 6.01, false, 0.0f},
                      WindowCase{"ZeroSeconds", 0.0, 10.0, 0.0, false, 0.0f},
                      WindowCase{"NegativeSeconds", 0.0, 10.0, -1.0, false, 0.0f},
                      WindowCase{"NotANumber", 0.0, 10.0, std::numeric_limits<double>::quiet_NaN(), false, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RewindHistoryTest, RefusesStaleHistoryAndGaps) {
  Sample found;
  // The newest sample is more than 0.25 s old.
  const RewindHistory stale = Walk(0.0, 10.0);
  EXPECT_TRUE(stale.TryFind(10.25, 3.0, AlwaysSafe, found));
  EXPECT_FALSE(stale.TryFind(10.3, 3.0, AlwaysSafe, found));

  // A pause in sampling from 5 to 6 s: the wanted moment 5.6 lies 0.6 s after its sample.
  RewindHistory gap = Walk(0.0, 5.0);
  for (int i = 60; i <= 90; ++i) gap.Record(i / 10.0, {i / 10.0f, 1, 0}, 1.0f);
  EXPECT_FALSE(gap.TryFind(9.0, 3.45, AlwaysSafe, found));
  EXPECT_TRUE(gap.TryFind(9.0, 2.85, AlwaysSafe, found));
  EXPECT_NEAR(found.Position.x, 6.1f, 1e-4f);
}

TEST(RewindHistoryTest, UnsafeDestinationFallsBackToTheNearestLaterSafeSampleWithinTwoUnits) {
  // Samples 0.1 apart in time but 0.5 apart in space.
  RewindHistory history;
  for (int i = 0; i <= 40; ++i) history.Record(i / 10.0, {i * 0.5f, 1, 0}, 1.0f);
  Sample found;
  // The wanted sample lies at x = 5 (t = 1.0); everything below x = 6.5 is unsafe.
  ASSERT_TRUE(history.TryFind(4.0, 2.95, [](const engine::Vec3& p) { return p.x >= 6.5f; }, found));
  EXPECT_FLOAT_EQ(found.Position.x, 6.5f);
  // Within 2 units means below 4.00001 squared: x = 7 is exactly 2 away and still counts.
  ASSERT_TRUE(history.TryFind(4.0, 2.95, [](const engine::Vec3& p) { return p.x >= 7.0f; }, found));
  EXPECT_FLOAT_EQ(found.Position.x, 7.0f);
  EXPECT_FALSE(history.TryFind(4.0, 2.95, [](const engine::Vec3& p) { return p.x >= 7.5f; }, found));
  // Earlier samples are never a fall-back, however near.
  EXPECT_FALSE(history.TryFind(4.0, 2.95, [](const engine::Vec3& p) { return p.x < 5.0f; }, found));
}

TEST(RewindHistoryTest, FallbackKeepsTheEarlierOfTwoEquallyNearSamples) {
  // The wizard walks out to x = 1 and back: the samples at t = 1.1 and 1.3 both lie 1 away.
  RewindHistory history;
  const float xs[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 1, 0.5f};
  for (int i = 0; i < 15; ++i) history.Record(i / 10.0, {xs[i], 1, 0}, 10.0f + i);
  Sample found;
  ASSERT_TRUE(history.TryFind(1.45, 0.4, [](const engine::Vec3& p) { return p.x > 0.75f; }, found));
  EXPECT_NEAR(found.Time, 1.1, 1e-9);
  EXPECT_FLOAT_EQ(found.Health, 21.0f);
}

}  // namespace
}  // namespace game
