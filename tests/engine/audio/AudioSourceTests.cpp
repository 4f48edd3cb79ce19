// Sources on the null backend: play state from clip length on the manual clock, the pause-all
// flag, the spatial mix and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AudioTestFixture.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Transform.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;

// Gives each test a clip of 0.5 seconds; the times chosen in the tests below are picked to fall
// before or after that end.
struct SourceFixture : AudioWorld {
  SourceFixture() {
    // The file is written before the load because a failed load is remembered by name.
    Write("Half", testwav::Sine(0.5));
    clip = AudioClip::Load("Half");
  }
  // Returns a stopped source on a new entity. Tests set loop, channel or volume themselves and
  // then call Play.
  AudioSource& MakeSource(const char* name = "Source") {
    auto& s = scene.CreateEntity(name).Add<AudioSource>();
    s.SetClip(clip);
    return s;
  }
  std::shared_ptr<const AudioClip> clip;
};

TEST_F(SourceFixture, OneShotEndsAfterItsLengthAndLoopKeepsGoing) {
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->Length(), 0.5, 1e-6);
  auto& once = MakeSource("Once");
  auto& looped = MakeSource("Loop");
  looped.SetLoop(true);
  once.Play();
  looped.Play();
  // 0.3 seconds is inside the clip. The next 0.3 makes 0.6, past the end at 0.5: the one-shot has
  // stopped, and the loop stands at 0.6 - 0.5 = 0.1.
  app.RunFor(0.3);
  EXPECT_TRUE(once.IsPlaying());
  EXPECT_NEAR(once.Time(), 0.3, 0.02);
  app.RunFor(0.3);
  EXPECT_FALSE(once.IsPlaying());
  EXPECT_TRUE(looped.IsPlaying());
  EXPECT_NEAR(looped.Time(), 0.1, 0.02);  // wrapped round
  looped.Stop();
  EXPECT_FALSE(looped.IsPlaying());
  once.Play();  // restarts from the beginning
  EXPECT_TRUE(once.IsPlaying());
  EXPECT_NEAR(once.Time(), 0.0, 1e-9);
  EXPECT_TRUE(errors.empty());
}

TEST_F(SourceFixture, ClockIsUnscaledSoTheTimeScaleDoesNotHoldSounds) {
  auto& s = MakeSource();
  // With a scale of zero, scaled time stands still; if the source followed it, the sound would
  // never reach its end.
  world.GetTime().SetTimeScale(0.0f);
  s.Play();
  app.RunFor(0.6);
  EXPECT_FALSE(s.IsPlaying());
}

TEST_F(SourceFixture, PauseAllHoldsEverySourceMusicIncluded) {
  auto& held = MakeSource("Held");
  auto& music = MakeSource("Music");
  music.SetMusicChannel(0);
  music.SetClip(clip);
  held.Play();
  music.Play();
  app.RunFor(0.2);
  engine::AudioListener::Current().SetPaused(true);
  // Twice the clip's length, so a source that was not held would have ended by now. A held source
  // still reports that it is playing.
  app.RunFor(1.0);
  EXPECT_TRUE(held.IsPlaying());
  EXPECT_NEAR(held.Time(), 0.2, 0.02);
  EXPECT_TRUE(music.IsPlaying());  // held on its reserved channel as well
  EXPECT_NEAR(music.Time(), 0.2, 0.02);
  // A sound started during the pause waits too.
  auto& late = MakeSource("Late");
  late.Play();
  app.RunFor(1.0);
  EXPECT_NEAR(late.Time(), 0.0, 1e-9);
  engine::AudioListener::Current().SetPaused(false);
  // The two that played before the pause add 0.2 to their 0.2 and reach 0.4, still inside the
  // clip, while the late one starts counting only now.
  app.RunFor(0.2);
  EXPECT_NEAR(held.Time(), 0.4, 0.03);
  EXPECT_NEAR(music.Time(), 0.4, 0.03);
  EXPECT_NEAR(late.Time(), 0.2, 0.03);
}

TEST_F(SourceFixture, VolumeSetWhilePlayingReachesTheDeviceAtOnce) {
  auto& s = MakeSource();
  s.SetLoop(true);
  s.Play();
  app.Frame(1.0 / 60);
  // No frame runs between this call and the gain checks, so the setter itself has to pass the new
  // volume on.
  s.SetVolume(0.25f);
  EXPECT_FLOAT_EQ(s.LeftGain(), 0.25f);
  EXPECT_FLOAT_EQ(s.RightGain(), 0.25f);
}

TEST_F(SourceFixture, OwnPauseAndUnPause) {
  auto& s = MakeSource();
  s.Play();
  app.RunFor(0.1);
  s.Pause();
  app.RunFor(1.0);
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_NEAR(s.Time(), 0.1, 0.02);
  // The listener's resume does not undo the source's own pause.
  engine::AudioListener::Current().SetPaused(true);
  // Pausing and resuming the listener must leave the source at 0.1, because the two pauses are
  // kept apart.
  engine::AudioListener::Current().SetPaused(false);
  app.RunFor(0.2);
  EXPECT_NEAR(s.Time(), 0.1, 0.02);
  s.UnPause();
  // The 0.1 played before the pause plus 0.5 makes 0.6, so the clip runs out.
  app.RunFor(0.5);
  EXPECT_FALSE(s.IsPlaying());
}

TEST_F(SourceFixture, FieldsAreClampedAndNonFiniteValuesIgnored) {
  auto& s = MakeSource();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  s.SetVolume(0.4f);
  // NaN and infinity are dropped, not clamped: the volume stays at 0.4, where clamping infinity
  // would have given 1. Finite values out of range, like 3 below, do go to the nearest limit.
  s.SetVolume(nan);
  s.SetVolume(inf);
  EXPECT_FLOAT_EQ(s.Volume(), 0.4f);
  s.SetVolume(3.0f);
  EXPECT_FLOAT_EQ(s.Volume(), 1.0f);
  s.SetSpatialBlend(-2.0f);
  EXPECT_FLOAT_EQ(s.SpatialBlend(), 0.0f);
  s.SetSpatialBlend(nan);
  EXPECT_FLOAT_EQ(s.SpatialBlend(), 0.0f);
  EXPECT_EQ(s.Priority(), AudioSource::DefaultPriority);
  // Each pair is an input and the priority expected back; the limits are 0 and 256.
  for (auto [in, out] : {std::pair{80, 80}, {-5, 0}, {300, 256}}) {
    s.SetPriority(in);
    EXPECT_EQ(s.Priority(), out) << in;
  }
  s.SetDistances(3.0f, 30.0f);
  // One bad value rejects the whole pair: the maximum stays at 30 although 5 is a usable number.
  s.SetDistances(nan, 5.0f);
  s.SetDistances(-1.0f, 5.0f);
  EXPECT_FLOAT_EQ(s.MinDistance(), 3.0f);
  EXPECT_FLOAT_EQ(s.MaxDistance(), 30.0f);
  s.SetSpread(45.0f);
  s.SetSpread(inf);
  EXPECT_FLOAT_EQ(s.Spread(), 45.0f);
}

// Adds a listener at the origin. As the cases below show, +x is to its right and +z ahead.
struct SpatialFixture : SourceFixture {
  SpatialFixture() {
    auto& ear = scene.CreateEntity("Camera");
    ear.Add<engine::AudioListener>();
  }
  // The loop keeps the clip from ending while a test runs more frames, and the one frame at the
  // end lets the mix take in the position and blend before the gains are read.
  AudioSource& At(engine::Vec3 p, float blend) {
    auto& s = MakeSource();
    s.GetTransform().SetPosition(p);
    s.SetSpatialBlend(blend);
    s.SetDistances(3.0f, 30.0f);
    s.SetLoop(true);
    s.Play();
    app.Frame(1.0 / 60);
    return s;
  }
};

TEST_F(SpatialFixture, BlendPansAndAttenuatesFromTheListener) {
  struct Case {
    engine::Vec3 at;
    float blend;
    float left, right;
  };
  // Distance gain falls in a straight line from 1 at 3 to 0 at 30: at 16.5 it is (30 - 16.5) / (30
  // - 3) = 0.5. Blend then weighs this against plain stereo, so at distance 40 a blend of 0.5
  // gives 0.5 * 1 + 0.5 * 0 = 0.5.
  for (const Case c : {Case{{10, 0, 0}, 0.0f, 1.0f, 1.0f},     // plain stereo, far away
                       Case{{1, 0, 0}, 1.0f, 0.0f, 1.0f},      // right, inside min distance
                       Case{{-1, 0, 0}, 1.0f, 1.0f, 0.0f},     // left
                       Case{{0, 0, 2}, 1.0f, 1.0f, 1.0f},      // ahead: centred, full
                       Case{{0, 0, 16.5f}, 1.0f, 0.5f, 0.5f},  // halfway between 3 and 30
                       Case{{0, 0, 40}, 1.0f, 0.0f, 0.0f},     // beyond max
                       Case{{0, 0, 40}, 0.5f, 0.5f, 0.5f}}) {  // half blend keeps half
    auto& s = At(c.at, c.blend);
    EXPECT_NEAR(s.LeftGain(), c.left, 1e-3) << c.at.x << "," << c.at.z << " blend " << c.blend;
    EXPECT_NEAR(s.RightGain(), c.right, 1e-3) << c.at.x << "," << c.at.z << " blend " << c.blend;
  }
}

TEST_F(SpatialFixture, SpreadNarrowsThePanAndNonFinitePositionsKeepTheLastMix) {
  auto& s = At({1, 0, 0}, 1.0f);
  // A full spread of 180 removes the panning, so a source directly to the right is equally loud in
  // both ears.
  s.SetSpread(180.0f);
  app.Frame(1.0 / 60);
  EXPECT_NEAR(s.LeftGain(), 1.0f, 1e-3);
  EXPECT_NEAR(s.RightGain(), 1.0f, 1e-3);
  s.SetSpread(0.0f);
  // This frame brings back the hard right mix, left 0 and right 1, which must then outlast the NaN
  // position.
  app.Frame(1.0 / 60);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  s.GetTransform().SetPosition({nan, 0, 0});
  app.Frame(1.0 / 60);
  EXPECT_NEAR(s.LeftGain(), 0.0f, 1e-3);
  EXPECT_NEAR(s.RightGain(), 1.0f, 1e-3);
  EXPECT_TRUE(s.IsPlaying());
}

TEST_F(AudioWorld, BadClipsAreRefusedWithOneErrorNamingThem) {
  auto good = testwav::Sine(0.2);
  // 30 bytes end inside the header: the sample data of this WAV layout starts at byte 44.
  Write("Truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + 30));
  Write("NotWav", std::vector<std::uint8_t>{'O', 'g', 'g', 'S', 0, 1, 2, 3, 4, 5, 6, 7});
  Write("Empty", {});
  // A header with no samples after it, which is refused just like a damaged file.
  Write("Silent", testwav::Sine(0.0));
  // Whole header, but the sample chunk claims 2 GB: refused before the decoder reserves it.
  auto huge = testwav::Sine(0.01);
  // Bytes 40 to 43 hold the size of the sample chunk, lowest byte first, so ff ff ff 7f reads as
  // 2,147,483,647.
  huge[40] = huge[41] = huge[42] = 0xff;
  huge[43] = 0x7f;
  Write("ChunkPastTheEnd", huge);
  for (const char* name :
       {"Missing", "Truncated", "NotWav", "Empty", "Silent", "ChunkPastTheEnd", "../Escape", "/etc/passwd"}) {
    errors.clear();
    EXPECT_EQ(AudioClip::Load(name), nullptr) << name;
    EXPECT_EQ(AudioClip::Load(name), nullptr) << name;  // cached: no second error
    ASSERT_EQ(errors.size(), 1u) << name;
    EXPECT_NE(errors[0].find(std::string("\"") + name + "\""), std::string::npos) << errors[0];
  }
  // A refused clip plays nothing and breaks nothing.
  auto& s = scene.CreateEntity("S").Add<AudioSource>();
  // Null is what a refused load returns, so this is the state a source is in after its clip
  // failed.
  s.SetClip(nullptr);
  s.Play();
  EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioWorld, ClipsComeFromTheGeneratedFolderFirstAndAreCachedPerWorld) {
  // Both files share a name but differ in length, so the length tells which one was loaded.
  Write("Cue", testwav::Sine(0.2));
  const std::string generated = folder + "/generated";
  std::filesystem::create_directories(generated);
  testwav::Save(generated + "/Cue.wav", testwav::Sine(0.4));
  EXPECT_NEAR(AudioClip::Load("Cue")->Length(), 0.2, 1e-6);
  // The clip of 0.2 seconds is already cached under this name; setting the folder must still make
  // the next load return the generated one.
  AudioClip::SetGeneratedFolder(generated);
  auto clip = AudioClip::Load("Cue");
  EXPECT_NEAR(clip->Length(), 0.4, 1e-6);
  EXPECT_EQ(AudioClip::Load("Cue"), clip);
  EXPECT_NEAR(AudioClip::Load("Cue")->Length(), 0.4, 1e-6);
}

}  // namespace
