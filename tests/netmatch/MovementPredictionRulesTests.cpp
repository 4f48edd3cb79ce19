// The movement loop's pure rules: the input ring, sanitising, frame timing, the sequence tracker,
// classification and the steering adjustment, the metrics and the blink re-base.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "game/netmatch/MovementSequenceTracker.h"
#include "game/netmatch/NetworkBlinkPrediction.h"
#include "game/netmatch/NetworkMovementCommandValidator.h"
#include "game/netmatch/NetworkMovementMetrics.h"
#include "game/netmatch/NetworkMovementReconciliation.h"
#include "game/netmatch/NetworkMovementSequence.h"
#include "game/netmatch/NetworkPredictionTiming.h"
#include "game/netmatch/PredictedInputBuffer.h"

namespace game {
namespace {

using Correction = NetworkMovementCorrection;
constexpr float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::nanf("");

// Builds an input whose movement, aim and 0.02 s step are fixed, so the ring tests differ only in
// the sequence number.
PredictedMoveInput Input(std::uint32_t sequence) { return PredictedMoveInput(sequence, {1, 0}, {0, 0, 1}, false, 0.02f); }

TEST(PredictedInputBuffer, OverwritesTheOldestWhenFullAndStaysAtCapacity) {
  PredictedInputBuffer ring(128);
  // One add more than fits: 129 inputs into 128 slots overwrite sequence 1, so index 0, the oldest
  // entry, holds 2 and index 127 the newest, 129.
  for (std::uint32_t s = 1; s <= 129; ++s) ring.Add(Input(s));
  EXPECT_EQ(ring.Count(), 128);
  EXPECT_EQ(ring.Capacity(), 128);
  EXPECT_EQ(ring.GetAt(0).Sequence, 2u);
  EXPECT_EQ(ring.GetAt(127).Sequence, 129u);
  // A capacity of zero or less is raised to 1, so a ring has room for at least one input.
  EXPECT_EQ(PredictedInputBuffer(0).Capacity(), 1);
  EXPECT_EQ(PredictedInputBuffer(-5).Capacity(), 1);
}

TEST(PredictedInputBuffer, RemovesAcknowledgedAcrossTheWrapAndStopsAtTheFirstNewer) {
  PredictedInputBuffer ring(4);
  // Laid out across the end of the array: the oldest starts in the middle.
  ring.Add(Input(90));
  ring.Add(Input(91));
  ring.RemoveAcknowledged(91);
  // The sequence numbers wrap here too: 4294967295 is followed by 0, and the order of adding, not
  // the numeric value, decides which entry is oldest.
  for (std::uint32_t s : {4294967295u, 0u, 1u, 2u}) ring.Add(Input(s));
  EXPECT_EQ(ring.Count(), 4);
  EXPECT_EQ(ring.GetAt(0).Sequence, 4294967295u);
  ring.Add(Input(3));  // overwrites 4294967295
  // The ring now holds 0, 1, 2 and 3. Acknowledging 2 removes the first three and returns that
  // count, leaving 3 as the new oldest entry.
  EXPECT_EQ(ring.RemoveAcknowledged(2), 3);
  ASSERT_EQ(ring.Count(), 1);
  EXPECT_EQ(ring.GetAt(0).Sequence, 3u);
}

TEST(PredictedInputBuffer, RemoveAcknowledgedTable) {
  struct Case {
    std::vector<std::uint32_t> sequences;
    std::uint32_t ack;
    int removed;
    std::uint32_t firstLeft;  // 0 when none is left
  };
  // Removal walks from the oldest entry and ends at the first one newer than the acknowledgement.
  // In the first row 4294967295 counts as older than 2 across the wrap, so four entries go. In the
  // fourth, 9 ends the walk and shields the 6 behind it.
  const Case cases[] = {
      {{4294967295u, 0u, 1u, 2u, 3u}, 2u, 4, 3u},  // after a wrap, stops at 3
      {{5u, 6u, 7u}, 4u, 0, 5u},                   // nothing acknowledged yet
      {{5u, 6u, 7u}, 7u, 3, 0u},                   // everything
      {{5u, 9u, 6u}, 5u, 1, 9u},                   // stops at the first newer, even out of order
      {{}, 10u, 0, 0u},
  };
  for (const Case& c : cases) {
    // Eight slots are more than the longest row needs, so no entry is lost by overwriting and the
    // returned count comes from the acknowledgement alone.
    PredictedInputBuffer ring(8);
    for (std::uint32_t s : c.sequences) ring.Add(Input(s));
    EXPECT_EQ(ring.RemoveAcknowledged(c.ack), c.removed) << c.ack;
    // Zero doubles as the marker for an empty ring, so a new row must not leave sequence 0 at the
    // front.
    if (c.firstLeft != 0u) {
      ASSERT_GT(ring.Count(), 0);
      EXPECT_EQ(ring.GetAt(0).Sequence, c.firstLeft);
    } else {
      EXPECT_EQ(ring.Count(), 0);
    }
  }
}

TEST(PredictedInputBuffer, GetAtOutsideTheEntriesNamesIndexAndClearEmpties) {
  PredictedInputBuffer ring(4);
  ring.Add(Input(1));
  EXPECT_THROW(ring.GetAt(-1), std::out_of_range);
  // The limit is the number of entries, not the capacity: with one entry in four slots only index
  // 0 is valid, and 1 and 3 both throw.
  EXPECT_THROW(ring.GetAt(1), std::out_of_range);
  try {
    ring.GetAt(3);
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "index");
  }
  ring.Clear();
  EXPECT_EQ(ring.Count(), 0);
  // An input added after clearing is found at index 0 again, whatever the ring held before.
  ring.Add(Input(7));
  EXPECT_EQ(ring.GetAt(0).Sequence, 7u);
}

TEST(PredictedMoveInput, ClampsTheMovementAndANegativeDelta) {
  // The constructor does the limiting: x of 1.5 becomes 1, and a step of -1 s becomes 0, so no
  // stored input can run time backwards.
  const PredictedMoveInput long_(1, {1.5f, 0.0f}, {0, 0, 1}, true, -1.0f);
  EXPECT_FLOAT_EQ(long_.Movement.x, 1.0f);
  EXPECT_EQ(long_.SimulationDelta, 0.0f);
  // A movement of length 0.5 is kept as it is. Scaling it up to 1 would turn a half-tilted stick
  // into full speed.
  const PredictedMoveInput short_(1, {0.3f, 0.4f}, {0, 0, 1}, false, 0.05f);
  EXPECT_FLOAT_EQ(short_.Movement.y, 0.4f);
  EXPECT_FLOAT_EQ(short_.SimulationDelta, 0.05f);
}

TEST(NetworkMovementCommandValidator, SanitisesMovesTable) {
  struct Case {
    engine::Vec2 movement;
    engine::Vec3 aim;
    bool ok;
    engine::Vec2 outMovement;
    engine::Vec3 outAim;
  };
  // Each component of a unit diagonal, about 0.7071, since 0.5 + 0.5 = 1.
  const float d = std::sqrt(0.5f);
  // The aim is flattened before it is normalised: {0, 5, 2} loses its height, and {0, 0, 2}
  // becomes {0, 0, 1}. An aim too short to give a direction falls back to forward and still
  // succeeds. A non-finite component in either vector fails the whole move, even in the height
  // that would be dropped.
  const Case cases[] = {
      {{1.5f, 0.0f}, {1, 0, 0}, true, {1.0f, 0.0f}, {1, 0, 0}},
      {{0.3f, 0.4f}, {0, 5, 2}, true, {0.3f, 0.4f}, {0, 0, 1}},
      {{0, 0}, {0, 1, 0}, true, {0, 0}, {0, 0, 1}},            // straight up: forward
      {{0, 0}, {0.005f, 0, 0.005f}, true, {0, 0}, {0, 0, 1}},  // 0.00005 squared: too short
      {{0, 0}, {1e30f, 0, 1e30f}, true, {0, 0}, {d, 0, d}},    // would overflow in float
      {{1e30f, 1e30f}, {0, 0, 1}, true, {d, d}, {0, 0, 1}},
      {{NaN, 0}, {0, 0, 1}, false, {0, 0}, {0, 0, 1}},
      {{0, 0}, {0, Inf, 1}, false, {0, 0}, {0, 0, 1}},
      {{0, -Inf}, {0, 0, 1}, false, {0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    // The outputs start at 9, a value no row expects, so the checks below also prove that they are
    // written on failure: zero movement and a forward aim.
    engine::Vec2 m(9.0f);
    engine::Vec3 a(9.0f);
    EXPECT_EQ(NetworkMovementCommandValidator::TrySanitize(c.movement, c.aim, m, a), c.ok) << c.aim.x;
    EXPECT_NEAR(m.x, c.outMovement.x, 1e-6f);
    EXPECT_NEAR(m.y, c.outMovement.y, 1e-6f);
    EXPECT_NEAR(a.x, c.outAim.x, 1e-6f);
    EXPECT_NEAR(a.y, c.outAim.y, 1e-6f);
    EXPECT_NEAR(a.z, c.outAim.z, 1e-6f);
  }
  EXPECT_FALSE(NetworkMovementCommandValidator::IsFinite(NaN));
  EXPECT_FALSE(NetworkMovementCommandValidator::IsFinite(-Inf));
  // Close to the largest float, about 3.4e38, yet still finite: size alone does not make a value
  // invalid.
  EXPECT_TRUE(NetworkMovementCommandValidator::IsFinite(3.0e38f));
}

TEST(NetworkMovementCommandValidator, SanitisesCastAimsTable) {
  struct Case {
    engine::Vec3 aim;
    bool requireNonZero;
    bool ok;
    engine::Vec3 out;
  };
  const float d = std::sqrt(0.5f);
  // Unlike the aim of a move, a flat aim that is too short becomes zero here instead of forward,
  // and requireNonZero decides whether that is a failure. {0, 1, 0} therefore fails with the flag
  // and passes without it. {3, 0, 4} has length 5 and gives {0.6, 0, 0.8}.
  const Case cases[] = {
      {{1e30f, 0, 1e30f}, true, true, {d, 0, d}},  // a valid diagonal, not zero
      {{-1e30f, 7, 0}, true, true, {-1, 0, 0}},
      {{0, 1, 0}, true, false, {0, 0, 0}},
      {{0, 1, 0}, false, true, {0, 0, 0}},
      {{0, 0, 0.001f}, false, true, {0, 0, 0}},
      {{3, 0, 4}, false, true, {0.6f, 0, 0.8f}},
      {{NaN, 0, 1}, false, false, {0, 0, 0}},
      {{0, Inf, 1}, false, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    engine::Vec3 out(9.0f);
    EXPECT_EQ(NetworkMovementCommandValidator::TrySanitizeAim(c.aim, c.requireNonZero, out), c.ok) << c.aim.x;
    EXPECT_NEAR(out.x, c.out.x, 1e-6f);
    EXPECT_NEAR(out.y, c.out.y, 1e-6f);
    EXPECT_NEAR(out.z, c.out.z, 1e-6f);
  }
}

TEST(NetworkPredictionTiming, ConsumesEachFrameOnceAndLimitsTheStep) {
  struct Case {
    std::int32_t frame;
    float delta;
    float maximum;
    float expected;
  };
  // Carried from row to row as the last consumed frame, so the order of the rows matters: the
  // second gets 0 only because the first has already used frame 1.
  std::int32_t last = NetworkPredictionTiming::NoFrame;
  const Case cases[] = {
      {1, 0.016f, 0.1f, 0.016f},
      {1, 0.016f, 0.1f, 0.0f},   // the second move of the frame
      {2, 0.5f, 0.1f, 0.1f},     // a long frame predicts only 0.1 s
      {3, -0.2f, 0.1f, 0.0f},
      {4, 0.05f, -1.0f, 0.0f},
      {5, NaN, 0.1f, 0.0f},
      {NetworkPredictionTiming::NoFrame + 1, 0.02f, 0.1f, 0.02f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(NetworkPredictionTiming::ConsumeFrameDelta(c.frame, last, c.delta, c.maximum), c.expected)
        << c.frame;
    // The frame counts as consumed even when the step came out as 0, as it does for a negative or
    // NaN delta or a negative maximum.
    EXPECT_EQ(last, c.frame);
  }
  // Starting from NoFrame lets frame 0 yield its delta. Starting from 0 would make that frame look
  // already used.
  std::int32_t reset = NetworkPredictionTiming::NoFrame;
  EXPECT_FLOAT_EQ(NetworkPredictionTiming::ConsumeFrameDelta(0, reset, 0.03f, 0.1f), 0.03f);
}

TEST(MovementSequenceTracker, AcceptsOnlyNewerSequencesWrapSafe) {
  MovementSequenceTracker tracker;
  // Zero is refused even by a fresh tracker and leaves it without an accepted sequence, so the
  // next nonzero number still counts as the first.
  EXPECT_FALSE(tracker.TryAccept(0));
  EXPECT_FALSE(tracker.HasAcceptedSequence());
  EXPECT_TRUE(tracker.TryAccept(4294967290u));  // anything first
  EXPECT_FALSE(tracker.TryAccept(4294967290u));
  EXPECT_FALSE(tracker.TryAccept(4294967289u));
  EXPECT_TRUE(tracker.TryAccept(4294967295u));
  // Zero follows 4294967295 in wrapped order, and IsNewer says so below, but the tracker refuses
  // it all the same. Senders have to skip it when their numbering wraps.
  EXPECT_FALSE(tracker.TryAccept(0));
  EXPECT_TRUE(tracker.TryAccept(3));  // across the wrap
  EXPECT_EQ(tracker.LatestAcceptedSequence(), 3u);
  EXPECT_FALSE(tracker.TryAccept(2));
  // Without the reset, 1 would be refused as older than 3, so numbering can restart only after
  // this call.
  tracker.Reset();
  EXPECT_FALSE(tracker.HasAcceptedSequence());
  EXPECT_EQ(tracker.LatestAcceptedSequence(), 0u);
  EXPECT_TRUE(tracker.TryAccept(1));  // lower than before, accepted after a reset
  EXPECT_TRUE(NetworkMovementSequence::IsNewer(0, 4294967295u));
  EXPECT_FALSE(NetworkMovementSequence::IsNewer(5, 5));
  EXPECT_FALSE(NetworkMovementSequence::IsNewer(5, 6));
}

TEST(NetworkMovementReconciliation, ClassifiesAndSoftensWhileSteeringTable) {
  struct Case {
    float error;
    float ignore;
    float hard;
    Correction classified;
    Correction steering;
  };
  // Both thresholds are inclusive: 0.25 is already Smooth and 1.5 already Hard. An error that is
  // NaN or infinite is Hard. A negative ignore threshold counts as 0, so even an error of 0 is
  // Smooth. A hard threshold below the ignore threshold is raised to it, which leaves no Smooth
  // band: 0.5 gives None and 1.0 gives Hard.
  const Case cases[] = {
      {0.24f, 0.25f, 1.5f, Correction::None, Correction::None},
      {0.25f, 0.25f, 1.5f, Correction::Smooth, Correction::None},
      {1.49f, 0.25f, 1.5f, Correction::Smooth, Correction::None},
      {1.5f, 0.25f, 1.5f, Correction::Hard, Correction::Smooth},
      {NaN, 0.25f, 1.5f, Correction::Hard, Correction::Smooth},
      {Inf, 0.25f, 1.5f, Correction::Hard, Correction::Smooth},
      {-3.0f, 0.25f, 1.5f, Correction::None, Correction::None},
      {0.0f, -1.0f, 1.5f, Correction::Smooth, Correction::None},  // ignore threshold 0
      {0.5f, 1.0f, 0.2f, Correction::None, Correction::None},     // hard raised to 1
      {1.0f, 1.0f, 0.2f, Correction::Hard, Correction::Smooth},
  };
  for (const Case& c : cases) {
    const Correction got = NetworkMovementReconciliation::Classify(c.error, c.ignore, c.hard);
    EXPECT_EQ(got, c.classified) << c.error << " " << c.ignore << " " << c.hard;
    // Steering lowers the correction by one level, Hard to Smooth and Smooth to None. The last
    // argument switches that off, so a forced correction keeps its full strength under a held
    // stick.
    EXPECT_EQ(NetworkMovementReconciliation::AdjustWhileSteering(got, true, false), c.steering) << c.error;
    EXPECT_EQ(NetworkMovementReconciliation::AdjustWhileSteering(got, false, false), got);
    EXPECT_EQ(NetworkMovementReconciliation::AdjustWhileSteering(got, true, true), got);
  }
  // Height is ignored: the offsets 3 on x and 4 on z give 5, although the points are 7 apart on y.
  EXPECT_FLOAT_EQ(NetworkMovementReconciliation::PlanarDistance({0, 5, 0}, {3, -2, 4}), 5.0f);
  // Each condition is enough on its own: two differing numbers, or either of the flags. Only equal
  // numbers with both flags off keep the baseline.
  EXPECT_TRUE(NetworkMovementReconciliation::RequiresAuthoritativeBaselineReset(1, 2, false, false));
  EXPECT_TRUE(NetworkMovementReconciliation::RequiresAuthoritativeBaselineReset(1, 1, true, false));
  EXPECT_TRUE(NetworkMovementReconciliation::RequiresAuthoritativeBaselineReset(1, 1, false, true));
  EXPECT_FALSE(NetworkMovementReconciliation::RequiresAuthoritativeBaselineReset(1, 1, false, false));
}

TEST(NetworkMovementMetrics, RecordsCountsAndTheHighWaterMark) {
  NetworkMovementMetrics metrics;
  // With no samples the average is 0 rather than a division by zero.
  EXPECT_EQ(metrics.AverageReconciliationError(), 0.0);
  metrics.Record(0.5f, Correction::Smooth, 3);
  metrics.Record(2.0f, Correction::Hard, 1);
  // A NaN or negative error counts as a sample with error 0, so one bad value cannot spoil the
  // sum: (0.5 + 2.0 + 0 + 0) / 4 = 0.625.
  metrics.Record(NaN, Correction::None, 0);
  metrics.Record(-4.0f, Correction::None, 0);
  // The high-water mark can also be raised without recording a sample: it goes from the 3 recorded
  // above to 9 while the sample count stays at 4.
  metrics.ObserveInputBuffer(9);
  EXPECT_EQ(metrics.ReconciliationSamples(), 4);
  EXPECT_FLOAT_EQ(metrics.MaximumReconciliationError(), 2.0f);
  EXPECT_DOUBLE_EQ(metrics.AverageReconciliationError(), 2.5 / 4.0);
  EXPECT_EQ(metrics.SmoothCorrectionCount(), 1);
  EXPECT_EQ(metrics.HardCorrectionCount(), 1);
  EXPECT_EQ(metrics.InputBufferHighWaterMark(), 9);
  metrics.Reset();
  EXPECT_EQ(metrics.ReconciliationSamples(), 0);
  EXPECT_EQ(metrics.InputBufferHighWaterMark(), 0);
  EXPECT_EQ(metrics.MaximumReconciliationError(), 0.0f);
}

TEST(NetworkMovementMetrics, SplitsSamplesByCauseAndKeepsFollowingOutOfTheTotals) {
  using Cause = NetworkCorrectionCause;
  NetworkMovementMetrics metrics;
  metrics.Record(0.3f, Correction::None, 2, Cause::Drift);
  metrics.Record(0.7f, Correction::Smooth, 2, Cause::Drift);
  metrics.Record(1.0f, Correction::Hard, 1, Cause::Locked);
  metrics.Record(NaN, Correction::Hard, 0, Cause::Thrown);
  // Snapshots followed while eliminated are no corrections.
  metrics.RecordFollowing(3.0f, Cause::Eliminated);
  // Following samples reach only their cause's row. The NaN again counts as 0, so Eliminated
  // averages (3.0 + 0) / 2 = 1.5, while the totals keep four samples with a mean of (0.3 + 0.7 +
  // 1.0 + 0) / 4 = 0.5.
  metrics.RecordFollowing(NaN, Cause::Eliminated);
  EXPECT_EQ(metrics.ReconciliationSamples(), 4);
  EXPECT_EQ(metrics.HardCorrectionCount(), 2);
  EXPECT_EQ(metrics.SmoothCorrectionCount(), 1);
  EXPECT_DOUBLE_EQ(metrics.AverageReconciliationError(), 2.0 / 4.0);
  struct Row {
    Cause cause;
    int samples, smooth, hard;
    double mean;
  };
  const Row rows[] = {{Cause::Drift, 2, 1, 0, 0.5}, {Cause::Airborne, 0, 0, 0, 0.0}, {Cause::Epoch, 0, 0, 0, 0.0},
                      {Cause::Locked, 1, 0, 1, 1.0}, {Cause::Thrown, 1, 0, 1, 0.0},  {Cause::Eliminated, 2, 0, 0, 1.5}};
  for (const Row& row : rows) {
    const auto& f = metrics.ByCause(row.cause);
    const std::string name(NetworkCorrectionCauseName(row.cause));
    EXPECT_EQ(f.samples, row.samples) << name;
    EXPECT_EQ(f.smooth, row.smooth) << name;
    EXPECT_EQ(f.hard, row.hard) << name;
    EXPECT_NEAR(f.AverageError(), row.mean, 1e-6) << name;
  }
  // The reset has to clear the rows per cause as well as the totals.
  metrics.Reset();
  EXPECT_EQ(metrics.ByCause(Cause::Eliminated).samples, 0);
}

TEST(NetworkBlinkPrediction, ClearsTheRingAndTakesTheDestination) {
  PredictedInputBuffer ring(4);
  ring.Add(Input(1));
  engine::Vec3 position(1.0f);
  engine::Quat rotation = engine::IdentityRotation();
  const engine::Quat turned = engine::YawRotation(90.0f);
  // The ring is emptied along with the move, since inputs predicted from the old place must not be
  // replayed on top of the destination. Position and rotation are overwritten in place.
  NetworkBlinkPrediction::ApplyAuthoritativeDestination(&ring, {4, 1, 2}, turned, position, rotation);
  EXPECT_EQ(ring.Count(), 0);
  EXPECT_EQ(position, engine::Vec3(4, 1, 2));
  // The dot product of two unit quaternions is 1 when they describe the same rotation, which
  // allows for rounding where comparing components would not.
  EXPECT_FLOAT_EQ(engine::Dot(rotation, turned), 1.0f);
  // The ring is optional: with null the pose is still taken over.
  NetworkBlinkPrediction::ApplyAuthoritativeDestination(nullptr, {0, 0, 0}, turned, position, rotation);
  EXPECT_EQ(position, engine::Vec3(0.0f));
}

}  // namespace
}  // namespace game
