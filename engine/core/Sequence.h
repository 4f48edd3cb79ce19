#pragma once
// Sequences: C++20 coroutines that a component starts and that resume after a wait.
//
//   engine::Sequence RoundIntro() {
//     co_await engine::Seconds(3.0f);    // scaled game time (frozen while the time scale is 0)
//     co_await engine::NextPhysicsStep(); // after the next physics step's OnPhysicsStep pass
//     co_await engine::NextFrame();       // the next frame's OnFrame pass
//     co_await engine::RealSeconds(0.5f); // unscaled real time
//     co_await engine::WaitUntil([&] { return ready; });
//   }
//
// A sequence runs synchronously up to its first wait when started. It is destroyed (its locals
// freed, never resumed again) when its component is destroyed or its object is deactivated.
// An exception escaping a sequence is logged as an error and ends that sequence only.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;

using SequenceId = std::uint64_t;

struct NextFrame {};
struct NextPhysicsStep {};
struct Seconds {
  float seconds;
};
struct RealSeconds {
  float seconds;
};
struct WaitUntil {
  std::function<bool()> condition;
};

enum class WaitKind { None, Frame, PhysicsStep, ScaledTime, RealTime, Condition };

struct SequenceWait {
  WaitKind kind = WaitKind::None;
  std::uint64_t mark = 0;  // frame or physics-step count when the wait began
  double until = 0.0;      // for the timed waits
  std::function<bool()> condition;
};

class Sequence {
 public:
  struct promise_type {
    SequenceWait wait;
    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(NextPhysicsStep);
    std::suspend_always await_transform(Seconds s);
    std::suspend_always await_transform(RealSeconds s);
    std::suspend_always await_transform(WaitUntil w);

    std::exception_ptr error;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Sequence& operator=(Sequence&& other) noexcept;
  Sequence(const Sequence&) = delete;
  ~Sequence();

  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  Handle handle_ = nullptr;
};

// Keeps the running sequences of one world and resumes them at the loop's points.
class SequenceRunner {
 public:
  SequenceRunner() = default;
  ~SequenceRunner();
  SequenceRunner(const SequenceRunner&) = delete;
  SequenceRunner& operator=(const SequenceRunner&) = delete;

  SequenceId Start(Component& owner, Sequence sequence);
  void Stop(SequenceId id);
  void StopAllOf(const Component* owner);
  // Loop points: after the OnPhysicsStep pass, and during the frame after OnFrame.
  void ResumePhysicsWaiters();
  void ResumeFrameWaiters();
  std::size_t Count() const;

 private:
  struct Entry {
    SequenceId id = 0;
    Ref<Component> owner;  // Unchecked() still names it inside its destructor
    Sequence::Handle handle;
    bool finished = false;
    bool running = false;
  };
  // Held while the list is walked: user code run meanwhile (a resume, a condition, the locals
  // of a destroyed sequence) may stop sequences, and the list must not shrink under the walk.
  // Compacts when the outermost one ends.
  class Walk {
   public:
    explicit Walk(SequenceRunner& runner);
    ~Walk();
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

   private:
    SequenceRunner& runner_;
  };
  template <class Ready>
  void ResumeWhere(Ready&& ready);
  void Resume(Entry& entry);
  bool ConditionHolds(Entry& entry);
  bool OwnerGone(const Entry& entry) const;
  void Compact();
  void Destroy(Entry& entry);

  std::vector<std::unique_ptr<Entry>> entries_;
  SequenceId lastId_ = 0;
  int depth_ = 0;
};

}  // namespace engine
