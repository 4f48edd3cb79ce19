// The audio layer's costs, on the null backend and on the real mixer (SDL's dummy driver).
// - BM_PooledSoundStart: one pooled one-shot started on a busy pool of 12 sources (stop, move,
//   blend, priority, volume, play); "allocs_per_start" is expected to be 0 once clips are decoded.
// - BM_AudioFrame: the per-frame work of 12 spatial sources and two music loops with a moving
//   listener (pause check and the pan/attenuation mix sent to the device).
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"


namespace {

// Builds a 16-bit stereo PCM file in memory, so the bench needs no sound assets. A frame is one
// sample for each of the two channels, 4 bytes in all.
std::vector<std::uint8_t> Wav(double seconds) {
  const int rate = 44100;
  const auto frames = static_cast<std::uint32_t>(seconds * rate);
  std::vector<std::uint8_t> out;
  // WAV numbers are little-endian, so the lowest byte goes out first, whatever the host's byte
  // order.
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte header, which makes 36 header bytes plus the samples.
  // Two seconds give 88200 frames, 352800 sample bytes and a size of 352836.
  put(36 + frames * 4, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // In order: format chunk size, PCM, channels, sample rate, bytes per second, bytes per frame and
  // bits per sample.
  put(16, 4), put(1, 2), put(2, 2), put(rate, 4), put(rate * 4, 4), put(4, 2), put(16, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put(frames * 4, 4);
  // A square wave that flips every 50 frames, so a period is 100 frames, or 441 Hz. 62535 read as
  // a signed 16-bit value is -3001, and multiplying by 0x10001 copies the sample into both
  // channels.
  for (std::uint32_t i = 0; i < frames; ++i) put(((i / 50) % 2 ? 3000u : 62535u) * 0x10001u, 4);
  return out;
}

struct Rig {
  std::string folder = (std::filesystem::temp_directory_path() / "orvelle-audio-bench").string();
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::Application> app;
  std::vector<engine::AudioSource*> pool;
  std::vector<engine::AudioSource*> music;
  engine::Transform* ear = nullptr;

  explicit Rig(bool mixer) {
    std::filesystem::create_directories(folder);
    for (auto [name, seconds] : {std::pair{"Shot", 0.4}, {"Loop", 2.0}}) {
      auto bytes = Wav(seconds);
      // The temporary stream closes at the end of this statement, so the file is complete before a
      // clip is loaded from it.
      std::ofstream(folder + "/" + name + ".wav", std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    world = std::make_unique<engine::World>(engine::WorldOptions{.resourcesDir = folder, .logEcho = false});
    app = std::make_unique<engine::Application>(*world);
    // The variable must be set before the device opens, because SDL chooses its driver when audio
    // starts.
    if (mixer) {
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      engine::AudioSystem::Current().OpenDevice();
    }
    auto& scene = world->GetScene();
    auto& camera = scene.CreateEntity("Camera");
    camera.Add<engine::AudioListener>();
    ear = &camera.GetTransform();
    auto shot = engine::AudioClip::Load("Shot");
    auto loop = engine::AudioClip::Load("Loop");
    for (int i = 0; i < 12; ++i) {
      auto& s = scene.CreateEntity("OneShotAudio_" + std::to_string(i + 1)).Add<engine::AudioSource>();
      s.SetClip(shot);
      s.SetDistances(3.0f, 30.0f);
      s.SetSpread(45.0f);
      pool.push_back(&s);
    }
    for (int i = 0; i < 2; ++i) {
      auto& s = scene.CreateEntity(i ? "MusicB" : "MusicA").Add<engine::AudioSource>();
      s.SetMusicChannel(i);
      s.SetLoop(true);
      s.SetClip(loop);
      s.SetVolume(i ? 0.1f : 0.3f);
      s.Play();
      music.push_back(&s);
    }
  }
  // The application refers to the world and so goes first. The folder is removed last, after the
  // world that uses it as its resources directory.
  ~Rig() {
    pool.clear();
    music.clear();
    app.reset();
    world.reset();
    std::filesystem::remove_all(folder);
  }
};

void BM_PooledSoundStart(benchmark::State& state) {
  Rig rig(state.range(0) != 0);
  std::size_t next = 0;
  float x = 0.0f;
  // Two rounds over the 12 sources, so each has been started and started again before counting
  // begins.
  for (int warm = 0; warm < 24; ++warm) rig.pool[warm % 12]->Play();
  const auto before = bench::AllocationCount();
  for (auto _ : state) {
    auto& s = *rig.pool[next];
    next = (next + 1) % rig.pool.size();
    if (s.IsPlaying()) s.Stop();
    // x climbs by 0.7 to just past 20 and then jumps back to -20, so consecutive starts are never
    // at the same place.
    x = x > 20.0f ? -20.0f : x + 0.7f;
    s.GetTransform().SetPosition({x, 0.0f, 5.0f});
    s.SetSpatialBlend(0.45f);
    s.SetPriority(104);
    s.SetVolume(0.6f);
    s.Play();
  }
  // kAvgIterations divides the total by the iteration count, which gives allocations per start.
  state.counters["allocs_per_start"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
  state.SetLabel(engine::AudioSystem::Current().Backend().Name());
}
BENCHMARK(BM_PooledSoundStart)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AudioFrame(benchmark::State& state) {
  Rig rig(state.range(0) != 0);
  for (auto* s : rig.pool) {
    // The shot clip lasts only 0.4 s, so without looping the pool would soon fall silent and the
    // loop would measure idle sources.
    s->SetLoop(true);
    s->SetSpatialBlend(0.6f);
    s->Play();
  }
  float t = 0.0f;
  const auto before = bench::AllocationCount();
  for (auto _ : state) {
    t += 1.0f / 60.0f;
    rig.ear->SetPosition({std::sin(t) * 4.0f, 12.0f, -8.0f});
    // The hook is called directly instead of running app.Frame, which keeps the rest of the
    // engine's frame out of the timing.
    for (auto* s : rig.pool) s->OnAfterFrame();
    for (auto* s : rig.music) s->OnAfterFrame();
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
  state.SetLabel(engine::AudioSystem::Current().Backend().Name());
}
BENCHMARK(BM_AudioFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
