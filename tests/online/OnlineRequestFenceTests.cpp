/*
 * Drives the request fence, the time limit and the operation token on a stepped clock, with
 * requests finished by hand through task sources. A request enters through `Run` and ends by
 * value, failure, deadline or loss of currency. After a deadline or a loss of currency the caller
 * gets its failure first, and the late value goes to the abandon callback before the fence opens
 * again. `current` and `abandoned` are the test's ends of those two callbacks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/World.h"
#include "game/online/OnlineFailures.h"
#include "game/online/OnlineOperationToken.h"
#include "game/online/OnlineRequestFence.h"
#include "game/online/OnlineServiceRequests.h"
#include "game/online/OnlineTaskTimeout.h"
#include "game/shell/PendingOnlineRequest.h"

namespace {

using namespace game;
using engine::Task;
using engine::TaskSource;

// Member order matters: the application needs the world, and the scope must be open before `fence`
// is bound through `Current()`. Destruction runs the other way, closing the scope before the world
// goes.
struct FenceFixture : ::testing::Test {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  engine::World::Scope scope{world};
  OnlineRequestFence& fence = OnlineServiceRequests::Current().requestFence;
  bool current = true;
  int starts = 0;
  std::vector<int> abandoned;

  // The source is taken by reference so that the test keeps the end that finishes the request.
  Task<int> Run(TaskSource<int>& request, double timeout = 20.0) {
    return fence.RunAsync<int>(
        [&] {
          ++starts;
          return request.GetTask();
        },
        timeout, [&] { return current; },
        [&](int v) {
          abandoned.push_back(v);
          // An empty task means there is no disposal to wait for; the time limit, by contrast,
          // fails such a task as missing.
          return Task<void>();
        });
  }
  void Advance(double seconds) { app.RunFor(seconds, 0.01); }
  // Rethrows the stored failure to match it by type, so a type derived from F matches too. An
  // empty message accepts any text; a pending task, a success or another type gives false.
  template <class F, class T>
  static bool FailedWith(const Task<T>& t, const std::string& message = "") {
    if (!t.IsFailed()) return false;
    try {
      std::rethrow_exception(t.Failure());
    } catch (const F& f) {
      return message.empty() || message == f.what();
    } catch (...) {
    }
    return false;
  }
};

TEST_F(FenceFixture, OneRequestAtATimeAndNoneWhenSuperseded) {
  TaskSource<int> first, second;
  Task<int> a = Run(first);
  EXPECT_TRUE(fence.IsBusy());
  EXPECT_TRUE(OnlineServiceRequests::HasPendingServiceRequest());
  // The refusal comes back as a failed task, already set before the clock moves.
  Task<int> b = Run(second);
  EXPECT_TRUE((FailedWith<InvalidOperationFailure>(b, InvalidOperationFailure::StillCleaningUp)));
  EXPECT_EQ(starts, 1) << "a refused run never starts its request";

  Advance(19.0);
  first.TrySetValue(7);
  Advance(0.02);
  ASSERT_TRUE(a.Succeeded());
  EXPECT_EQ(a.Value(), 7);
  EXPECT_FALSE(fence.IsBusy());

  // A run that is not current from the outset is cancelled without a step of the clock and does
  // not occupy the fence.
  current = false;
  TaskSource<int> third;
  Task<int> c = Run(third);
  EXPECT_TRUE(FailedWith<CancellationFailure>(c));
  EXPECT_FALSE(fence.IsBusy());
}

TEST_F(FenceFixture, DeadlineHandsTheLateRequestToTheDrain) {
  TaskSource<int> late;
  Task<int> a = Run(late, 20.0);
  // Just short of the 20 s limit; the next advance reaches 20.06 s, past the limit plus the 50 ms
  // allowance.
  Advance(19.99);
  EXPECT_FALSE(a.IsDone());
  Advance(0.07);
  EXPECT_TRUE((FailedWith<TimeoutFailure>(a, TimeoutFailure::TimedOut))) << "seen at most 50 ms late";
  EXPECT_TRUE(fence.IsBusy()) << "closed until the late request is disposed of";
  late.TrySetValue(3);
  Advance(0.02);
  EXPECT_EQ(abandoned, (std::vector<int>{3}));
  EXPECT_FALSE(fence.IsBusy());

  TaskSource<int> failing;
  Task<int> b = Run(failing, 1.0);
  Advance(1.1);
  EXPECT_TRUE(fence.IsBusy());
  // A late failure opens the fence as a late value does; the one abandoned entry is the 3 from
  // above.
  failing.TrySetFailure(std::make_exception_ptr(std::runtime_error("late failure")));
  Advance(0.02);
  EXPECT_FALSE(fence.IsBusy());
  EXPECT_EQ(abandoned.size(), 1u) << "a failed late request has nothing to dispose of";
}

TEST_F(FenceFixture, SupersededRunIsCancelledAndItsLateValueAbandoned) {
  TaskSource<int> request;
  Task<int> a = Run(request);
  Advance(1.0);
  // The loss is noticed while the request is still pending, so `a` is cancelled first and the 11
  // can only be abandoned.
  current = false;
  Advance(0.06);
  EXPECT_TRUE(FailedWith<CancellationFailure>(a));
  request.TrySetValue(11);
  Advance(0.02);
  EXPECT_EQ(abandoned, (std::vector<int>{11}));
  EXPECT_FALSE(fence.IsBusy());
}

TEST_F(FenceFixture, AStartThatFailsAtOnceFreesTheFence) {
  // This start throws instead of returning a failed task; the exception must end up in `a`, not
  // escape to the caller.
  Task<int> a = fence.RunAsync<int>([]() -> Task<int> { throw std::runtime_error("no network"); }, 20.0, [] { return true; },
                                    [](int) { return Task<void>(); });
  Advance(0.02);
  ASSERT_TRUE(a.IsFailed());
  EXPECT_FALSE(fence.IsBusy());
}

TEST_F(FenceFixture, TimeLimitWaitsAtLeastATenthAndRefusesAMissingOperation) {
  // Limits of zero or less are raised to 0.1 s: still pending at 0.08 s, timed out by 0.13 s.
  for (float limit : {0.0f, -3.0f}) {
    TaskSource<void> never;
    Task<void> t = OnlineTaskTimeout::Run(never.GetTask(), limit);
    Advance(0.08);
    EXPECT_FALSE(t.IsDone()) << limit;
    Advance(0.05);
    EXPECT_TRUE((FailedWith<TimeoutFailure>(t, TimeoutFailure::TimedOut))) << limit;
  }
  Task<void> missing = OnlineTaskTimeout::Run(Task<void>(), 5.0f);
  EXPECT_TRUE((FailedWith<TimeoutFailure>(missing, TimeoutFailure::Missing)));

  TaskSource<int> value;
  Task<int> v = OnlineTaskTimeout::Run(value.GetTask(), 1.0f);
  value.TrySetValue(5);
  Advance(0.02);
  EXPECT_EQ(v.Value(), 5);
}

TEST_F(FenceFixture, TokensAndThePendingSeam) {
  OnlineOperationToken token;
  // A fresh token does not accept 0, so an id left at zero cannot pass as current.
  EXPECT_FALSE(token.IsCurrent(0));
  const int id = token.Begin();
  EXPECT_TRUE(token.IsCurrent(id));
  token.Cancel();
  EXPECT_FALSE(token.IsCurrent(id));

  // The source must be installed before the seam can report anything. A teardown count of 1 is
  // then enough to make it pending, with no request in the fence.
  OnlineServiceRequests::InstallPendingRequestSource();
  EXPECT_FALSE(PendingOnlineRequest::IsPending());
  OnlineServiceRequests::Current().pendingTeardowns = 1;
  EXPECT_TRUE(PendingOnlineRequest::IsPending());
  OnlineServiceRequests::Current().pendingTeardowns = 0;
}

}  // namespace
