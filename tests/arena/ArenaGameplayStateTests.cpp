/*
 * Drives ArenaGameplayState through its life: BeginMatch sets the arena, BeginRound draws a
 * placement, StartCombat starts the clock, and Tick moves the snapshot from warning to collapse
 * until no region is left. A scripted random source supplies the draws and records the requested
 * ranges, so the tests can check what was asked for as well as what came out. Times are passed in
 * as plain numbers, so no test waits on a real clock. The last tests feed hand-made snapshots to
 * the static safe-ground queries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ArenaTestSupport.h"
#include "game/arena/ArenaGameplayState.h"
#include "game/arena/ArenaLayoutValidator.h"

namespace {

using game::ArenaConfigurationError;
using game::ArenaGameplayState;
using game::ArenaLayout;
using game::ArenaSnapshot;

class ArenaRoundFixture : public ::testing::Test {
 protected:
  // This starts a new match as well as a round, which clears the memory of the last layout. Tests
  // about consecutive rounds call model.BeginRound themselves after the first one.
  void Begin(game::ArenaDefinitionData data, std::int32_t round = 1) {
    model.BeginMatch(arena_test::MakeArena(std::move(data)));
    model.BeginRound(round, random.Source());
  }
  // Begins a round of the good arena and starts combat at `start`.
  void Fight(double start) {
    Begin(arena_test::GoodArenaData());
    model.StartCombat(start);
  }
  ArenaGameplayState model;
  arena_test::ScriptedRandom random;
};

TEST_F(ArenaRoundFixture, BeginRoundDrawsLayoutThenRotationThenMirror) {
  // Index 1 picks the second layout, whose id is 2; then come three quarter turns, and 1 for
  // mirrored.
  random.values = {1, 3, 1};
  Begin(arena_test::GoodArenaData(), 4);
  const ArenaSnapshot& s = model.Snapshot();
  EXPECT_EQ(s.ArenaId, 7);
  EXPECT_EQ(s.LayoutId, 2);
  EXPECT_EQ(s.Rotation, 3);
  EXPECT_TRUE(s.Mirror);
  EXPECT_EQ(s.Phase, 0);
  // One bit per region, with bit 0 the innermost; all four are safe before the first collapse.
  EXPECT_EQ(s.SafeRegionMask, 0b1111);
  EXPECT_EQ(s.WarningRegion, -1);
  EXPECT_EQ(s.Round, 4);
  EXPECT_EQ(s.WarningStartedAt, 0.0);
  EXPECT_EQ(s.CollapseAt, 0.0);
  EXPECT_FALSE(model.CombatStarted());
  // Ranges leave out their upper end: two layouts, four quarter turns, and mirror off or on.
  const std::vector<std::pair<int, int>> expected{{0, 2}, {0, 4}, {0, 2}};
  EXPECT_EQ(random.calls, expected);
}

TEST_F(ArenaRoundFixture, DrawsAreSkippedWhenTheLayoutForbidsThem) {
  auto data = arena_test::GoodArenaData();
  data.layouts = {ArenaLayout(5, {0, 1, 2, 3}, false, false)};
  // The 3 and the 1 are bait: if they were drawn, the round would come out turned and mirrored.
  random.values = {0, 3, 1};
  Begin(data);
  EXPECT_EQ(model.Snapshot().Rotation, 0);
  EXPECT_FALSE(model.Snapshot().Mirror);
  EXPECT_EQ(random.calls.size(), 1u);  // only the layout draw
}

// The last layout is taken out before the draw. With two layouts that leaves the range [0, 1), and
// the scripted 0 lands on the other layout each time, so the ids alternate 1, 2, 1 and so on.
TEST_F(ArenaRoundFixture, NeverRepeatsLastRoundsLayoutWhenThereIsAChoice) {
  random.values = {1};
  Begin(arena_test::GoodArenaData(), 1);
  ASSERT_EQ(model.Snapshot().LayoutId, 2);
  for (std::int32_t round = 2; round <= 6; ++round) {
    const std::int32_t previous = model.Snapshot().LayoutId;
    random.calls.clear();
    random.values = {0};
    model.BeginRound(round, random.Source());
    EXPECT_NE(model.Snapshot().LayoutId, previous);
    EXPECT_EQ(random.calls.front(), std::make_pair(0, 1));  // one choice left
  }
}

TEST_F(ArenaRoundFixture, SingleLayoutIsAlwaysTaken) {
  auto data = arena_test::GoodArenaData();
  data.layouts.resize(1);
  Begin(data, 1);
  model.BeginRound(2, random.Source());
  EXPECT_EQ(model.Snapshot().LayoutId, 1);
  EXPECT_EQ(random.calls[0], std::make_pair(0, 1));
  // Each round makes three draws, so calls 0 to 2 belong to the first round and call 3 is the
  // second round's layout draw.
  EXPECT_EQ(random.calls[3], std::make_pair(0, 1));  // second round: still the full range of one
}

TEST_F(ArenaRoundFixture, NewMatchForgetsThePreviousLayout) {
  random.values = {1};
  Begin(arena_test::GoodArenaData());
  random.calls.clear();
  Begin(arena_test::GoodArenaData());
  // If the old layout were still remembered, the range would be (0, 1).
  EXPECT_EQ(random.calls.front(), std::make_pair(0, 2));
}

TEST_F(ArenaRoundFixture, OutOfRangeRandomValuesStayInRange) {
  // Draws are clamped, not wrapped: 57 becomes index 1, giving layout 2, and -3 becomes rotation
  // 0.
  random.values = {57, -3, 9};
  Begin(arena_test::GoodArenaData());
  EXPECT_EQ(model.Snapshot().LayoutId, 2);
  EXPECT_EQ(model.Snapshot().Rotation, 0);
  EXPECT_TRUE(model.Snapshot().Mirror);  // 9 is held at the top of [0, 2)
}

TEST_F(ArenaRoundFixture, InvalidPlacementRaisesTheMessageAndKeepsTheState) {
  random.values = {0};
  Begin(arena_test::GoodArenaData(), 1);
  const ArenaSnapshot before = model.Snapshot();

  auto bad = arena_test::GoodArenaData();
  bad.sockets[0] = {2.5f, 0.0f};  // too close to the centre
  // With a single layout left, the draw cannot land on another one.
  bad.layouts.resize(1);
  ArenaGameplayState other;
  other.BeginMatch(arena_test::MakeArena(bad));
  try {
    other.BeginRound(1, random.Source());
    FAIL() << "expected an error";
  } catch (const ArenaConfigurationError& e) {
    EXPECT_STREQ(e.what(), "Invalid arena/layout configuration");
  }
  // The placement is checked before anything is stored, so a failed round leaves the default
  // snapshot in place.
  EXPECT_EQ(other.Snapshot(), ArenaSnapshot{});
  EXPECT_EQ(model.Snapshot(), before);
}

TEST_F(ArenaRoundFixture, RoundsWithoutAnArenaOrWithDuplicateLayoutIdsRaiseInsteadOfCrashing) {
  ArenaGameplayState empty;
  EXPECT_THROW(empty.BeginRound(1, random.Source()), ArenaConfigurationError);

  auto data = arena_test::GoodArenaData();
  data.layouts = {ArenaLayout(1, {0, 1, 2, 3}), ArenaLayout(1, {4, 2, 5}), ArenaLayout(3, {0, 1, 2})};
  // Pick 2 is the telling one: its own id 3 is unique, yet the round still raises because two
  // other layouts share id 1.
  for (int pick = 0; pick < 3; ++pick) {
    ArenaGameplayState model2;
    model2.BeginMatch(arena_test::MakeArena(data));
    random.values = {pick};
    EXPECT_THROW(model2.BeginRound(1, random.Source()), ArenaConfigurationError);
  }

  auto none = arena_test::GoodArenaData();
  none.layouts.clear();
  ArenaGameplayState model3;
  model3.BeginMatch(arena_test::MakeArena(none));
  EXPECT_THROW(model3.BeginRound(1, random.Source()), ArenaConfigurationError);
}

TEST_F(ArenaRoundFixture, DefaultTimelineFromStartToFullCollapse) {
  // Combat at 100 plus the first interval of 20 s puts the first collapse at 120, and its warning
  // 5 s earlier at 115.
  Fight(100.0);
  EXPECT_TRUE(model.CombatStarted());
  EXPECT_EQ(model.Snapshot().CollapseAt, 120.0);

  struct Step {
    double now;
    bool changed;
    int phase, mask, warning;
    double warnedAt, collapseAt;
  };
  // Regions fall from the outermost inward, so the mask loses its highest bit each time. A
  // collapse clears the warning and sets the next deadline 20 s on. After the fourth both times
  // are 0, and a tick at 500 changes nothing.
  const Step steps[] = {
      {114.99, false, 0, 0b1111, -1, 0, 120},  {115, true, 0, 0b1111, 3, 115, 120},
      {119.99, false, 0, 0b1111, 3, 115, 120}, {120, true, 1, 0b0111, -1, 0, 140},
      {135, true, 1, 0b0111, 2, 135, 140},     {140, true, 2, 0b0011, -1, 0, 160},
      {155, true, 2, 0b0011, 1, 155, 160},     {160, true, 3, 0b0001, -1, 0, 180},
      {175, true, 3, 0b0001, 0, 175, 180},     {180, true, 4, 0, -1, 0, 0},
      {500, false, 4, 0, -1, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.now);
    EXPECT_EQ(model.Tick(step.now), step.changed);
    const ArenaSnapshot& s = model.Snapshot();
    EXPECT_EQ(s.Phase, step.phase);
    EXPECT_EQ(s.SafeRegionMask, step.mask);
    EXPECT_EQ(s.WarningRegion, step.warning);
    EXPECT_EQ(s.WarningStartedAt, step.warnedAt);
    EXPECT_EQ(s.CollapseAt, step.collapseAt);
  }
}

TEST_F(ArenaRoundFixture, LateTickStillGivesTheFullWarning) {
  Fight(0.0);
  // Planned warning at 15; the tick comes 3 s late.
  EXPECT_TRUE(model.Tick(18.0));
  EXPECT_EQ(model.Snapshot().WarningRegion, 3);
  EXPECT_EQ(model.Snapshot().WarningStartedAt, 18.0);
  EXPECT_EQ(model.Snapshot().CollapseAt, 23.0);
  EXPECT_FALSE(model.Tick(22.9));
  EXPECT_TRUE(model.Tick(23.0));
  EXPECT_EQ(model.Snapshot().Phase, 1);
  EXPECT_EQ(model.Snapshot().CollapseAt, 43.0);  // counted from the noticed collapse
}

TEST_F(ArenaRoundFixture, OneTransitionPerTickHoweverLate) {
  Fight(0.0);
  // Far past the whole timeline: each tick makes exactly one step, and a warning always runs
  // its five seconds before its collapse.
  EXPECT_TRUE(model.Tick(1000.0));
  EXPECT_EQ(model.Snapshot().Phase, 0);
  EXPECT_EQ(model.Snapshot().WarningRegion, 3);
  EXPECT_EQ(model.Snapshot().CollapseAt, 1005.0);
  // A second tick at the same time must not collapse the region, since its warning has only just
  // begun.
  EXPECT_FALSE(model.Tick(1000.0));
  EXPECT_TRUE(model.Tick(1005.0));
  EXPECT_EQ(model.Snapshot().Phase, 1);
  EXPECT_EQ(model.Snapshot().WarningRegion, -1);
  // The next collapse was due at 1025, long before 5000, but the region has had no warning yet, so
  // this tick only starts one.
  EXPECT_TRUE(model.Tick(5000.0));
  EXPECT_EQ(model.Snapshot().Phase, 1);
  EXPECT_EQ(model.Snapshot().WarningRegion, 2);
}

TEST_F(ArenaRoundFixture, TimelineWaitsForCombatAndIgnoresBadClocks) {
  Begin(arena_test::GoodArenaData());
  EXPECT_FALSE(model.Tick(1000.0));
  // A refused start must not use up the round's one start, or the call with 10 below would be
  // ignored.
  model.StartCombat(std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(model.CombatStarted());
  model.StartCombat(10.0);
  model.StartCombat(50.0);  // once per round
  // 10 + 20; had the second start counted, this would be 70.
  EXPECT_EQ(model.Snapshot().CollapseAt, 30.0);
  // Infinity lies past every deadline, so without a check it would set off the warning.
  EXPECT_FALSE(model.Tick(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(model.Tick(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(model.Snapshot().WarningRegion, -1);

  // The next round is pre-combat again.
  model.BeginRound(2, random.Source());
  EXPECT_FALSE(model.CombatStarted());
  EXPECT_EQ(model.Snapshot().CollapseAt, 0.0);

  ArenaGameplayState idle;
  // No match or round has begun, so there is nothing to start.
  idle.StartCombat(1.0);
  EXPECT_FALSE(idle.CombatStarted());
}

TEST_F(ArenaRoundFixture, FinalIntervalIsUsedForTheLastRegion) {
  auto data = arena_test::GoodArenaData();
  data.collapseIntervals = {10, 11, 12};
  data.finalRegionSeconds = 30;
  Begin(data);
  const auto& arena = *model.Definition();
  EXPECT_EQ(arena.Interval(0), 10.0f);
  EXPECT_EQ(arena.Interval(2), 12.0f);
  EXPECT_EQ(arena.Interval(3), 30.0f);
  model.StartCombat(0.0);
  double now = 0.0;
  // Six ticks make three warnings and three collapses, which leaves the last region standing in
  // phase 3.
  for (int i = 0; i < 6; ++i) {
    // Moves the clock to the next event: the collapse itself if a warning is running, otherwise 5
    // s before it. The times run 5, 10, 16, 21, 28 and 33, so the final deadline is 33 + 30 = 63.
    now = std::max(now, model.Snapshot().CollapseAt - (model.Snapshot().WarningRegion < 0 ? 5.0 : 0.0));
    model.Tick(now);
  }
  EXPECT_EQ(model.Snapshot().Phase, 3);
  EXPECT_EQ(model.Snapshot().CollapseAt, now + 30.0);
}

TEST(ArenaSafeGroundTests, SafeExtentFollowsThePhase) {
  const auto arena = arena_test::MakeArena(arena_test::GoodArenaData());
  ArenaSnapshot s;
  s.ArenaId = 7;
  const std::pair<int, int> phases[] = {{0, 0b1111}, {1, 0b0111}, {2, 0b0011}, {3, 0b0001}};
  const float extents[] = {12, 9, 6, 4};
  // Each phase takes away the outermost ring, so the safe half-width shrinks from 12 to 9, 6 and
  // 4.
  for (int i = 0; i < 4; ++i) {
    s.Phase = phases[i].first;
    s.SafeRegionMask = phases[i].second;
    EXPECT_EQ(ArenaGameplayState::SafeExtent(arena.get(), s), extents[i]);
  }
  s.Phase = 4;
  s.SafeRegionMask = 0;
  EXPECT_EQ(ArenaGameplayState::SafeExtent(arena.get(), s), 0.0f);
  // Nonsense from elsewhere reads as no safe ground, never as an out-of-range read.
  s.Phase = 900;
  s.SafeRegionMask = 1;
  EXPECT_EQ(ArenaGameplayState::SafeExtent(arena.get(), s), 0.0f);
  EXPECT_EQ(ArenaGameplayState::SafeExtent(nullptr, s), 0.0f);
}

TEST(ArenaSafeGroundTests, ContainsTable) {
  const auto arena = arena_test::MakeArena(arena_test::GoodArenaData());
  ArenaSnapshot phase0;
  phase0.ArenaId = 7;
  phase0.SafeRegionMask = 0b1111;
  // Copied from phase0 so that the arena id still matches and the collapse is the sole difference.
  ArenaSnapshot collapsed = phase0;
  collapsed.Phase = 4;
  collapsed.SafeRegionMask = 0;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const ArenaSnapshot* snapshot;
    engine::Vec3 point;
    float clearance;
    bool inside;
  } cases[] = {
      {&phase0, {0, 1, 0}, 0, true},         {&phase0, {0, 0.4f, 0}, 0, false},   {&phase0, {0, 0.5f, 0}, 0, true},
      {&phase0, {12, 1, -12}, 0, true},      {&phase0, {12.01f, 1, 0}, 0, false}, {&phase0, {11.5f, 1, 0}, 1, false},
      {&phase0, {0, 1, 11}, 1, true},        {&phase0, {nan, 1, 0}, 0, false},    {&collapsed, {0, 1, 0}, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArenaGameplayState::Contains(arena.get(), *c.snapshot, c.point, c.clearance), c.inside)
        << c.point.x << "," << c.point.y << "," << c.point.z << " clearance " << c.clearance;
  }
}

}  // namespace
