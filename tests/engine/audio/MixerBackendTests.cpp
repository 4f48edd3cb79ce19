// The SDL2_mixer backend on SDL's dummy driver (plays in wall time) and its disk driver (the mix
// written to a file, read back).
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "AudioTestFixture.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Transform.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;

void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Covers one pooled source and two looping music channels on a device that consumes audio in real
// time, so sounds end through waiting rather than through frames.
TEST_F(AudioWorld, DummyDevicePlaysStopsAndCrossfadesMusic) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto& system = engine::AudioSystem::Current();
  // OpenDevice could fail without logging anything, hence the check before errors[0] is read.
  ASSERT_TRUE(system.OpenDevice()) << (errors.empty() ? "" : errors[0]);
  EXPECT_STREQ(system.Backend().Name(), "SDL2_mixer");
  Write("Blip", testwav::Sine(0.15));
  Write("LoopA", testwav::Sine(0.5, 220));
  Write("LoopB", testwav::Sine(0.5, 330));

  auto& blip = scene.CreateEntity("Blip").Add<AudioSource>();
  blip.SetClip(AudioClip::Load("Blip"));
  blip.Play();
  EXPECT_TRUE(blip.IsPlaying());
  blip.Stop();
  EXPECT_FALSE(blip.IsPlaying());
  blip.Play();
  // The clip lasts 0.15 s, so 0.4 s leaves room for the device's buffering before the source must
  // report its end. No frame is run in between.
  Wait(0.4);
  EXPECT_FALSE(blip.IsPlaying());  // ended by itself

  AudioSource* music[2];
  const char* names[2] = {"LoopA", "LoopB"};
  for (int i = 0; i < 2; ++i) {
    music[i] = &scene.CreateEntity(names[i]).Add<AudioSource>();
    music[i]->SetMusicChannel(i);
    music[i]->SetLoop(true);
    music[i]->SetClip(AudioClip::Load(names[i]));
  }
  music[0]->SetVolume(1.0f);
  music[0]->Play();
  music[1]->SetVolume(0.0f);
  music[1]->Play();
  // A linear crossfade in eleven steps: step 0 gives volumes 1.0 and 0.0, step 5 gives 0.5 and
  // 0.5, step 10 gives 0.0 and 1.0. The frame after each change comes before the gains are read
  // below.
  for (int step = 0; step <= 10; ++step) {
    music[0]->SetVolume(1.0f - step / 10.0f);
    music[1]->SetVolume(step / 10.0f);
    app.Frame(0.03);
    Wait(0.03);
  }
  // A track faded to zero still counts as playing; only Stop ends it, and stopping one music
  // channel must leave the other running.
  EXPECT_TRUE(music[0]->IsPlaying());
  EXPECT_TRUE(music[1]->IsPlaying());
  EXPECT_FLOAT_EQ(music[0]->LeftGain(), 0.0f);
  EXPECT_FLOAT_EQ(music[1]->RightGain(), 1.0f);
  music[0]->Stop();
  EXPECT_FALSE(music[0]->IsPlaying());
  EXPECT_TRUE(music[1]->IsPlaying());
  // Pause-all holds the pooled source and the music, without stopping either.
  blip.SetLoop(true);
  // The loop matters here: the 0.15 s clip could otherwise run out by itself and make the check
  // for a held source fail.
  blip.Play();
  engine::AudioListener::Current().SetPaused(true);
  // This frame runs with the pause already set, so the time read next is the held position. The
  // following 0.1 s frame must not move it.
  app.Frame(0.01);
  const double heldAt = music[1]->Time();
  app.Frame(0.1);
  EXPECT_TRUE(blip.IsPlaying());  // held, not stopped
  EXPECT_TRUE(music[1]->IsPlaying());
  EXPECT_NEAR(music[1]->Time(), heldAt, 1e-9);
  engine::AudioListener::Current().SetPaused(false);
  // GoogleTest evaluates the streamed message only when the check fails, so errors[0] is not
  // touched while the list is empty.
  EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST_F(AudioWorld, NoDeviceIsOneWarningAndTheNullBackend) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto& system = engine::AudioSystem::Current();
  EXPECT_FALSE(system.OpenDevice());
  // The second attempt fails as well but logs nothing more, which the single entry in errors
  // proves.
  EXPECT_FALSE(system.OpenDevice());
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_STREQ(system.Backend().Name(), "null");
  Write("Blip", testwav::Sine(0.15));
  auto& blip = scene.CreateEntity("Blip").Add<AudioSource>();
  blip.SetClip(AudioClip::Load("Blip"));
  blip.Play();
  // Without a device a source still reports that it plays, so game logic that waits on sounds
  // behaves the same.
  EXPECT_TRUE(blip.IsPlaying());
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST_F(AudioWorld, DiskMixOfSeveralSourcesIsNeitherSilentNorClipped) {
  const std::string out = folder + "/mix.raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  // SDL takes the driver and the output path from the environment, so both are set before the
  // device opens.
  auto& system = engine::AudioSystem::Current();
  ASSERT_TRUE(system.OpenDevice()) << (errors.empty() ? "" : errors[0]);
  scene.CreateEntity("Camera").Add<engine::AudioListener>();
  const double tones[] = {220, 277, 330, 440, 554, 660};
  for (int i = 0; i < 6; ++i) {
    const std::string name = "Tone" + std::to_string(i);
    // Amplitude 0.35 at volume 0.45 is 0.1575 of full scale per tone. Six of them reach at most
    // 0.945 even if all their peaks line up, so gains of up to 1 cannot clip the mix.
    Write(name, testwav::Sine(0.5, tones[i], 0.35));
    auto& s = scene.CreateEntity(name).Add<AudioSource>();
    s.SetClip(AudioClip::Load(name));
    s.SetLoop(true);
    s.SetVolume(0.45f);
    // Odd tones are mostly spatial and even ones flat, so both ways of computing gains end up in
    // one mix.
    s.SetSpatialBlend(i % 2 ? 0.8f : 0.0f);
    s.SetDistances(3.0f, 30.0f);
    // The x positions run -5, -3, -1, 1, 3, 5, which spreads the tones to both sides.
    s.GetTransform().SetPosition({static_cast<float>(i * 2 - 5), 0, 4});
    s.Play();
  }
  // Twenty waits of 0.025 s give the device about half a second of real time, twice what the size
  // check below asks for.
  for (int frame = 0; frame < 20; ++frame) {
    app.Frame(0.025);
    Wait(0.025);
  }
  system.UseBackend(std::make_unique<engine::NullAudioBackend>());  // closes the device, flushing the file
  std::ifstream in(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A quarter second is 44100 / 4 = 11025 stereo frames of 4 bytes, which makes 44100 bytes.
  // Passing this also keeps the division by count below away from zero.
  ASSERT_GT(bytes.size(), 44100u / 4 * 4) << "less than a quarter second written";
  const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.data());
  const std::size_t count = bytes.size() / 2;
  int peak = 0;
  std::size_t atRail = 0;
  double energy = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const int v = samples[i];
    // The sample was widened to int, so the absolute value of -32768 is 32768 and does not
    // overflow.
    peak = std::max(peak, std::abs(v));
    if (v >= 32767 || v <= -32768) ++atRail;
    energy += static_cast<double>(v) * v;
  }
  // Root mean square relative to full scale: 1.0 would be a square wave at the rails, and the 0.02
  // limit below is 2 percent of that.
  const double rms = std::sqrt(energy / static_cast<double>(count)) / 32768.0;
  EXPECT_GT(rms, 0.02) << "silent mix";
  EXPECT_LT(peak, 32767) << "clipped mix";
  EXPECT_EQ(atRail, 0u);
  EXPECT_TRUE(errors.empty()) << errors[0];
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// A pooled source restarted where it last played keeps its pan: halting a channel drops its
// effects, so the level and pan ride on a gain effect that every start puts back before the
// chunk plays (unchanged gains are not sent again).
TEST_F(AudioWorld, AReusedChannelKeepsTheNewPanOnTheDisk) {
  const std::string out = folder + "/pan.raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  auto& system = engine::AudioSystem::Current();
  ASSERT_TRUE(system.OpenDevice()) << (errors.empty() ? "" : errors[0]);
  scene.CreateEntity("Camera").Add<engine::AudioListener>();
  // Two seconds outlast the 24 frames of 0.025 s played in total, so neither start reaches the end
  // of the clip.
  Write("Tone", testwav::Sine(2.0, 440, 0.5));
  auto& s = scene.CreateEntity("Pooled").Add<AudioSource>();
  s.SetClip(AudioClip::Load("Tone"));
  s.SetSpatialBlend(1.0f);
  s.SetDistances(3.0f, 30.0f);
  // Fully spatial and straight out along x, the source should be heard almost entirely in the
  // right channel.
  s.GetTransform().SetPosition({2, 0, 0});
  s.Play();
  for (int frame = 0; frame < 8; ++frame) {
    app.Frame(0.025);
    Wait(0.025);
  }
  s.Stop();
  // The source has not moved since the first start, so its gains are the same as before. That is
  // the case where a backend that skips unchanged gains could lose the pan.
  s.Play();
  for (int frame = 0; frame < 16; ++frame) {
    app.Frame(0.025);
    Wait(0.025);
  }
  system.UseBackend(std::make_unique<engine::NullAudioBackend>());
  std::ifstream in(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.data());
  const std::size_t frames = bytes.size() / 4;
  // More than 11025 frames must exist, or the unsigned subtraction that starts the loop below
  // would wrap around.
  ASSERT_GT(frames, 44100u / 4);
  // The last quarter second: the second sound, still on the right.
  double left = 0.0, right = 0.0;
  // The second sound ran for about 0.4 s, so the last 0.25 s of the file lies inside it. Samples
  // are interleaved: 2f is left, 2f + 1 is right.
  for (std::size_t f = frames - 44100 / 4; f < frames; ++f) {
    left += std::abs(samples[2 * f]);
    right += std::abs(samples[2 * f + 1]);
  }
  // The added 1.0 makes a silent file fail, since 0 is not greater than 0 + 1.
  EXPECT_GT(right, 20.0 * left + 1.0) << "left " << left << " right " << right;
  // The mean absolute sample. A sine at amplitude 0.5 averages about 10430 at full gain, so 1000
  // leaves ample room for attenuation.
  EXPECT_GT(right / (44100 / 4), 1000.0) << "audible";
  EXPECT_TRUE(errors.empty()) << errors[0];
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
