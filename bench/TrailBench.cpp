// Eight trails on moving bodies, as the projectiles of a busy round carry them.
// - BM_TrailSample: sampling all eight (what each frame's OnAfterFrame does), per frame.
// - BM_TrailRibbons: building their camera-facing ribbons into a reused vertex buffer.
// "allocs_per_frame" counts heap allocations after the warm-up (replaced operator new); 0 is
// expected for both.
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/TrailRenderer.h"


namespace {

constexpr int Trails = 8;

struct Rig {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  std::vector<engine::TrailRenderer*> trails;
  float now = 0.0f;
  Rig() {
    for (int i = 0; i < Trails; ++i) {
      auto& trail = world.GetScene().CreateEntity("Orb").Add<engine::TrailRenderer>();
      trail.SetTime(0.18f);
      trail.SetMinVertexDistance(0.08f);
      trail.SetWidthCurve({{0.0f, 0.32f}, {1.0f, 0.015f}});
      trails.push_back(&trail);
    }
  }
  // Each orb flies a circle at 12 m/s.
  void Frame() {
    now += 1.0f / 60.0f;
    for (int i = 0; i < Trails; ++i) {
      const float a = now * 3.0f + float(i);
      trails[i]->Sample({4.0f * std::cos(a), 0.6f, 4.0f * std::sin(a)}, now);
    }
  }
};

void BM_TrailSample(benchmark::State& state) {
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
BENCHMARK(BM_TrailSample);

void BM_TrailRibbons(benchmark::State& state) {
  Rig rig;
  std::vector<engine::LineVertex> vertices;
  std::vector<std::uint32_t> indices;
  const engine::Vec3 eye(0, 22, -14);
  for (int i = 0; i < 120; ++i) {
    rig.Frame();
    vertices.clear();
    indices.clear();
    for (auto* t : rig.trails) t->AppendRibbon(eye, engine::Color::White(), vertices, indices);
  }
  vertices.reserve(vertices.size() * 2);
  indices.reserve(indices.size() * 2);
  const auto before = bench::AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    rig.Frame();
    vertices.clear();
    indices.clear();
    for (auto* t : rig.trails) t->AppendRibbon(eye, engine::Color::White(), vertices, indices);
    benchmark::DoNotOptimize(vertices.data());
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(bench::AllocationCount() - before) / double(frames);
  state.counters["vertices"] = double(vertices.size());
}
BENCHMARK(BM_TrailRibbons);

}  // namespace

BENCHMARK_MAIN();
