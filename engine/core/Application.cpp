#include "engine/core/Application.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/ApplicationEvents.h"
#include "engine/core/FrameHooks.h"
#include "engine/core/Log.h"
#include "engine/core/PhysicsHooks.h"
#include "engine/core/Prefs.h"
#include "engine/core/TaskScheduler.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// A platform hook that throws must not leave the frame half done (loads pending forever).
void RunHook(const std::function<void()>& hook, const char* name) {
  if (!hook) return;
  try {
    hook();
  } catch (const std::exception& ex) {
    Log::Error(std::string(name) + " failed: " + ex.what());
  }
}

}  // namespace

void Application::Frame(double realDelta) {
  World::Scope scope(world_);
  Time& time = world_.time_;
  Scene& scene = world_.GetScene();
  SceneLoader& scenes = world_.Scenes();
  scenes.SetInFrame(true);

  if (!std::isfinite(realDelta) || realDelta < 0.0) realDelta = 0.0;
  time.unscaledDeltaTime_ = realDelta;
  time.unscaledTime_ += realDelta;
  time.deltaTime_ = std::min(realDelta, MaximumDeltaTime) * time.timeScale_;
  time.time_ += time.deltaTime_;
  ++time.frameCount_;

  // Completions posted by workers and due delays resume first, so this frame sees them.
  world_.Tasks().Pump(time.unscaledTime_);
  RunHook(BeforeFrame, "BeforeFrame");
  scene.RunStarts();
  world_.Slot<FrameHooks>().NetworkReceive.Invoke();

  // Fixed steps catch the physics clock up with game time (none while it stands still).
  const double step = time.fixedDeltaTime_;
  while (time.fixedTime_ + step <= time.time_ + 1e-9) {
    FixedStep();
  }

  scene.RunStarts();
  world_.Slot<FrameHooks>().BeforeUpdate.Invoke();
  scene.RunUpdate();
  world_.Sequences().ResumeFrameWaiters();
  RunHook(world_.Slot<FrameHooks>().Animate, "Animate");
  scene.RunLateUpdate();
  world_.Slot<FrameHooks>().NetworkSend.Invoke();
  RunHook(Render, "Render");
  scene.FlushDestroyed();
  scenes.SetInFrame(false);
  scenes.ApplyPending();
}

void Application::FixedStep() {
  Time& time = world_.time_;
  Scene& scene = world_.GetScene();
  time.fixedTime_ += time.fixedDeltaTime_;
  time.inFixedStep_ = true;
  ++world_.physicsSteps_;
  scene.RunStarts();
  scene.RunFixedUpdate();
  world_.Sequences().ResumePhysicsWaiters();
  if (IPhysicsSimulation* physics = world_.Physics()) {
    physics->Simulate(time.fixedDeltaTime_);
    physics->DispatchCallbacks();
  }
  time.inFixedStep_ = false;
}

void Application::RunFrames(int frames, double frameDelta) {
  for (int i = 0; i < frames; ++i) Frame(frameDelta);
}

void Application::RunFor(double seconds, double frameDelta) {
  if (!(frameDelta > 0.0)) return;
  const auto frames = static_cast<long long>(std::ceil(seconds / frameDelta - 1e-9));
  for (long long i = 0; i < frames; ++i) Frame(frameDelta);
}

template <class F>
void Application::Broadcast(F&& send) {
  World::Scope scope(world_);
  SceneLoader& scenes = world_.Scenes();
  // A load asked for by a callback waits until every component has had the call (the scene
  // must not be torn down under the pass); inside a frame the frame's end applies it.
  const bool inFrame = scenes.InFrame();
  scenes.SetInFrame(true);
  send(world_.GetScene());
  if (inFrame) return;
  scenes.SetInFrame(false);
  scenes.ApplyPending();
}

void Application::NotifyPause(bool paused) {
  Broadcast([paused](Scene& scene) { scene.BroadcastPause(paused); });
}

void Application::NotifyFocus(bool focused) {
  Broadcast([focused](Scene& scene) { scene.BroadcastFocus(focused); });
}

void Application::NotifyQuit() {
  Broadcast([](Scene& scene) { scene.BroadcastQuit(); });
  World::Scope scope(world_);
  world_.Slot<ApplicationEvents>().RaiseQuitting();
  world_.GetPrefs().Save();
}

void Application::RequestQuit() { ApplicationEvents::Current().RequestQuit(); }

}  // namespace engine
