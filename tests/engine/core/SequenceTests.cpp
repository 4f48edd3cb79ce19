/*
 * Runs coroutine sequences owned by components and checks when they resume, what stops them and
 * that the runner survives being changed from inside. A sequence runs at once up to its first
 * wait; after that the frames of the Application resume it. Stopping one destroys its locals,
 * whose destructors may call back into the runner. The last test puts the same demand on Event,
 * whose handlers change the handler list during a dispatch.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Event.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace {

using namespace engine;

// Run leaves a mark before each wait, so the number of marks tells which wait it is in.
struct Host : Component {
  std::vector<int> marks;
  Sequence Run() {
    marks.push_back(1);
    co_await NextFrame{};
    marks.push_back(2);
    co_await Seconds{1.0f};
    marks.push_back(3);
    co_await NextPhysicsStep{};
    marks.push_back(4);
    co_await RealSeconds{0.5f};
    marks.push_back(5);
  }
};

struct SequenceFixture : ::testing::Test {
  World world{WorldOptions{.logEcho = false}};
  Application app{world};
};

TEST_F(SequenceFixture, SequenceWaitsForFramesDelaysAndSteps) {
  auto& host = world.GetScene().CreateEntity("h").Add<Host>();
  host.StartSequence(host.Run());
  // StartSequence has already run the body up to the first co_await, before any frame.
  EXPECT_EQ(host.marks, (std::vector<int>{1}));
  app.Frame(0.01);
  EXPECT_EQ(host.marks, (std::vector<int>{1, 2}));
  app.RunFor(0.9, 0.01);
  // Only 0.9 of the 1.0 second has passed since the wait began.
  EXPECT_EQ(host.marks.size(), 2u);
  app.RunFor(0.2, 0.01);
  EXPECT_EQ(host.marks.size(), 4u);  // delay done, then the next physics step
  world.GetTime().SetTimeScale(0.0f);
  app.RunFor(0.6, 0.01);  // real time still runs while paused
  EXPECT_EQ(host.marks, (std::vector<int>{1, 2, 3, 4, 5}));
  // A sequence that ran to its end is taken off the runner's list.
  EXPECT_EQ(world.Sequences().Count(), 0u);
}

TEST_F(SequenceFixture, ScaledDelayFreezesAtTimeScaleZero) {
  auto& host = world.GetScene().CreateEntity("h").Add<Host>();
  bool fired = false;
  host.Invoke([&] { fired = true; }, 0.5f);
  world.GetTime().SetTimeScale(0.0f);
  app.RunFor(2.0, 0.05);
  // Two real seconds went by, but none of them counts at time scale 0.
  EXPECT_FALSE(fired);
  world.GetTime().SetTimeScale(1.0f);
  app.RunFor(0.6, 0.05);
  EXPECT_TRUE(fired);
}

// Neither a deactivated component nor one marked for destruction may have its delayed call run,
// and no entry may be left behind in the runner.
TEST_F(SequenceFixture, SequencesStopWithTheirComponentOrObject) {
  auto& go = world.GetScene().CreateEntity("h");
  auto& host = go.Add<Host>();
  bool fired = false;
  host.Invoke([&] { fired = true; }, 0.1f);
  go.SetActive(false);
  app.RunFor(0.5, 0.05);
  EXPECT_FALSE(fired);
  go.SetActive(true);
  host.Invoke([&] { fired = true; }, 0.1f);
  world.GetScene().Destroy(go);
  app.RunFor(0.5, 0.05);
  EXPECT_FALSE(fired);
  EXPECT_EQ(world.Sequences().Count(), 0u);
}

TEST_F(SequenceFixture, WaitUntilConditionMayStopSequencesOrThrow) {
  auto& host = world.GetScene().CreateEntity("h").Add<Host>();
  int polls = 0;
  bool resumed = false;
  // Earlier sequences that the condition below stops: the runner's list must not move under it.
  for (int i = 0; i < 4; ++i) host.Invoke([] {}, 100.0f);
  // The state comes in as parameters, which live in the coroutine's own frame. Captures would live
  // in the lambda object, which is gone after this statement while the sequence still waits.
  host.StartSequence([](Host& h, int& polls, bool& resumed) -> Sequence {
    co_await WaitUntil{[&] {
      ++polls;
      h.StopAllSequences();  // this very sequence among them
      // The true result must not resume the body, since the sequence was stopped one line earlier.
      return true;
    }};
    resumed = true;
  }(host, polls, resumed));
  auto& thrower = world.GetScene().CreateEntity("t").Add<Host>();
  thrower.StartSequence([]() -> Sequence {
    co_await WaitUntil{[]() -> bool { throw std::runtime_error("bad condition"); }};
  }());
  std::vector<std::string> errors;
  world.GetLog().MessageReceived.Subscribe([&](const std::string& text, const std::string&, LogType t) {
    if (t == LogType::Error) errors.push_back(text);
  });
  app.Frame(0.01);
  // A second frame shows that neither condition is polled again: one more poll or error would
  // break the counts below.
  app.Frame(0.01);
  EXPECT_EQ(polls, 1);
  EXPECT_FALSE(resumed);
  EXPECT_EQ(world.Sequences().Count(), 0u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("bad condition"), std::string::npos);
}

TEST_F(SequenceFixture, LocalsOfAStoppedSequenceMayStopOthers) {
  auto& host = world.GetScene().CreateEntity("h").Add<Host>();
  // The destructor runs while the runner is destroying the stopped coroutine, so StopSequence is
  // called from within another stop.
  struct StopsOnExit {
    Host* host;
    SequenceId other;
    ~StopsOnExit() { host->StopSequence(other); }
  };
  std::vector<SequenceId> others;
  for (int i = 0; i < 4; ++i) others.push_back(host.Invoke([] {}, 100.0f));
  for (SequenceId other : others) {
    host.StartSequence([](Host* h, SequenceId id) -> Sequence {
      StopsOnExit guard{h, id};
      co_await Seconds{100.0f};
    }(&host, other));
  }
  EXPECT_EQ(world.Sequences().Count(), 8u);
  // Each guard names one of the four delayed calls, which may already be gone when the guard asks
  // to stop it.
  host.StopAllSequences();
  EXPECT_EQ(world.Sequences().Count(), 0u);
  app.Frame(0.01);
  EXPECT_EQ(world.Sequences().Count(), 0u);
}

TEST(EventTests, HandlersMayUnsubscribeDuringDispatch) {
  Event<int> e;
  std::vector<int> calls;
  // Captured by reference, because the token is known only after the second Subscribe.
  EventToken second = 0;
  e.Subscribe([&](int v) {
    calls.push_back(v);
    e.Unsubscribe(second);  // removes a later handler before its turn
    e.Subscribe([&](int w) { calls.push_back(100 + w); });
  });
  second = e.Subscribe([&](int v) { calls.push_back(-v); });
  e.Invoke(1);
  // The second handler was removed before its turn, and the one added during this dispatch has to
  // wait for the next.
  EXPECT_EQ(calls, (std::vector<int>{1}));
  calls.clear();
  e.Invoke(2);
  // The first handler adds yet another one, but only the one from the round before runs: 100 + 2 =
  // 102.
  EXPECT_EQ(calls, (std::vector<int>{2, 102}));
}

}  // namespace
