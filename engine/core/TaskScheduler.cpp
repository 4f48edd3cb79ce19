/*
 * Keeps task coroutine frames by id, pending timers and the main-thread queue in one shared core.
 * Pump finishes the due timers first, which queues their continuations, and then drains the queue,
 * so a task awaiting a delay can go on in the same pump.
 */
#include "engine/core/TaskScheduler.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// Enough for long continuation chains in one frame; work that re-posts itself waits a frame.
constexpr std::size_t DrainLimitPerFrame = 4096;

void LogEscaped(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Log::Error(std::string("Main-thread work failed: ") + e.what());
  } catch (...) {
    Log::Error("Main-thread work failed");
  }
}

}  // namespace

namespace detail {

// Ids count up and are not reused, so a stale id finds no frame rather than a different one.
std::uint64_t SchedulerCore::Register(std::coroutine_handle<> frame) {
  const std::uint64_t id = ++lastFrameId;
  frames.emplace(id, frame);
  return id;
}

void SchedulerCore::Unregister(std::uint64_t id) { frames.erase(id); }

void SchedulerCore::ResumeLater(std::uint64_t id) {
  queue.Post([this, id] {
    // The queue dies with this core, so `this` is alive whenever the work runs.
    auto it = frames.find(id);
    if (it == frames.end()) return;
    // Copied out of the map because the resumed coroutine may end, and its promise then erases
    // this entry.
    std::coroutine_handle<> frame = it->second;
    frame.resume();
  });
}

}  // namespace detail

TaskScheduler::TaskScheduler() : core_(std::make_shared<detail::SchedulerCore>()) {}

TaskScheduler::~TaskScheduler() {
  // Promise destructors run below read this flag and leave the frame map alone.
  core_->alive = false;
  core_->timers.clear();
  // Destroying a frame runs its promise's destructor, which unregisters: take the list first.
  auto frames = std::move(core_->frames);
  core_->frames.clear();
  for (auto& [id, frame] : frames) frame.destroy();
}

TaskScheduler& TaskScheduler::Current() { return World::Current().Tasks(); }

void TaskScheduler::Pump(double now) {
  detail::SchedulerCore& core = *core_;
  if (!core.timers.empty()) {
    core.dueTimers.clear();
    // Timers still waiting move to the front and due ones to the back, both in request order. With
    // now 5 and due times 4, 6, 5 the result is 6, then 4 and 5.
    auto due = std::stable_partition(core.timers.begin(), core.timers.end(),
                                     [now](const detail::SchedulerCore::Timer& t) { return t.due > now; });
    std::move(due, core.timers.end(), std::back_inserter(core.dueTimers));
    core.timers.erase(due, core.timers.end());
    for (auto& timer : core.dueTimers) timer.state->Finish();
    core.dueTimers.clear();
  }
  core.queue.Drain(DrainLimitPerFrame, LogEscaped);
}

void TaskScheduler::CompleteAfter(double now, double seconds, std::shared_ptr<detail::TaskStateBase> state) {
  if (!state) return;
  if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
  // A zero delay is due at now itself and passes the first pump, since only later times are kept.
  core_->timers.push_back({now + seconds, std::move(state)});
}

}  // namespace engine

namespace engine {

// The timer shares the state, so dropping the returned task does not cancel it.
Task<void> Delay(double seconds) {
  World& world = World::Current();
  auto state = std::make_shared<detail::TaskState<void>>();
  world.Tasks().CompleteAfter(world.GetTime().UnscaledTimeAsDouble(), seconds, state);
  return Task<void>(std::move(state));
}

}  // namespace engine
