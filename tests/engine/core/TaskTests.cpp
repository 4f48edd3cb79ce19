/*
 * Drives coroutine tasks from completion to resumption: a test starts a coroutine on a
 * TaskSource's task, completes the source, runs a frame and then looks at the outcome. Completing
 * a source queues the awaiting coroutines, and Application::Frame is what resumes them, so checks
 * made before the frame expect no progress. The coroutines at namespace scope are the awaiters
 * under test. A World::Scope is open whenever one is started, which ties its suspended frame to
 * that world.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace {

using namespace engine;

// Member order matters: app and scope are built from world, so world comes first, and reverse
// destruction closes the scope before the world goes.
struct TaskFixture : ::testing::Test {
  World world{WorldOptions{.logEcho = false}};
  Application app{world};
  World::Scope scope{world};
};

// Runs at the call up to the co_await, which is why "start" is recorded before any frame. The
// coroutine keeps just the reference to marks, so the vector must outlive it.
Task<int> Doubled(Task<int> input, std::vector<std::string>& marks) {
  marks.push_back("start");
  const int v = co_await input;
  marks.push_back("resumed");
  co_return v * 2;
}

// Awaiting a failed task rethrows its exception inside the try, so the failure becomes an ordinary
// string and this task itself succeeds either way.
Task<std::string> Describe(Task<int> input) {
  try {
    const int v = co_await input;
    co_return "value " + std::to_string(v);
  } catch (const std::runtime_error& e) {
    co_return std::string("failed: ") + e.what();
  }
}

TEST_F(TaskFixture, AwaiterResumesFromTheQueueNeverInline) {
  TaskSource<int> source;
  std::vector<std::string> marks;
  Task<int> doubled = Doubled(source.GetTask(), marks);
  EXPECT_EQ(marks, (std::vector<std::string>{"start"}));

  ASSERT_TRUE(source.TrySetValue(21));
  EXPECT_EQ(marks.size(), 1u) << "completion must not re-enter the caller";
  EXPECT_FALSE(source.TrySetValue(5)) << "first completion wins";

  // The pump resumes Doubled with v = 21, and 21 * 2 gives the 42 below.
  app.Frame(0.016);
  EXPECT_EQ(marks, (std::vector<std::string>{"start", "resumed"}));
  ASSERT_TRUE(doubled.Succeeded());
  EXPECT_EQ(doubled.Value(), 42);
}

TEST_F(TaskFixture, FailureReachesEveryAwaiterAndValueRethrows) {
  TaskSource<int> source;
  Task<std::string> a = Describe(source.GetTask());
  Task<std::string> b = Describe(source.GetTask());
  // Both coroutines are already suspended here, so one stored exception has to be delivered twice.
  source.TrySetFailure(std::make_exception_ptr(std::runtime_error("timed out")));
  app.Frame(0.016);
  ASSERT_TRUE(a.IsDone() && b.IsDone());
  EXPECT_EQ(a.Value(), "failed: timed out");
  EXPECT_EQ(b.Value(), "failed: timed out");
  EXPECT_TRUE(source.GetTask().IsFailed());
  // Delivery does not use the exception up: reading the value throws again after two awaiters have
  // caught it.
  EXPECT_THROW(source.GetTask().Value(), std::runtime_error);
}

// Taking input by value lets the coroutine frame hold its own handle, so the loop below may
// overwrite tail while the earlier link is still awaited.
Task<int> ChainLink(Task<int> input) { co_return (co_await input) + 1; }

TEST_F(TaskFixture, LongChainsFinishInOneFrame) {
  TaskSource<int> source;
  Task<int> tail = source.GetTask();
  for (int i = 0; i < 200; ++i) tail = ChainLink(tail);
  source.TrySetValue(0);
  // Finishing one link queues the next, so the pump must go on with work added while it runs; 200
  // links each add 1 to 0. Handling just what was queued at the start would take a frame per link.
  app.Frame(0.016);
  ASSERT_TRUE(tail.Succeeded());
  EXPECT_EQ(tail.Value(), 200);
}

// The co_return is not reached, but it makes the function a coroutine, so the exception is stored
// in the task instead of leaving the call.
Task<void> Throws() {
  throw std::runtime_error("nobody listens");
  co_return;
}

TEST_F(TaskFixture, UnobservedFailureIsDroppedQuietly) {
  { Task<void> t = Throws(); EXPECT_TRUE(t.IsFailed()); }
  app.Frame(0.016);
  EXPECT_EQ(world.Tasks().SuspendedCount(), 0u);
}

// Gives the index of the winner in WhenAny's argument order: 0 for the work, 1 for the timer.
Task<std::size_t> RaceAgainstDelay(Task<int> work, double limit) {
  Task<void> timer = Delay(limit);
  co_return co_await WhenAny(work, timer);
}

TEST_F(TaskFixture, DelayRunsOnUnscaledTimeAndLimitsAWait) {
  world.GetTime().SetTimeScale(0.0f);  // paused game: the online layer's clock still runs
  TaskSource<int> never;
  Task<std::size_t> race = RaceAgainstDelay(never.GetTask(), 1.0);
  // 0.9 of the 1.0 second has passed here; the next run brings it to 1.1, past the limit whatever
  // the rounding of the 0.1 steps.
  app.RunFor(0.9, 0.1);
  EXPECT_FALSE(race.IsDone());
  app.RunFor(0.2, 0.1);
  ASSERT_TRUE(race.Succeeded());
  EXPECT_EQ(race.Value(), 1u);

  TaskSource<int> quick;
  Task<std::size_t> won = RaceAgainstDelay(quick.GetTask(), 1.0);
  quick.TrySetValue(7);
  app.Frame(0.016);
  ASSERT_TRUE(won.Succeeded());
  // The result is the position of the winning task, not the 7 it carries.
  EXPECT_EQ(won.Value(), 0u);
}

TEST_F(TaskFixture, DelayWithBadSecondsIsDueAtTheNextPump) {
  // An infinite delay does not mean waiting forever: like negative and NaN seconds it counts as no
  // wait.
  for (double bad : {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    Task<void> t = Delay(bad);
    app.Frame(0.016);
    EXPECT_TRUE(t.Succeeded()) << bad;
  }
}

TEST_F(TaskFixture, WorkerCompletionArrivesOnTheMainThreadAtTheNextFrame) {
  TaskSource<int> source;
  int seen = 0;
  bool onMain = false;
  const auto mainId = std::this_thread::get_id();
  Task<int> task = source.GetTask();
  task.OnComplete([&] {
    seen = task.Value();
    onMain = std::this_thread::get_id() == mainId;
  });
  // The source is captured by copy, so the worker holds a handle of its own. After the join the
  // value is posted but the task is still open; the callback runs inside the frame.
  std::thread worker([source] { source.PostValue(9); });
  worker.join();
  EXPECT_FALSE(task.IsDone()) << "a worker never touches the task itself";
  app.Frame(0.016);
  EXPECT_EQ(seen, 9);
  EXPECT_TRUE(onMain);
}

struct Guard {
  int* destroyed;
  ~Guard() { ++*destroyed; }
};

// The guard lives in the coroutine frame across the await. Its destructor runs when the frame
// goes, and resumed tells whether the body got past the await first.
Task<void> HoldsAGuard(Task<int> input, int* destroyed, bool* resumed) {
  Guard guard{destroyed};
  co_await input;
  *resumed = true;
}

TEST(TaskWorldTeardown, SuspendedTasksDieWithTheWorldAndLatePostsAreDropped) {
  int destroyed = 0;
  bool resumed = false;
  // Declared outside the block but filled inside it: the source is made while the world is
  // current, yet must outlive it for the late calls.
  std::unique_ptr<TaskSource<int>> source;
  {
    World world{WorldOptions{.logEcho = false}};
    World::Scope scope(world);
    source = std::make_unique<TaskSource<int>>();
    Task<void> held = HoldsAGuard(source->GetTask(), &destroyed, &resumed);
    EXPECT_EQ(world.Tasks().SuspendedCount(), 1u);
  }
  EXPECT_EQ(destroyed, 1) << "the suspended frame's locals are freed with its world";
  std::thread late([&] { EXPECT_FALSE(source->PostValue(1)); });
  late.join();
  // The dropped post did not complete the source, so this still counts as the first completion and
  // returns true.
  EXPECT_TRUE(source->TrySetValue(2));  // nothing left to resume; touches nothing freed
  EXPECT_FALSE(resumed);
}

TEST_F(TaskFixture, TasksOutliveSceneLoads) {
  TaskSource<int> source;
  std::vector<std::string> marks;
  Task<int> doubled = Doubled(source.GetTask(), marks);
  world.Scenes().Register("Next", [](Scene& scene) { scene.CreateEntity("new"); });
  world.GetScene().CreateEntity("old");
  world.Scenes().Load("Next");
  // The load falls between the await and the completion, so the coroutine stays suspended across
  // it and still resumes with 4.
  app.Frame(0.016);
  source.TrySetValue(4);
  app.Frame(0.016);
  ASSERT_TRUE(doubled.Succeeded());
  EXPECT_EQ(doubled.Value(), 8);
}

}  // namespace
