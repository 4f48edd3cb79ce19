// A whole offline match of four bots, headless on fixed 0.02-second frames: how many simulated
// seconds one core runs per second of wall time (the "sim_seconds" rate; the goal is at least
// 1,300 times real time in OrvelleSurvival, on one core: taskset -c 0).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/scenes/SharedMatchContent.h"

namespace {

constexpr double FrameSeconds = 0.02;
constexpr double MaximumMatchSeconds = 3600.0;

// Simulated seconds of one match from its first frame to MatchOver.
double RunOneMatch(const game::SharedMatchContent& content, game::GameMode mode, std::uint32_t seed) {
  engine::World world(engine::WorldOptions{.randomSeed = seed, .logEcho = false});
  engine::World::Scope scope(world);
  engine::Application app(world);
  content.AdoptInto(world);
  game::MatchModeSelection::Select(mode);
  game::PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true, .humanSeat = false, .view = false});
  world.Scenes().Load(game::PrototypeArenaScene::Name);
  auto* round = world.GetScene().FindFirst<game::RoundManager>();
  do {
    app.Frame(FrameSeconds);
  } while (round && round->State() != game::RoundState::MatchOver &&
           world.GetTime().GameTimeAsDouble() < MaximumMatchSeconds);
  return world.GetTime().GameTimeAsDouble();
}

void BM_FullBotMatch(benchmark::State& state) {
  const auto mode = static_cast<game::GameMode>(state.range(0));
  std::uint32_t seed = 1;
  double simulated = 0.0;
  // As orvelle-sim does: the catalogs are built once for the whole run.
  const game::SharedMatchContent content = game::SharedMatchContent::Build();
  for (auto _ : state) simulated += RunOneMatch(content, mode, seed++);
  state.counters["sim_seconds"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["sim_seconds_per_match"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullBotMatch)
    ->Arg(static_cast<int>(game::GameMode::OrvelleSurvival))
    ->Arg(static_cast<int>(game::GameMode::SuddenSkorrun))
    ->Iterations(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
