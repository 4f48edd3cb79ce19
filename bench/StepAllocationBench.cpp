// Heap allocations per physics step, counted by replacing the global operator new in this
// executable.
// - BM_EngineStepAllocations: the engine's own machinery in a steady scene — the scene's passes
//   (with a broadcast nested inside a pass) and trigger dispatch (a body sliding in and out of a
//   trigger every few steps, every enter and exit delivered) around components that allocate
//   nothing themselves. "allocs_per_step" is expected to be 0.
// - BM_MatchRoundAllocations: a bot match in its first round, after the warm-up, for the whole
//   frame (game code included), to follow the figure over time.
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/scenes/PrototypeArenaScene.h"


namespace {

constexpr double FrameSeconds = 0.02;

// Counts its callbacks; touches nothing on the heap.
class Quiet : public engine::Component {
 public:
  void OnPhysicsStep() override { ++steps; }
  void OnFrame() override { ++frames; }
  void OnAfterFrame() override { ++afterFrames; }
  void OnAppFocus(bool) override { ++focus; }
  void OnOverlapBegin(engine::Collider&) override { ++enters; }
  void OnOverlapEnd(engine::Collider&) override { ++exits; }
  std::uint64_t steps = 0, frames = 0, afterFrames = 0, focus = 0, enters = 0, exits = 0;
};

// Sends a focus broadcast from inside the frame pass: a pass nested in a pass.
class NestedBroadcaster : public engine::Component {
 public:
  void OnFrame() override { Owner().GetScene().BroadcastFocus(true); }
};

// Moves its kinematic body back and forth through the trigger.
class Shuttle : public engine::Component {
 public:
  void OnPhysicsStep() override {
    ++step;
    const float x = 3.0f * std::sin(static_cast<float>(step) * 0.2f);
    Owner().Find<engine::Rigidbody>()->MoveTo(engine::Vec3(x, 1.0f, 0.0f));
  }
  std::uint64_t step = 0;
};

void BM_EngineStepAllocations(benchmark::State& state) {
  engine::World world(engine::WorldOptions{.logEcho = false});
  engine::World::Scope scope(world);
  engine::Application app(world);
  engine::Scene& scene = world.GetScene();
  Quiet* listener = nullptr;
  {
    engine::Scene::BuildScope build(scene);
    engine::Entity& floor = scene.CreateEntity("Floor");
    floor.GetTransform().SetPosition(engine::Vec3(0.0f, -0.5f, 0.0f));
    floor.AddWith<engine::BoxCollider>([](engine::BoxCollider& c) { c.size = engine::Vec3(20.0f, 1.0f, 20.0f); });
    engine::Entity& zone = scene.CreateEntity("Zone");
    zone.GetTransform().SetPosition(engine::Vec3(0.0f, 1.0f, 0.0f));
    zone.AddWith<engine::BoxCollider>([](engine::BoxCollider& c) {
      c.size = engine::Vec3(1.0f, 2.0f, 1.0f);
      c.isTrigger = true;
    });
    listener = &zone.Add<Quiet>();
    engine::Entity& mover = scene.CreateEntity("Mover");
    mover.GetTransform().SetPosition(engine::Vec3(3.0f, 1.0f, 0.0f));
    mover.AddWith<engine::Rigidbody>([](engine::Rigidbody& rb) { rb.isKinematic = true; });
    mover.Add<engine::SphereCollider>();
    mover.Add<Shuttle>();
    for (int i = 0; i < 4; ++i) {
      engine::Entity& body = scene.CreateEntity("Body");
      body.GetTransform().SetPosition(engine::Vec3(-6.0f + 3.0f * static_cast<float>(i), 1.0f, 5.0f));
      body.AddWith<engine::Rigidbody>([](engine::Rigidbody& rb) { rb.FreezeRotation(true); });
      body.Add<engine::CapsuleCollider>();
      body.Add<Quiet>();
    }
    for (int i = 0; i < 32; ++i) scene.CreateEntity("Quiet").Add<Quiet>();
    scene.CreateEntity("Broadcaster").Add<NestedBroadcaster>();
  }
  app.RunFrames(100, FrameSeconds);  // every buffer at its working size

  std::uint64_t counted = 0;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    const std::uint64_t stepsBefore = world.PhysicsStepCount();
    const std::uint64_t before = bench::AllocationCount();
    app.Frame(FrameSeconds);
    counted += bench::AllocationCount() - before;
    steps += world.PhysicsStepCount() - stepsBefore;
  }
  state.counters["allocs_per_step"] = static_cast<double>(counted) / static_cast<double>(steps ? steps : 1);
  state.counters["trigger_events"] = static_cast<double>(listener->enters + listener->exits);
}
BENCHMARK(BM_EngineStepAllocations)->Iterations(2000);

void BM_MatchRoundAllocations(benchmark::State& state) {
  const auto mode = static_cast<game::GameMode>(state.range(0));
  engine::World world(engine::WorldOptions{.randomSeed = 1, .logEcho = false});
  engine::World::Scope scope(world);
  engine::Application app(world);
  game::MatchModeSelection::Select(mode);
  game::PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true, .humanSeat = false, .view = false});
  world.Scenes().Load(game::PrototypeArenaScene::Name);
  app.RunFrames(150, FrameSeconds);  // past the round's start

  std::uint64_t counted = 0;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    const std::uint64_t stepsBefore = world.PhysicsStepCount();
    const std::uint64_t before = bench::AllocationCount();
    app.Frame(FrameSeconds);
    counted += bench::AllocationCount() - before;
    steps += world.PhysicsStepCount() - stepsBefore;
  }
  state.counters["allocs_per_step"] = static_cast<double>(counted) / static_cast<double>(steps ? steps : 1);
}
BENCHMARK(BM_MatchRoundAllocations)
    ->Arg(static_cast<int>(game::GameMode::OrvelleSurvival))
    ->Arg(static_cast<int>(game::GameMode::SuddenSkorrun))
    ->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
