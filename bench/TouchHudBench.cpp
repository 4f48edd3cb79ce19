// The touch HUD's views in a frame where nothing they show changes: the four slot views, the
// touch vitals, the four overhead status bars (their 0.1 s poll and the health-changed path)
// and the stick, on the real "PrototypeArena" at 1280×720 with the platform set to Android, in
// a round with the bots standing still. Counters: allocations per frame (must be 0) and the
// time per frame in these views (an iteration is one frame; goal: under 20 µs).
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/platform/RunningPlatform.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/input/VirtualJoystick.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/spells/SpellCaster.h"
#include "game/ui/MobileHUDController.h"
#include "game/ui/ParticipantStatusDisplay.h"
#include "game/ui/SpellSlotUI.h"


namespace {

void TouchHudStillFrame(benchmark::State& state) {
  engine::World world(engine::WorldOptions{.resourcesDir = ORVELLE_RESOURCES_DIR, .logEcho = false});
  engine::World::Scope scope(world);
  engine::Application app(world);
  world.Slot<engine::Screen>().SetSize(1280, 720);
  world.Slot<engine::RunningPlatform>().SetAndroid(true);
  game::MatchModeSelection::Select(game::GameMode::OrvelleSurvival);
  game::PrototypeArenaScene::Register(world.Scenes(), {});
  if (!world.Scenes().Load(game::PrototypeArenaScene::Name)) {
    state.SkipWithError("no arena");
    return;
  }
  engine::Scene& scene = world.GetScene();
  for (int i = 0; i < 600; ++i) {
    app.Frame(1.0 / 60.0);
    auto* round = scene.FindFirst<game::RoundManager>();
    auto* caster = scene.Find("Player")->Find<game::SpellCaster>();
    if (round->State() == game::RoundState::Playing && caster->CastingEnabled()) break;
  }
  for (auto* bot : scene.FindAll<game::SimpleArenaBot>()) bot->SetEnabled(false);
  for (int i = 0; i < 10; ++i) app.Frame(1.0 / 60.0);

  const std::vector<game::SpellSlotUI*> slots = scene.FindAll<game::SpellSlotUI>();
  const std::vector<game::ParticipantStatusDisplay*> bars = scene.FindAll<game::ParticipantStatusDisplay>();
  game::MobileHUDController* vitals = scene.FindFirst<game::MobileHUDController>();
  game::VirtualJoystick* stick = scene.FindFirst<game::VirtualJoystick>();
  if (slots.size() != 4 || bars.size() != 4 || !vitals || !stick) {
    state.SkipWithError("touch HUD incomplete");
    return;
  }
  long before = bench::AllocationCount();
  std::int64_t frames = 0;
  for (auto _ : state) {
    for (game::SpellSlotUI* slot : slots) slot->OnFrame();
    vitals->OnFrame();
    for (game::ParticipantStatusDisplay* bar : bars) {
      bar->OnFrame();
      bar->HealthChanged();  // the poll's work, as every 0.1 s
    }
    stick->OnFrame();
    ++frames;
  }
  const long allocated = bench::AllocationCount() - before;
  state.counters["allocs_per_frame"] = frames ? double(allocated) / double(frames) : 0.0;
}
BENCHMARK(TouchHudStillFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
