// The game's sound work, with the build's generated clips, on the null backend (0) and on the
// real mixer over SDL's dummy driver (1):
// - BM_PooledSoundStart: one named sound started on a busy pool of 12 (source choice, stop,
//   move, blend, priority, the music duck, volume from the settings, play);
//   "allocs_per_start" must be 0.
// - BM_AudioLayerFrame: one frame of the audio layer with the music player crossfading its
//   two loops and 12 spatial sounds playing: the player's track choice, duck and mix, and every
//   source's pause check and pan/attenuation from a moving listener.
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/contracts/IMatchHubPhaseQuery.h"
#include "game/presentation/BackgroundMusicController.h"
#include "game/presentation/GameAudioController.h"
#include "game/scenes/AudioWiring.h"

namespace {

// The hub's phase, flipped by the bench to make the music player crossfade.
class PhaseFlipper : public engine::Component, public game::IMatchHubPhaseQuery {
 public:
  game::RoundState phase = game::RoundState::Playing;
  std::optional<game::RoundState> HubPhase() const override { return phase; }
  void OnWake() override { game::MatchHubPhase::SetQuery(engine::MakeRef<game::IMatchHubPhaseQuery>(this)); }
};

struct Rig {
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::Application> app;
  std::unique_ptr<engine::World::Scope> scope;
  game::GameAudioController* pool = nullptr;
  game::BackgroundMusicController* music = nullptr;
  engine::Transform* ear = nullptr;
  PhaseFlipper* hub = nullptr;

  explicit Rig(bool mixer) {
    world = std::make_unique<engine::World>(engine::WorldOptions{.logEcho = false});
    scope = std::make_unique<engine::World::Scope>(*world);
    app = std::make_unique<engine::Application>(*world);
    if (mixer) {
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      engine::AudioSystem::Current().OpenDevice();
    }
    game::RegisterMusicStartup(world->Scenes());
    world->Scenes().Register("NetworkPrototypeArena", [this](engine::Scene& scene) {
      hub = &scene.CreateEntity("Hub").Add<PhaseFlipper>();
      auto& camera = scene.CreateEntity("Main Camera");
      camera.GetTransform().SetPosition({0.0f, 20.0f, -14.0f});
      ear = &camera.GetTransform();
      pool = game::WireArenaAudio(scene, camera).sounds;
    });
    world->Scenes().Load("NetworkPrototypeArena");
    music = game::BackgroundMusicController::Instance();
  }
  ~Rig() {
    scope.reset();
    app.reset();
    world.reset();
  }
};

void BM_PooledSoundStart(benchmark::State& state) {
  Rig rig(state.range(0) != 0);
  auto& pool = *rig.pool;
  for (int i = 0; i < 24; ++i) pool.PlayElimination({static_cast<float>(i), 0.5f, 0.0f}, false);
  float x = 0.0f;
  const auto before = bench::AllocationCount();
  for (auto _ : state) {
    x = x > 10.0f ? -10.0f : x + 0.7f;
    pool.PlayRepulse({x, 0.5f, 3.0f});
  }
  state.counters["allocs_per_start"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
  state.SetLabel(engine::AudioSystem::Current().Backend().Name());
}
BENCHMARK(BM_PooledSoundStart)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AudioLayerFrame(benchmark::State& state) {
  Rig rig(state.range(0) != 0);
  auto& pool = *rig.pool;
  // Twelve sounds that last: the pooled sources loop for the bench.
  for (int i = 0; i < pool.SourceCount(); ++i) pool.SourceAt(i)->SetLoop(true);
  for (int i = 0; i < pool.SourceCount(); ++i) {
    pool.PlayOneShot(pool.matchWinClip, {static_cast<float>(i - 6), 0.5f, 2.0f}, 0.8f, 0.7f, 2);
  }
  float t = 0.0f;
  int frame = 0;
  int crossfading = 0;
  for (int i = 0; i < 60; ++i) rig.app->Frame(1.0 / 60.0);
  const auto before = bench::AllocationCount();
  for (auto _ : state) {
    t += 1.0f / 60.0f;
    // Keep the loops crossfading: the phase flips every 70 frames (1.15 s of fade each time).
    if (++frame % 70 == 0) {
      rig.hub->phase = rig.hub->phase == game::RoundState::Playing ? game::RoundState::Waiting : game::RoundState::Playing;
    }
    rig.ear->SetPosition({std::sin(t) * 4.0f, 20.0f, -14.0f});
    rig.app->Frame(1.0 / 60.0);
    crossfading += rig.music->OutgoingSource() ? 1 : 0;
  }
  int playing = 0;
  for (int i = 0; i < pool.SourceCount(); ++i) playing += pool.SourceAt(i)->IsPlaying() ? 1 : 0;
  state.counters["sounds_playing"] = playing;
  state.counters["crossfading_share"] =
      benchmark::Counter(static_cast<double>(crossfading), benchmark::Counter::kAvgIterations);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
  state.SetLabel(engine::AudioSystem::Current().Backend().Name());
}
BENCHMARK(BM_AudioLayerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
