// An idle frame of the real "MainMenu" (Home shown, nothing pressed, the mouse still), headless:
// one Application frame (event dispatch, every component's frame) plus the interface draw list.
// Counters per frame: labels laid out, glyphs rasterised and objects created — all 0 when the
// menu rebuilds nothing while idle.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiGlyphAtlas.h"
#include "engine/ui/UiSystem.h"
#include "game/scenes/MainMenuScene.h"

namespace {

std::uint64_t Layouts(engine::Scene& scene) {
  std::uint64_t total = 0;
  for (const engine::Label* label : scene.FindAll<engine::Label>(true)) total += label->LayoutCount();
  return total;
}

void MainMenuIdleFrame(benchmark::State& state) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope(world);
  engine::Application app{world};
  engine::Input::Install(app);
  world.Slot<engine::Screen>().SetSize(1920, 1080);
  game::MainMenuScene::Register(world.Scenes());
  world.Scenes().Load(game::MainMenuScene::Name);
  engine::UiSystem& ui = world.Slot<engine::UiSystem>();
  engine::UiDrawList list;
  app.RunFrames(3);
  ui.BuildDrawList(world.GetScene(), list);
  engine::UiGlyphAtlas& atlas = world.Slot<engine::UiGlyphAtlas>();
  const std::uint64_t glyphsBefore = atlas.RasterisedGlyphs();
  const std::uint64_t layoutsBefore = Layouts(world.GetScene());
  const std::size_t objectsBefore = world.GetScene().ObjectCount();
  for (auto _ : state) {
    app.Frame(1.0 / 60.0);
    ui.BuildDrawList(world.GetScene(), list);
    benchmark::DoNotOptimize(list.vertices.data());
  }
  const double frames = double(state.iterations());
  state.counters["layouts/frame"] = double(Layouts(world.GetScene()) - layoutsBefore) / frames;
  state.counters["glyphs/frame"] = double(atlas.RasterisedGlyphs() - glyphsBefore) / frames;
  state.counters["newObjects"] = double(world.GetScene().ObjectCount()) - double(objectsBefore);
  state.counters["quads"] = double(ui.LastDrawStats().quads);
}
BENCHMARK(MainMenuIdleFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
