// The pooled line effects of a busy moment: 32 strokes and 20 rings alive every frame.
// - BM_EffectsAnimate: all 32 strokes and 20 rings playing and ageing, each restarted the moment
//   it runs out, through the real frame loop (headless).
// - BM_EffectsReplayEveryFrame: every frame restarts all 32 strokes and 20 rings through the
//   recipes (a cast, hit, blink and knockback storm), then ages them.
// - BM_EffectsRibbons: the camera-facing ribbons of all of them into a reused vertex buffer, as
//   the renderer builds them.
// "allocs_per_frame" counts heap allocations after the warm-up (replaced operator new); 0 is
// expected for the first two.
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/LineRibbon.h"
#include "engine/render/Material.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/PooledCombatStroke.h"
#include "game/presentation/PooledRingEffect.h"

namespace {

using engine::Vec3;

constexpr int Strokes = 32;
constexpr int Rings = 20;

struct Rig {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  game::CombatVFXController* vfx = nullptr;
  int frame = 0;

  Rig() {
    vfx = &world.GetScene().CreateEntity("Effects").AddWith<game::CombatVFXController>([](game::CombatVFXController& c) {
      c.ringPoolSize = Rings;
      c.ringMaterial = engine::Material::Unlit("CombatLine");
    });
  }
  static Vec3 Spot(int i) { return {float(i % 8) * 2.0f - 7.0f, 1.5f, float(i / 8) * 2.0f - 4.0f}; }
  // Restarts whatever has run out, so all 32 strokes and 20 rings stay alive.
  void KeepAlive() {
    static constexpr game::CombatStroke shapes[] = {game::CombatStroke::Burst, game::CombatStroke::Bolt,
                                                    game::CombatStroke::Echo,  game::CombatStroke::Push,
                                                    game::CombatStroke::Rune,  game::CombatStroke::Temporal};
    for (int i = 0; i < Strokes; ++i) {
      game::PooledCombatStroke* s = vfx->StrokeAt(i);
      if (!s->IsPlaying()) s->Play(shapes[i % 6], Spot(i), Spot(i) + Vec3(3, 0, 1), {1, 0.4f, 0.1f, 1}, 1.0f, 0.3f);
    }
    for (int i = 0; i < Rings; ++i) {
      game::PooledRingEffect* r = vfx->RingAt(i);
      if (!r->IsPlaying()) r->Play(Spot(i), {0, 1, 0}, 0.1f, 1.2f, 0.25f, 0.08f, {0.3f, 0.7f, 1, 1});
    }
  }
  // A storm of recipes: 32 strokes and 20 rings started this frame.
  void Storm() {
    for (int i = 0; i < 8; ++i) vfx->PlayCast(Spot(i), {0, 0, 1}, game::SpellId::FireOrb);                  // 8 + 8
    for (int i = 0; i < 6; ++i) vfx->PlayBlink(Spot(i), Spot(i + 8));                                          // 12 + 12
    for (int i = 0; i < 6; ++i) vfx->PlayCompetitive(game::CompetitiveSpellCue::ElectricShockCast, Spot(i), Spot(i + 1));  // 6
    for (int i = 0; i < 6; ++i) vfx->PlayCompetitive(game::CompetitiveSpellCue::RicochetBounce, Spot(i), Spot(i));          // 6
  }
  void Frame() {
    ++frame;
    app.Frame(1.0 / 60.0);
  }
};

void Report(benchmark::State& state, std::uint64_t before, std::uint64_t frames, const Rig& rig) {
  state.counters["allocs_per_frame"] = double(bench::AllocationCount() - before) / double(frames);
  state.counters["strokes"] = rig.vfx->ActiveStrokes();
  state.counters["rings"] = rig.vfx->ActiveRings();
}

void BM_EffectsAnimate(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < 120; ++i) {
    rig.KeepAlive();
    rig.Frame();
  }
  const auto before = bench::AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    rig.KeepAlive();
    rig.Frame();
    ++frames;
  }
  rig.KeepAlive();
  Report(state, before, frames, rig);
}
BENCHMARK(BM_EffectsAnimate);

void BM_EffectsReplayEveryFrame(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < 120; ++i) {
    rig.Storm();
    rig.Frame();
  }
  const auto before = bench::AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    rig.Storm();
    rig.Frame();
    ++frames;
  }
  Report(state, before, frames, rig);
  state.counters["stroke_reuses_per_frame"] = double(rig.vfx->StrokeReuses()) / double(rig.frame);
}
BENCHMARK(BM_EffectsReplayEveryFrame);

void BM_EffectsRibbons(benchmark::State& state) {
  Rig rig;
  rig.KeepAlive();
  rig.Frame();
  rig.KeepAlive();
  std::vector<engine::LineRenderer*> lines = rig.world.GetScene().FindAll<engine::LineRenderer>();
  std::vector<engine::LineVertex> vertices;
  std::vector<std::uint32_t> indices;
  engine::LineRibbonScratch scratch;
  const Vec3 eye(0, 22, -14);
  auto build = [&] {
    vertices.clear();
    indices.clear();
    for (const engine::LineRenderer* line : lines) {
      engine::LineStyle style{line->StartWidth(), line->EndWidth(), line->StartColor(), line->EndColor(), line->Loop()};
      line->WorldPositions(scratch.points);
      engine::AppendLineRibbon(scratch.points, style, eye, vertices, indices, scratch);
    }
  };
  build();
  const auto before = bench::AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    build();
    benchmark::DoNotOptimize(vertices.data());
    ++frames;
  }
  Report(state, before, frames, rig);
  state.counters["vertices"] = double(vertices.size());
}
BENCHMARK(BM_EffectsRibbons);

}  // namespace

BENCHMARK_MAIN();
