// Eight trailed projectiles in the looks of a busy round (two fire orbs, two ricochet orbs, a
// splitter with two shards, a rift swap), flying circles over the arena.
// - BM_ProjectileLookFrame: one whole frame of the world (trail sampling, the flame's heading
//   and flicker, the cores' and outlines' spin) per iteration.
// - BM_ProjectileLookRibbons: building the camera-facing ribbons of their trails into reused
//   buffers, what the renderer does for them each frame.
// "allocs_per_frame" counts heap allocations after the warm-up (replaced operator new); 0 is
// expected for both.
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/TrailRenderer.h"
#include "game/presentation/ProjectileLook.h"

namespace {

using game::ProjectileKind;
using game::SpellId;

struct Rig {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  std::vector<engine::Entity*> orbs;
  std::vector<engine::TrailRenderer*> trails;
  float now = 0.0f;

  Rig() {
    const std::pair<SpellId, ProjectileKind> looks[] = {
        {SpellId::FireOrb, ProjectileKind::Standard},      {SpellId::FireOrb, ProjectileKind::Standard},
        {SpellId::RicochetOrb, ProjectileKind::Standard},  {SpellId::RicochetOrb, ProjectileKind::Standard},
        {SpellId::Splitter, ProjectileKind::SplitterMain}, {SpellId::Splitter, ProjectileKind::SplitterShard},
        {SpellId::Splitter, ProjectileKind::SplitterShard}, {SpellId::RiftSwap, ProjectileKind::Standard},
    };
    for (const auto& [spell, kind] : looks) {
      engine::Entity* go = nullptr;
      {
        engine::Scene::BuildScope build(world.GetScene());
        go = &world.GetScene().CreateEntity("Projectile");
        game::ProjectileLook::Dress(*go);
      }
      game::ProjectileLook::Style(*go, spell, kind);
      orbs.push_back(go);
      trails.push_back(go->Find<engine::TrailRenderer>());
    }
  }
  // Each flies a circle at 12 units a second.
  void Frame() {
    now += 1.0f / 60.0f;
    for (std::size_t i = 0; i < orbs.size(); ++i) {
      const float a = now * 3.0f + float(i);
      orbs[i]->GetTransform().SetPosition({4.0f * std::cos(a), 1.1f, 4.0f * std::sin(a)});
    }
    app.Frame(1.0 / 60.0);
  }
};

void BM_ProjectileLookFrame(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < 120; ++i) rig.Frame();
  const auto before = bench::AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    rig.Frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(bench::AllocationCount() - before) / double(frames);
}
BENCHMARK(BM_ProjectileLookFrame)->Unit(benchmark::kMicrosecond);

void BM_ProjectileLookRibbons(benchmark::State& state) {
  Rig rig;
  std::vector<engine::LineVertex> vertices;
  std::vector<std::uint32_t> indices;
  const engine::Vec3 eye(0, 22, -14);
  auto build = [&] {
    vertices.clear();
    indices.clear();
    for (auto* t : rig.trails) t->AppendRibbon(eye, engine::Color::White(), vertices, indices);
  };
  for (int i = 0; i < 120; ++i) {
    rig.Frame();
    build();
  }
  vertices.reserve(vertices.size() * 2);
  indices.reserve(indices.size() * 2);
  const auto before = bench::AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    rig.Frame();
    build();
    benchmark::DoNotOptimize(vertices.data());
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(bench::AllocationCount() - before) / double(frames);
  state.counters["vertices"] = double(vertices.size());
}
BENCHMARK(BM_ProjectileLookRibbons)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
