// The game's sound on the real SDL2_mixer backend without a sound card: SDL's dummy driver (plays
// in wall time) for the music player's loops, their crossfade and the pool, and its disk driver,
// whose written mix of a busy arena is read back: neither silent nor clipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/presentation/BackgroundMusicController.h"
#include "game/presentation/GameAudioController.h"
#include "game/scenes/AudioWiring.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/shell/SceneNavigator.h"

namespace game {
namespace {

void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// A game on a chosen SDL audio driver, with the menu and arena scenes registered but none loaded.
// Tests open the device themselves and then load a scene through SceneNavigator.
struct MixerGame {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  std::vector<std::string> problems;

  // SDL takes its driver from the environment when its audio starts, so the device must be opened
  // after this constructor has run. The variable is overwritten each time, as the tests in one
  // process use different drivers.
  explicit MixerGame(const char* driver) {
    world.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
      // Warnings count as problems too, so a sound that merely warns fails the tests.
      if (type != engine::LogType::Info) problems.push_back(text);
    });
    ::setenv("SDL_AUDIODRIVER", driver, 1);
    MatchModeSelection::Select(GameMode::SuddenSkorrun);
    RegisterMusicStartup(world.Scenes());
    MainMenuScene::Register(world.Scenes());
    PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true});
    engine::Input::Install(app);
  }
  // Frames in wall time, so the device plays what the frames ask for.
  void Play(double seconds, double frame = 0.025) {
    for (double t = 0.0; t < seconds; t += frame) {
      app.Frame(frame);
      // A sleep lasts at least as long as asked and the frame itself takes time, so the device may
      // be a little ahead of the game's clock. Checks on sounds need some slack for that.
      Wait(frame);
    }
  }
};

TEST(MixerScenes, TheDummyDevicePlaysStopsAndCrossfadesTheGamesSound) {
  MixerGame g("dummy");
  ASSERT_TRUE(engine::AudioSystem::Current().OpenDevice()) << (g.problems.empty() ? "" : g.problems[0]);
  // Without this check another backend could pass the tests below and say nothing about the real
  // mixer.
  ASSERT_STREQ(engine::AudioSystem::Current().Backend().Name(), "SDL2_mixer");
  ASSERT_TRUE(SceneNavigator::LoadMainMenu());
  // The reference is used again after the match has started, so the controller has to survive the
  // change of scene.
  auto& music = *BackgroundMusicController::Instance();
  g.Play(0.2);
  engine::AudioSource* menu = music.IncomingSource();
  EXPECT_TRUE(menu->IsPlaying());
  ASSERT_TRUE(SceneNavigator::StartMatch());
  // The crossfade must still be running 0.5 s after the match starts and be over by 1.3 s, after
  // the second stretch of frames.
  g.Play(0.5);
  engine::AudioSource* battle = music.IncomingSource();
  EXPECT_NE(battle, menu);
  EXPECT_TRUE(battle->IsPlaying());
  EXPECT_TRUE(menu->IsPlaying()) << "both loops sound during the crossfade";
  EXPECT_GT(battle->LeftGain(), 0.0f);
  EXPECT_GT(menu->LeftGain(), 0.0f);
  g.Play(0.8);
  EXPECT_FALSE(menu->IsPlaying()) << "the menu loop stopped when the crossfade ended";
  auto* pool = GameAudioController::Instance();
  ASSERT_NE(pool, nullptr);
  pool->PlayMatchWin();
  pool->PlayRepulse({3.0f, 0.5f, 0.0f});
  g.Play(0.05);
  // (The bots' own casts may sound meanwhile: count only these two clips.)
  int playing = 0;
  for (int i = 0; i < pool->SourceCount(); ++i) {
    const engine::AudioSource* source = pool->SourceAt(i);
    const bool ours = source->Clip() == pool->matchWinClip || source->Clip() == pool->repulseClip;
    // A matching clip does not show that a source is sounding, so both conditions are needed.
    playing += source->IsPlaying() && ours ? 1 : 0;
  }
  EXPECT_EQ(playing, 2);
  for (int i = 0; i < pool->SourceCount(); ++i) pool->SourceAt(i)->Stop();
  for (int i = 0; i < pool->SourceCount(); ++i) EXPECT_FALSE(pool->SourceAt(i)->IsPlaying());
  EXPECT_TRUE(g.problems.empty()) << g.problems.front();
}

TEST(MixerScenes, TheDiskMixOfABusyArenaIsNeitherSilentNorClipped) {
  // The process id keeps test runs side by side from writing to the same file.
  const std::string out = std::string(ORVELLE_DISK_AUDIO_DIR) + "/busy-arena-mix-" + std::to_string(::getpid()) + ".raw";
  std::filesystem::remove(out);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  // SDL's disk driver looks up its file name when the device opens, so the name is set before
  // that.
  MixerGame g("disk");
  ASSERT_TRUE(engine::AudioSystem::Current().OpenDevice()) << (g.problems.empty() ? "" : g.problems[0]);
  ASSERT_TRUE(SceneNavigator::StartMatch());
  g.Play(0.3);
  auto* pool = GameAudioController::Instance();
  ASSERT_NE(pool, nullptr);
  // Every kind of sound at once, again and again: the pool stays full for a second and a half.
  for (int frame = 0; frame < 60; ++frame) {
    // Runs from -4 to 4 and starts over every nine frames, which moves the sounds across the
    // stereo field.
    const float x = static_cast<float>(frame % 9) - 4.0f;
    pool->PlayForceOrbCast({x, 0.5f, 2.0f});
    pool->PlayForceOrbHit({-x, 0.5f, -2.0f});
    if (frame % 3 == 0) pool->PlayRepulse({x, 0.5f, 0.0f});
    if (frame % 4 == 1) pool->PlayBlink({0.0f, 0.5f, x});
    if (frame % 10 == 2) pool->PlayElimination({x, 0.5f, x}, frame % 20 == 2);
    // Twelve frames reach this (3, 8, 13 and so on up to 58), and the remainder by 13 gives each
    // of them a different cue: 3, 8, 0, 5, 10 and onwards.
    if (frame % 5 == 3) pool->PlayCompetitive(static_cast<CompetitiveSpellCue>(frame % 13), {x, 0.5f, 1.0f}, false);
    if (frame == 20) pool->PlayRoundWin();
    if (frame == 40) pool->PlayMatchWin();
    g.Play(0.025, 0.025);
  }
  int playing = 0;
  for (int i = 0; i < pool->SourceCount(); ++i) playing += pool->SourceAt(i)->IsPlaying() ? 1 : 0;
  EXPECT_GE(playing, 10) << "a busy pool";
  engine::AudioSystem::Current().UseBackend(std::make_unique<engine::NullAudioBackend>());  // flushes the file
  std::ifstream in(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Two channels of 16-bit samples take 4 bytes per step, so a second at 44100 Hz is 176400 bytes.
  ASSERT_GT(bytes.size(), 44100u * 4u) << "less than a second written";
  const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.data());
  const std::size_t count = bytes.size() / 2;
  int peak = 0;
  std::size_t atRail = 0;
  double energy = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    // Widened to int, so that the absolute value of -32768 fits.
    const int v = samples[i];
    peak = std::max(peak, std::abs(v));
    // Clipping flattens peaks onto the two end values, so a single sample there fails the test.
    if (v >= 32767 || v <= -32768) ++atRail;
    energy += static_cast<double>(v) * v;
  }
  // As a share of full scale, taken over the whole file with its quieter start. The limit of 0.02
  // is about 655 sample steps.
  const double rms = std::sqrt(energy / static_cast<double>(count)) / 32768.0;
  std::printf("busy arena mix: %zu samples, rms %.3f, peak %.3f\n", count, rms, peak / 32768.0);
  EXPECT_GT(rms, 0.02) << "silent mix";
  EXPECT_EQ(atRail, 0u) << "clipped mix, peak " << peak;
  EXPECT_TRUE(g.problems.empty()) << g.problems.front();
  // A failed ASSERT returns before this line and leaves the file on disk, while a failed EXPECT
  // still gets here.
  std::filesystem::remove(out);
}

}  // namespace
}  // namespace game
