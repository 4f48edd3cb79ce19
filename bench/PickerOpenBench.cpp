// Opening the loadout picker headless on a 1280×720 screen: Show (catalog lookup, building the
// modal's objects and components) plus the first frame and the first draw list, which lay out
// every label and load the icons. Then it is closed and destroyed (untimed).
//  - LoadoutPickerOpen: in a world that has opened it before (glyphs, icons and the catalog
//    cached), the cost every later opening pays.
//  - LoadoutPickerOpenCold: in a fresh world each time: the first opening after launch, with the
//    font and the catalog read, the glyphs rasterised and the icon files decoded.
//  - LoadoutPickerOpenFirst: the same with the font and the catalog already loaded.
// Counters: objects in the modal, labels laid out.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiSystem.h"
#include "game/scenes/ScreenCanvas.h"
#include "game/spells/SpellCatalog.h"
#include "game/ui/LoadoutPicker.h"
#include "game/ui/ProductionUi.h"

namespace {

struct Bench {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::UiDrawList list;
  engine::Entity* safeArea = nullptr;

  Bench() {
    engine::Input::Install(app);
    world.Slot<engine::Screen>().SetSize(1280, 720);
    safeArea = game::BuildScreenCanvas(world.GetScene()).safeArea;
    app.RunFrames(2);
  }
  void Open() {
    game::LoadoutPicker::Show(*safeArea, game::GameMode::OrvelleSurvival, {}, {}, {}, "START MATCH");
    app.Frame(1.0 / 60.0);
    world.Slot<engine::UiSystem>().BuildDrawList(world.GetScene(), list);
    benchmark::DoNotOptimize(list.vertices.data());
  }
  void CloseAndFlush() {
    game::LoadoutPicker::Close();
    app.Frame(1.0 / 60.0);
  }
};

std::size_t LabelsIn() {
  auto* picker = game::LoadoutPicker::OpenPicker();
  return picker ? picker->Owner().FindAllInChildren<engine::Label>(true).size() : 0;
}

void LoadoutPickerOpen(benchmark::State& state) {
  Bench bench;
  bench.Open();
  bench.CloseAndFlush();
  std::size_t labels = 0;
  for (auto _ : state) {
    bench.Open();
    state.PauseTiming();
    labels = LabelsIn();
    bench.CloseAndFlush();
    state.ResumeTiming();
  }
  state.counters["labels"] = double(labels);
  state.counters["quads"] = double(bench.world.Slot<engine::UiSystem>().LastDrawStats().quads);
}
BENCHMARK(LoadoutPickerOpen)->Unit(benchmark::kMillisecond);

void LoadoutPickerOpenCold(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<Bench>();
    state.ResumeTiming();
    bench->Open();
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(LoadoutPickerOpenCold)->Unit(benchmark::kMillisecond);

// A fresh world whose interface font and spell catalog are already loaded (the main menu did
// both): the first opening's own work, icon files decoded and the picker's glyphs rasterised.
void LoadoutPickerOpenFirst(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<Bench>();
    game::ProductionUi::Font();
    benchmark::DoNotOptimize(game::SpellCatalog::Load());
    state.ResumeTiming();
    bench->Open();
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(LoadoutPickerOpenFirst)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
