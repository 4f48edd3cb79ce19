#pragma once
// Admits one session request at a time for the whole world, gives it a deadline, and when the
// request is abandoned while still running keeps itself closed until the late request has
// finished and its result has been disposed of (so a late session never survives next to the
// one the player asks for next). Deadlines run on the world's unscaled monotonic clock, so a
// change of the wall clock can neither end a request at once nor never.
#include <exception>
#include <functional>

#include "engine/core/Task.h"
#include "engine/core/World.h"
#include "game/online/OnlineFailures.h"

namespace game {

class OnlineRequestFence {
 public:
  // Seconds between looks at supersession and the deadline while a request runs.
  static constexpr double PollSeconds = 0.05;

  bool IsBusy() const { return busy_; }

  template <class T>
  engine::Task<T> RunAsync(std::function<engine::Task<T>()> start, double timeoutSeconds, std::function<bool()> isCurrent,
                           std::function<engine::Task<void>(T)> abandon);

 private:
  template <class T>
  engine::Task<void> DrainAsync(engine::Task<T> pending, std::function<engine::Task<void>(T)> abandon);
  static double Now() { return engine::World::Current().GetTime().UnscaledTimeAsDouble(); }

  bool busy_ = false;
};

template <class T>
engine::Task<T> OnlineRequestFence::RunAsync(std::function<engine::Task<T>()> start, double timeoutSeconds,
                                             std::function<bool()> isCurrent,
                                             std::function<engine::Task<void>(T)> abandon) {
  if (busy_) throw InvalidOperationFailure(InvalidOperationFailure::StillCleaningUp);
  if (!isCurrent || !isCurrent()) throw CancellationFailure();
  busy_ = true;
  bool handedOff = false;
  struct Release {
    OnlineRequestFence& fence;
    bool& handedOff;
    ~Release() {
      if (!handedOff) fence.busy_ = false;
    }
  } release{*this, handedOff};

  engine::Task<T> pending = start();
  if (!pending.IsValid()) throw TimeoutFailure(TimeoutFailure::Missing);
  const double deadline = Now() + timeoutSeconds;
  while (!pending.IsDone() && isCurrent() && Now() < deadline) {
    engine::Task<void> poll = engine::Delay(PollSeconds);
    co_await engine::WhenAny(pending, poll);
  }
  if (!isCurrent() || !pending.IsDone()) {
    handedOff = true;
    DrainAsync(pending, abandon);
    if (isCurrent()) throw TimeoutFailure(TimeoutFailure::TimedOut);
    throw CancellationFailure();
  }
  co_return co_await pending;
}

template <class T>
engine::Task<void> OnlineRequestFence::DrainAsync(engine::Task<T> pending, std::function<engine::Task<void>(T)> abandon) {
  struct Release {
    OnlineRequestFence& fence;
    ~Release() { fence.busy_ = false; }
  } release{*this};
  try {
    T value = co_await pending;
    if (abandon) {
      engine::Task<void> disposal = abandon(std::move(value));
      if (disposal.IsValid()) co_await disposal;
    }
  } catch (...) {
    // A late failure or a failed disposal changes nothing: the fence opens either way.
  }
}

}  // namespace game
