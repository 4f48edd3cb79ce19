#pragma once
// The frame loop of one world. Frame(realDelta):
//   1. BeforeFrame hook (platform events → input), then the network receive stage;
//   2. physics steps of FixedDeltaTime on scaled time (none while the time scale is 0):
//      OnPhysicsStep by order → sequences waiting for a physics step → physics → trigger callbacks;
//   3. FrameHooks::BeforeUpdate (UI events), OnFrame by order → sequences waiting for a frame or a delay;
//   4. FrameHooks::Animate (animators), OnAfterFrame by order, the network send stage;  5. Render hook;  6. deferred destroys, then a pending scene load.
// Game time advances by min(realDelta, MaximumDeltaTime) × TimeScale. Tests drive it with a
// manual clock: Frame(1.0 / 60) or RunFor(seconds).
#include <functional>

namespace engine {

class World;

class Application {
 public:
  static constexpr double MaximumDeltaTime = 1.0 / 3.0;

  explicit Application(World& world) : world_(world) {}

  void Frame(double realDelta);
  void RunFrames(int frames, double frameDelta = 1.0 / 60.0);
  void RunFor(double seconds, double frameDelta = 1.0 / 60.0);

  void NotifyPause(bool paused);
  void NotifyFocus(bool focused);
  // OnAppQuit to the scene, then the world's Quitting event (once), then the preferences save.
  void NotifyQuit();

  // For game code: asks the platform to end the current world's loop after this frame.
  static void RequestQuit();

  World& GetWorld() { return world_; }

  std::function<void()> BeforeFrame;
  std::function<void()> Render;

 private:
  void FixedStep();
  template <class F>
  void Broadcast(F&& send);
  World& world_;
};

}  // namespace engine
