// The online match's HUD in frames where nothing it shows changes, over a stand-in match (hub,
// peer and four participants answering fixed values), headless:
//  - OnlineHudQuietRefresh: the HUD's refresh with everything compared and nothing rebuilt (the
//    0.1 s throttle passed every iteration), plus the connection label's sample and the match
//    menu's frame. Goal: under 20 µs, no allocation ("allocations" per iteration).
//  - OnlineHudQuietFrame: one whole headless application frame of the HUD's world (event
//    system, layout, every component), for scale.
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/UiRect.h"
#include "game/scenes/OnlineHudWiring.h"
#include "game/scenes/ScreenCanvas.h"
#include "game/ui/NetworkCombatHud.h"
#include "game/ui/NetworkMatchPauseController.h"
#include "game/ui/NetworkQualityHud.h"
#include "tests/ui/OnlineHudDoubles.h"

namespace {

struct HudWorld {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  std::unique_ptr<onlinehud::FakeMatch> match;
  game::OnlineHudObjects hud;

  HudWorld() {
    world.Slot<engine::Screen>().SetSize(1280, 720);
    engine::Input::Install(app);
    game::BuildScreenCanvas(world.GetScene());
    engine::Entity& network = world.GetScene().CreateEntity("Network");
    hud = game::WireOnlineHud(world.GetScene(), network, nullptr);
    match = std::make_unique<onlinehud::FakeMatch>(world.GetScene());
    match->peer->rttToServer = 48.0f;
    for (int id = 0; id < 4; ++id) match->Add(world.GetScene(), id, id == 1, id == 3).impact = 10.0f * float(id);
    match->board->scores = {2, 1, 3, 0};
    match->board->round = 4;
    match->board->Set(game::RoundState::Playing);
    app.RunFrames(20);
  }
};

void BM_OnlineHudQuietRefresh(benchmark::State& state) {
  HudWorld w;
  game::NetworkCombatHud& hud = *w.hud.hud;
  game::NetworkQualityHud& quality = *hud.Quality();
  game::NetworkMatchPauseController& menu = *w.hud.menu;
  const std::uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    hud.RefreshNow();
    quality.SampleNow();
    menu.OnFrame();
    menu.OnAfterFrame();
  }
  state.counters["allocations"] =
      benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OnlineHudQuietRefresh)->Unit(benchmark::kMicrosecond);

void BM_OnlineHudQuietFrame(benchmark::State& state) {
  HudWorld w;
  const std::uint64_t before = bench::AllocationCount();
  for (auto _ : state) w.app.Frame(1.0 / 60.0);
  state.counters["allocations"] =
      benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OnlineHudQuietFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
