#pragma once
// The world's scheduler of tasks (a world slot). It resumes suspended task coroutines and runs
// task callbacks from the main-thread queue, and completes unscaled delays, when the frame
// pumps it (Application::Frame does, at the start of every frame; tests may call Pump).
//
// Task coroutines belong to the world, not to a scene: they outlive scene loads. When the world
// is destroyed, every task coroutine still suspended is destroyed with it (its locals freed,
// never resumed), and work posted to it afterwards from any thread is dropped.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/MainThreadQueue.h"

namespace engine {

namespace detail {
struct TaskStateBase;

struct SchedulerCore {
  MainThreadQueue queue;
  std::unordered_map<std::uint64_t, std::coroutine_handle<>> frames;
  struct Timer {
    double due = 0.0;
    std::shared_ptr<TaskStateBase> state;
  };
  std::vector<Timer> timers;
  std::vector<Timer> dueTimers;  // reused by Pump
  std::uint64_t lastFrameId = 0;
  bool alive = true;

  std::uint64_t Register(std::coroutine_handle<> frame);
  void Unregister(std::uint64_t id);
  // Queues the resumption of a registered frame; nothing happens if it is gone by then.
  void ResumeLater(std::uint64_t id);
};
}  // namespace detail

class TaskScheduler {
 public:
  TaskScheduler();
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  // The scheduler of the current world.
  static TaskScheduler& Current();

  MainThreadQueue& Queue() { return core_->queue; }
  MainThreadPoster Poster() const { return core_->queue.Poster(); }

  // Runs the queue and completes the delays due at the world's unscaled time `now`.
  void Pump(double now);
  // Completes `state` once the world's unscaled time reaches now + seconds (not finite or
  // negative counts as 0: due at the next pump).
  void CompleteAfter(double now, double seconds, std::shared_ptr<detail::TaskStateBase> state);

  std::size_t SuspendedCount() const { return core_->frames.size(); }
  std::size_t PendingDelayCount() const { return core_->timers.size(); }
  const std::shared_ptr<detail::SchedulerCore>& Core() const { return core_; }

 private:
  std::shared_ptr<detail::SchedulerCore> core_;
};

}  // namespace engine
