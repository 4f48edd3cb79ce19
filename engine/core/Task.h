#pragma once
// Tasks: the asynchronous operations of the online layer, as C++20 coroutines.
//
//   engine::Task<int> CountPlayers(SessionHandle& session) {
//     co_await engine::Delay(0.5);                  // unscaled seconds
//     int n = co_await session.RefreshAsync();      // rethrows the operation's failure
//     co_return n;
//   }
//
// A task coroutine starts at once and runs on the main thread up to its first wait. A task
// finishes with a value or a failure (an exception); every awaiter (there may be several) and
// every OnComplete callback is resumed from the world's main-thread queue, never inline, so a
// completion never re-enters its caller. A failure nobody awaits is simply dropped.
// Task coroutines belong to the world (TaskScheduler): they outlive scene loads and are
// destroyed, unresumed, with the world. Only tasks may co_await tasks; components poll a task
// (IsDone) or give it a callback.
//
// TaskSource<T> completes a task from outside a coroutine; its Post* calls may come from any
// thread (a worker's result) and are dropped once the world is gone. All else is main-thread.
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/TaskScheduler.h"

namespace engine {

namespace detail {

struct TaskStateBase {
  bool done = false;
  std::exception_ptr failure;
  struct Continuation {
    std::weak_ptr<SchedulerCore> core;
    std::function<void()> run;
  };
  std::vector<Continuation> continuations;

  virtual ~TaskStateBase() = default;

  // Runs `run` from `core`'s queue once this state is done (at once queued when it already is).
  void AddContinuation(const std::shared_ptr<SchedulerCore>& core, std::function<void()> run) {
    if (done) {
      core->queue.Post(std::move(run));
      return;
    }
    continuations.push_back({core, std::move(run)});
  }
  void Finish() {
    if (done) return;
    done = true;
    auto pending = std::move(continuations);
    continuations.clear();
    for (auto& c : pending) {
      if (auto core = c.core.lock()) core->queue.Post(std::move(c.run));
    }
  }
  void Fail(std::exception_ptr error) {
    if (done) return;
    failure = std::move(error);
    Finish();
  }
};

template <class T>
struct TaskState : TaskStateBase {
  std::optional<T> value;
  bool SetValue(T v) {
    if (done) return false;
    value.emplace(std::move(v));
    Finish();
    return true;
  }
};

template <>
struct TaskState<void> : TaskStateBase {
  bool SetValue() {
    if (done) return false;
    Finish();
    return true;
  }
};

// What a task coroutine's promise shares, whatever its result type.
struct TaskPromiseBase {
  std::weak_ptr<SchedulerCore> core;
  std::uint64_t frameId = 0;

  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void Register(std::coroutine_handle<> frame) {
    auto& scheduler = TaskScheduler::Current();
    core = scheduler.Core();
    frameId = scheduler.Core()->Register(frame);
  }
  ~TaskPromiseBase() {
    if (auto c = core.lock()) {
      if (c->alive) c->Unregister(frameId);
    }
  }
};

template <class T>
class TaskAwaiter;

}  // namespace detail

template <class T = void>
class Task {
 public:
  struct promise_type;

  Task() = default;
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  static Task FromFailure(std::exception_ptr error) {
    auto state = std::make_shared<detail::TaskState<T>>();
    state->Fail(std::move(error));
    return Task(std::move(state));
  }

  bool IsValid() const { return state_ != nullptr; }
  bool IsDone() const { return state_ && state_->done; }
  bool IsFailed() const { return state_ && state_->done && state_->failure; }
  bool Succeeded() const { return state_ && state_->done && !state_->failure; }
  std::exception_ptr Failure() const { return state_ ? state_->failure : nullptr; }

  // The value of a task that succeeded; rethrows the failure of one that failed; a task not
  // done yet is a caller's mistake (logic_error).
  decltype(auto) Value() const {
    if (!IsDone()) throw std::logic_error("Task is not done");
    if (state_->failure) std::rethrow_exception(state_->failure);
    if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*state_->value);
  }

  // Runs `callback` from the main-thread queue of the current world once the task is done.
  void OnComplete(std::function<void()> callback) const {
    if (!state_ || !callback) return;
    state_->AddContinuation(TaskScheduler::Current().Core(), std::move(callback));
  }

  const std::shared_ptr<detail::TaskState<T>>& State() const { return state_; }

  detail::TaskAwaiter<T> operator co_await() const { return detail::TaskAwaiter<T>(state_); }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {

template <class T>
class TaskAwaiter {
 public:
  explicit TaskAwaiter(std::shared_ptr<TaskState<T>> state) : state_(std::move(state)) {
    if (!state_) throw std::logic_error("Awaiting an empty task");
  }
  bool await_ready() const noexcept { return state_->done; }
  template <class Promise>
    requires std::is_base_of_v<TaskPromiseBase, Promise>
  void await_suspend(std::coroutine_handle<Promise> awaiting) {
    TaskPromiseBase& promise = awaiting.promise();
    auto core = promise.core.lock();
    if (!core) throw std::logic_error("Awaiting a task outside its world");
    std::weak_ptr<SchedulerCore> weak = core;
    const std::uint64_t id = promise.frameId;
    state_->AddContinuation(core, [weak, id] {
      if (auto c = weak.lock()) {
        auto it = c->frames.find(id);
        if (it != c->frames.end()) it->second.resume();
      }
    });
  }
  T await_resume() const {
    if (state_->failure) std::rethrow_exception(state_->failure);
    if constexpr (!std::is_void_v<T>) return *state_->value;
  }

 private:
  std::shared_ptr<TaskState<T>> state_;
};

}  // namespace detail

template <class T>
struct Task<T>::promise_type : detail::TaskPromiseBase {
  std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
  Task get_return_object() {
    Register(std::coroutine_handle<promise_type>::from_promise(*this));
    return Task(state);
  }
  void unhandled_exception() { state->Fail(std::current_exception()); }
  template <class V>
  void return_value(V&& v) {
    state->SetValue(T(std::forward<V>(v)));
  }
};

template <>
struct Task<void>::promise_type : detail::TaskPromiseBase {
  std::shared_ptr<detail::TaskState<void>> state = std::make_shared<detail::TaskState<void>>();
  Task get_return_object() {
    Register(std::coroutine_handle<promise_type>::from_promise(*this));
    return Task(state);
  }
  void unhandled_exception() { state->Fail(std::current_exception()); }
  void return_void() { state->SetValue(); }
};

// Completes a task from outside a coroutine.
template <class T = void>
class TaskSource {
 public:
  // Made on the main thread of the world whose queue the Post* calls use.
  TaskSource() : state_(std::make_shared<detail::TaskState<T>>()), poster_(TaskScheduler::Current().Poster()) {}

  Task<T> GetTask() const { return Task<T>(state_); }
  bool IsDone() const { return state_->done; }

  // Main thread. The first completion wins; later ones return false and change nothing.
  template <class... V>
  bool TrySetValue(V&&... v) {
    if constexpr (std::is_void_v<T>) {
      return state_->SetValue();
    } else {
      return state_->SetValue(T(std::forward<V>(v)...));
    }
  }
  bool TrySetFailure(std::exception_ptr error) {
    if (state_->done) return false;
    state_->Fail(std::move(error));
    return true;
  }

  // Any thread: completes on the main thread at its next pump; dropped once the world is gone.
  template <class... V>
  bool PostValue(V&&... v) const {
    if constexpr (std::is_void_v<T>) {
      return poster_.Post([state = state_] { state->SetValue(); });
    } else {
      return poster_.Post([state = state_, value = T(std::forward<V>(v)...)]() mutable { state->SetValue(std::move(value)); });
    }
  }
  bool PostFailure(std::exception_ptr error) const {
    return poster_.Post([state = state_, error = std::move(error)] { state->Fail(error); });
  }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
  MainThreadPoster poster_;
};

// A task done once the current world's unscaled clock has run `seconds` further (at the first
// pump for 0, negative or not finite). Deterministic under a manual clock.
Task<void> Delay(double seconds);

// Done as soon as any of the tasks is, with the index of the first that finished (success or
// failure: look at that task). Tasks already done win in argument order.
template <class... Ts>
Task<std::size_t> WhenAny(const Task<Ts>&... tasks) {
  auto result = std::make_shared<detail::TaskState<std::size_t>>();
  std::size_t index = 0;
  auto core = TaskScheduler::Current().Core();
  std::weak_ptr<detail::TaskState<std::size_t>> weak = result;
  auto watch = [&](const auto& task) {
    const std::size_t mine = index++;
    if (!task.IsValid()) return;
    if (task.IsDone()) {
      result->SetValue(mine);
      return;
    }
    task.State()->AddContinuation(core, [weak, mine] {
      if (auto r = weak.lock()) r->SetValue(mine);
    });
  };
  (watch(tasks), ...);
  return Task<std::size_t>(std::move(result));
}

}  // namespace engine
