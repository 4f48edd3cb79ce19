// The offline arena's HUD, pause menu and upgrade panel in a frame where nothing they show
// changes, on the real "PrototypeArena" (headless, the human's seat, bots standing still):
//  - MatchHudQuietViews: the views' own per-frame work (the pause menu's frame: back button and
//    the MENU button's visibility; the impact read-out's comparison) plus the driver's score refresh with unchanged scores (the
//    line rebuilt in its reused buffer and compared). Goal: under 20 µs, no allocation.
//    Counter "allocations" is heap allocations per iteration.
//  - MatchHudQuietFrame: one whole headless application frame of the arena in play with the HUD
//    up (simulation, physics, event system, layout), for scale; "playing" is 1 when the round
//    was still on at the end.
//  - MatchHudRenderedFrame/0 and /1: the real arena drawn at 1280×720 on whatever GL the machine
//    offers (llvmpipe through SDL's offscreen driver), without and with the HUD, waiting for the
//    GPU: the difference is the HUD's share of a frame.
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/ui/GamePauseController.h"
#include "game/ui/ImpactReadout.h"
#include "game/ui/MatchHUDController.h"

// Every heap allocation of the process is counted here; the benchmark reads the difference.

namespace {

struct Arena {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  game::RoundManager* round = nullptr;

  explicit Arena(bool window = false) {
    if (window) {
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
      platform = std::make_unique<engine::Platform>(app, engine::PlatformOptions{.width = 1280, .height = 720});
      if (!platform->Open()) platform.reset();
    }
    engine::Input::Install(app);
    game::MatchModeSelection::Select(game::GameMode::SuddenSkorrun);
    game::PrototypeArenaScene::Register(world.Scenes(), {});
    world.Scenes().Load(game::PrototypeArenaScene::Name);
    round = world.GetScene().FindFirst<game::RoundManager>();
    for (auto* bot : world.GetScene().FindAll<game::SimpleArenaBot>()) bot->SetEnabled(false);
    for (int i = 0; i < 600 && round->State() != game::RoundState::Playing; ++i) app.Frame(1.0 / 60.0);
    app.RunFrames(10);
  }
  ~Arena() {
    if (platform) platform->Close();
  }
};

void BM_MatchHudQuietViews(benchmark::State& state) {
  Arena arena;
  auto* hud = arena.world.GetScene().FindFirst<game::MatchHUDController>();
  auto* pause = arena.world.GetScene().FindFirst<game::GamePauseController>();
  auto* impact = arena.world.GetScene().FindFirst<game::ImpactReadout>();
  const std::vector<int> scores = arena.round->RoundWins();
  const int currentRound = arena.round->CurrentRound();
  hud->SetScores(arena.round->participants, scores, currentRound);
  const std::uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    pause->OnFrame();
    impact->OnFrame();
    hud->SetScores(arena.round->participants, scores, currentRound);
  }
  state.counters["allocations"] =
      benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MatchHudQuietViews)->Unit(benchmark::kMicrosecond);

void BM_MatchHudQuietFrame(benchmark::State& state) {
  Arena arena;
  const std::uint64_t before = bench::AllocationCount();
  for (auto _ : state) arena.app.Frame(1.0 / 60.0);
  state.counters["allocations"] =
      benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
  state.counters["playing"] = arena.round->State() == game::RoundState::Playing ? 1.0 : 0.0;
}
BENCHMARK(BM_MatchHudQuietFrame)->Unit(benchmark::kMicrosecond);

void BM_MatchHudRenderedFrame(benchmark::State& state) {
  Arena arena(true);
  if (!arena.platform) {
    state.SkipWithError("no window under the offscreen driver");
    return;
  }
  if (engine::Entity* hud = arena.world.GetScene().Find("HUD")) hud->SetActive(state.range(0) != 0);
  arena.app.RunFrames(3);
  for (auto _ : state) {
    arena.app.Frame(1.0 / 60.0);
    glFinish();
  }
  state.SetLabel(arena.platform->RendererDescription());
}
BENCHMARK(BM_MatchHudRenderedFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
