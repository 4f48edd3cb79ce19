/*
 * Runs the coroutines that components start. Each co_await goes through an await_transform
 * overload, which writes into the promise what the coroutine waits for and suspends it; the two
 * Resume...Waiters passes later compare that record with the world's counters and clocks and
 * resume what is due. Entries are marked finished at once but stay in entries_ while depth_ is
 * above zero, so code run by a sequence can stop others without shifting the list.
 */
#include "engine/core/Sequence.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {
namespace {

std::uint64_t FrameMark() { return World::Current().GetTime().FrameCount(); }

// Rethrows to learn the exception's type. The pointer must not be null; both callers make sure of
// that.
void LogFailure(std::exception_ptr error, Component* owner) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& ex) {
    Log::Error(std::string("Sequence failed: ") + ex.what(), owner);
  } catch (...) {
    Log::Error("Sequence failed with an unknown error", owner);
  }
}

}  // namespace

// The pass needs a frame count strictly above this mark, so a wait begun in frame 10 ends in frame
// 11 even when frame 10's pass is still to come.
std::suspend_always Sequence::promise_type::await_transform(NextFrame) {
  wait = SequenceWait{WaitKind::Frame, FrameMark(), 0.0, {}};
  return {};
}

std::suspend_always Sequence::promise_type::await_transform(NextPhysicsStep) {
  wait = SequenceWait{WaitKind::PhysicsStep, World::Current().PhysicsStepCount(), 0.0, {}};
  return {};
}

std::suspend_always Sequence::promise_type::await_transform(Seconds s) {
  const auto& time = World::Current().GetTime();
  // Negative and non-finite durations become 0. At game time 12.0, Seconds(1.5) stores 13.5 as the
  // end.
  const double seconds = std::isfinite(s.seconds) ? std::max(0.0f, s.seconds) : 0.0;
  wait = SequenceWait{WaitKind::ScaledTime, FrameMark(), time.GameTimeAsDouble() + seconds, {}};
  return {};
}

std::suspend_always Sequence::promise_type::await_transform(RealSeconds s) {
  const auto& time = World::Current().GetTime();
  const double seconds = std::isfinite(s.seconds) ? std::max(0.0f, s.seconds) : 0.0;
  wait = SequenceWait{WaitKind::RealTime, FrameMark(), time.UnscaledTimeAsDouble() + seconds, {}};
  return {};
}

std::suspend_always Sequence::promise_type::await_transform(WaitUntil w) {
  wait = SequenceWait{WaitKind::Condition, FrameMark(), 0.0, std::move(w.condition)};
  return {};
}

Sequence& Sequence::operator=(Sequence&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Sequence::~Sequence() {
  if (handle_) handle_.destroy();
}

// Raising depth_ for good keeps Compact from erasing entries under this loop when a nested Stop
// ends its walk.
SequenceRunner::~SequenceRunner() {
  ++depth_;  // the locals of a destroyed sequence may still stop others
  for (auto& e : entries_) Destroy(*e);
}

SequenceRunner::Walk::Walk(SequenceRunner& runner) : runner_(runner) { ++runner_.depth_; }

SequenceRunner::Walk::~Walk() {
  --runner_.depth_;
  runner_.Compact();
}

SequenceId SequenceRunner::Start(Component& owner, Sequence sequence) {
  // Takes the frame from the parameter, whose destructor would otherwise destroy it on return. An
  // empty sequence gives id 0, which no started one has.
  auto handle = sequence.Release();
  if (!handle) return 0;
  auto entry = std::make_unique<Entry>();
  entry->id = ++lastId_;
  entry->owner = Ref<Component>(&owner);
  entry->handle = handle;
  Entry& ref = *entry;
  entries_.push_back(std::move(entry));
  const SequenceId id = ref.id;
  // Run to the first wait. `ref` stays valid: entries are heap-allocated.
  Resume(ref);
  return id;
}

void SequenceRunner::Stop(SequenceId id) {
  const Walk walk(*this);
  for (auto& e : entries_) {
    if (e->id == id) Destroy(*e);
  }
}

void SequenceRunner::StopAllOf(const Component* owner) {
  const Walk walk(*this);
  for (auto& e : entries_) {
    if (e->owner.Unchecked() == owner) Destroy(*e);
  }
}

// An inactive object counts as gone, so its sequences are destroyed, not paused.
bool SequenceRunner::OwnerGone(const Entry& entry) const {
  Component* owner = entry.owner.Get();
  return !owner || owner->IsDestroyPending() || !owner->Owner().ActiveInHierarchy();
}

void SequenceRunner::Destroy(Entry& entry) {
  if (entry.handle) {
    // A sequence stopped while it runs is destroyed once it has suspended (see Resume).
    if (entry.running) {
      // Destroying a coroutine that is not suspended is undefined, so only the flag is set. The
      // handle stays, which also keeps Compact from dropping the entry.
      entry.finished = true;
      return;
    }
    entry.handle.destroy();
    entry.handle = nullptr;
  }
  entry.finished = true;
}

void SequenceRunner::Resume(Entry& entry) {
  if (entry.finished || !entry.handle) return;
  auto& promise = entry.handle.promise();
  promise.wait = SequenceWait{};
  // Start calls this without a Walk, so the count is raised here too: a Stop made by the body must
  // not compact this entry away.
  ++depth_;
  entry.running = true;
  entry.handle.resume();
  entry.running = false;
  --depth_;
  // The final suspend keeps the frame alive, so the promise's error can still be read before the
  // destroy.
  if (entry.handle.done()) {
    if (promise.error) LogFailure(promise.error, entry.owner.Get());
    entry.handle.destroy();
    entry.handle = nullptr;
    entry.finished = true;
  } else if (entry.finished) {
    // Stopped while it was running: destroy now that it is suspended.
    entry.handle.destroy();
    entry.handle = nullptr;
  }
}

bool SequenceRunner::ConditionHolds(Entry& entry) {
  const auto& condition = entry.handle.promise().wait.condition;
  if (!condition) return true;
  // The condition is part of its sequence: stops it makes (of this very sequence too) wait as
  // during a resume, and a throw ends this sequence only.
  bool holds = false;
  entry.running = true;
  try {
    holds = condition();
  } catch (...) {
    LogFailure(std::current_exception(), entry.owner.Get());
    entry.finished = true;
  }
  // Cleared before Destroy below, which would otherwise only set the flag again and leave the
  // frame allocated.
  entry.running = false;
  if (!entry.finished) return holds;
  Destroy(entry);
  return false;
}

template <class Ready>
void SequenceRunner::ResumeWhere(Ready&& ready) {
  const Walk walk(*this);
  const std::size_t count = entries_.size();  // sequences started meanwhile wait for the next pass
  // Goes by index because a resumed sequence may start another, and the push_back can reallocate
  // the vector. The Entry itself does not move.
  for (std::size_t i = 0; i < count; ++i) {
    Entry& e = *entries_[i];
    if (e.finished) continue;
    // Checked before the wait, so a condition is not evaluated for an owner that is gone, and the
    // entry goes whatever it was waiting for.
    if (OwnerGone(e)) {
      Destroy(e);
      continue;
    }
    if (ready(e)) Resume(e);
  }
}

void SequenceRunner::ResumePhysicsWaiters() {
  const std::uint64_t step = World::Current().PhysicsStepCount();
  ResumeWhere([step](const Entry& e) {
    const auto& wait = e.handle.promise().wait;
    return wait.kind == WaitKind::PhysicsStep && step > wait.mark;
  });
}

void SequenceRunner::ResumeFrameWaiters() {
  const auto& time = World::Current().GetTime();
  const std::uint64_t frame = time.FrameCount();
  ResumeWhere([&](Entry& e) {
    const auto& wait = e.handle.promise().wait;
    switch (wait.kind) {
      case WaitKind::Frame: return frame > wait.mark;
      // Timed waits ignore the mark, so one of zero length can end in the same frame if this pass
      // has not reached it yet.
      case WaitKind::ScaledTime: return time.GameTimeAsDouble() >= wait.until;
      case WaitKind::RealTime: return time.UnscaledTimeAsDouble() >= wait.until;
      case WaitKind::Condition: return ConditionHolds(e);
      default: return false;
    }
  });
}

void SequenceRunner::Compact() {
  // Inside a nested walk nothing is erased; the outermost one does it.
  if (depth_ > 0) return;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const std::unique_ptr<Entry>& e) { return e->finished && !e->handle; }),
                 entries_.end());
}

// Leaves out finished entries that still await compaction.
std::size_t SequenceRunner::Count() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                [](const std::unique_ptr<Entry>& e) { return !e->finished; }));
}

}  // namespace engine
