// The sound-effect pool on the null backend: its size, which source a sound takes (idle, then
// the oldest of the least important), the values of every named sound, the rate limits, the
// music ducks, the later-spell cues and the input it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AudioTestWorld.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Transform.h"
#include "game/presentation/AudioSettingsData.h"
#include "game/presentation/BackgroundMusicController.h"
#include "game/presentation/GameAudioController.h"
#include "game/shell/GameSettings.h"

namespace game {
namespace {

using Clip = GameAudioController::Clip;
// NaN compares false with every number, so a range check such as x < 0 or x > 1 lets it through;
// it has to be tested apart from the infinities.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// World with the game's clips on disk plus two tones of its own. Both tones last five seconds,
// longer than the tests run, so a source given one stays busy until it is stopped or taken over.
// Tests fill the pool with longClip and then look for marker, which shows exactly where the one
// extra sound went.
struct PoolWorld : test::AudioTestWorld {
  PoolWorld() {
    WriteGameClips(5.0);
    WriteTone("Long", 5.0, 300.0);
    WriteTone("Marker", 5.0, 600.0);
    longClip = engine::AudioClip::Load("Long");
    marker = engine::AudioClip::Load("Marker");
  }

  // Size and clips are set inside the AddWith callback, not on the returned pool: callers read the
  // finished source count straight after this call, with no frame in between.
  GameAudioController& MakePool(int size = 8) {
    auto& go = scene.CreateEntity("GameAudio");
    return go.AddWith<GameAudioController>([&](GameAudioController& pool) {
      using engine::AudioClip;
      pool.sourcePoolSize = size;
      pool.Configure(std::make_shared<AudioSettingsData>(), AudioClip::Load("Sfx/ForceOrbCast"),
                     AudioClip::Load("Sfx/ForceOrbHit"), AudioClip::Load("Sfx/Repulse"), AudioClip::Load("Sfx/Blink"),
                     AudioClip::Load("Sfx/Elimination"), AudioClip::Load("Sfx/UpgradeSelected"),
                     AudioClip::Load("Sfx/RoundWin"), AudioClip::Load("Sfx/MatchWin"));
    });
  }

  // Counts sources whatever clip they play, so two overlapping plays of one clip count as two.
  int PlayingCount(const GameAudioController& pool) const {
    int n = 0;
    for (int i = 0; i < pool.SourceCount(); ++i) n += pool.SourceAt(i)->IsPlaying() ? 1 : 0;
    return n;
  }
  // The index of the source holding `clip`, -1 when none.
  int IndexOf(const GameAudioController& pool, const Clip& clip) const {
    // IsPlaying is checked as well as the clip, so a stopped source that still holds the clip is
    // not reported. Clips are compared by pointer, which lets a test pass the result of a second
    // AudioClip::Load of the same name. With several matches the lowest index wins.
    for (int i = 0; i < pool.SourceCount(); ++i) {
      if (pool.SourceAt(i)->Clip() == clip && pool.SourceAt(i)->IsPlaying()) return i;
    }
    return -1;
  }

  Clip longClip;
  Clip marker;
};

TEST(GameAudioPool, SizeIsClampedToEightToTwelveAndEverySourceIsSetUpOnce) {
  struct Case {
    int wanted, built;
  };
  // Both int limits are included because arithmetic done on the size before clamping could
  // overflow there, while 5 and 20 only show that the bounds apply.
  for (const Case c : {Case{5, 8}, {8, 8}, {10, 10}, {12, 12}, {20, 12}, {-3, 8},
                       {std::numeric_limits<int>::max(), 12}, {std::numeric_limits<int>::min(), 8}}) {
    // A new world for each size, so that Instance() can only be the pool just built.
    PoolWorld w;
    auto& pool = w.MakePool(c.wanted);
    ASSERT_EQ(pool.SourceCount(), c.built) << c.wanted;
    EXPECT_EQ(GameAudioController::Instance(), &pool);
    for (int i = 0; i < pool.SourceCount(); ++i) {
      const engine::AudioSource* s = pool.SourceAt(i);
      ASSERT_NE(s, nullptr);
      // Names count from 1 while SourceAt counts from 0: source 0 is OneShotAudio_1.
      EXPECT_EQ(s->Owner().Name(), "OneShotAudio_" + std::to_string(i + 1));
      EXPECT_EQ(&s->GetTransform().Parent()->Owner(), &pool.Owner());
      EXPECT_FALSE(s->Loop());
      EXPECT_FALSE(s->IsPlaying());
      EXPECT_FLOAT_EQ(s->MinDistance(), 3.0f);
      EXPECT_FLOAT_EQ(s->MaxDistance(), 30.0f);
      EXPECT_FLOAT_EQ(s->Spread(), 45.0f);
    }
    // Sounds reuse the pool: no source is ever added.
    const std::size_t objects = w.scene.ObjectCount();
    // Forty sounds in one frame exceed even the largest pool of 12, so the later ones must take
    // over busy sources for the object count to stay the same.
    for (int i = 0; i < 40; ++i) pool.PlayRepulse({0, 0, 0});
    EXPECT_EQ(w.scene.ObjectCount(), objects);
    // The front() call after << runs only when the check fails, that is when the list has an
    // entry, so it is never reached on an empty list.
    EXPECT_TRUE(w.errors.empty()) << w.errors.front();
  }
}

TEST(GameAudioPool, InstanceIsTheWokenPoolUntilItGoes) {
  PoolWorld w;
  EXPECT_EQ(GameAudioController::Instance(), nullptr);
  auto& pool = w.MakePool();
  EXPECT_EQ(GameAudioController::Instance(), &pool);
  // The pool is looked up again only after a frame has run, so this test does not settle what
  // Instance() returns between Destroy and that frame.
  w.scene.Destroy(pool.Owner());
  w.Frame();
  EXPECT_EQ(GameAudioController::Instance(), nullptr);
}

// Which source a sound takes on a full pool of 8: each case fills it with the listed
// priorities (one sound per frame, so index order is start order unless `sameFrame`), then
// asks for one more sound.
struct StealCase {
  // Used as the suffix of the generated test name, so it must be unique and hold only letters,
  // digits and underscores, as GoogleTest requires.
  const char* name;
  std::vector<int> playing;
  int requested;
  int expectedIndex;  // -1: dropped
  // Without a frame between the sounds all eight start times are equal, which leaves only the
  // index to decide.
  bool sameFrame = false;
  int idleIndex = -1;  // a source that finished before the request
};

class PoolStealing : public testing::TestWithParam<StealCase> {};

// Fills the pool, optionally frees one source, plays the marker once and finds it again by its
// clip. Using a different clip for the request is what makes the chosen index visible; a dropped
// request shows as -1.
TEST_P(PoolStealing, TakesIdleThenOldestOfTheLeastImportantElseDrops) {
  const StealCase c = GetParam();
  PoolWorld w;
  auto& pool = w.MakePool(8);
  // The loop below reads eight entries, so a shorter list must end the test here.
  ASSERT_EQ(c.playing.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    pool.PlayOneShot(w.longClip, {0, 0, 0}, 0.0f, 0.5f, c.playing[static_cast<std::size_t>(i)]);
    if (!c.sameFrame) w.Frame();
  }
  // Eight playing sources prove that each filling sound got a source of its own and none replaced
  // another, which the expected indices depend on.
  ASSERT_EQ(w.PlayingCount(pool), 8);
  if (c.idleIndex >= 0) pool.SourceAt(c.idleIndex)->Stop();
  pool.PlayOneShot(w.marker, {0, 0, 0}, 0.0f, 0.5f, c.requested);
  EXPECT_EQ(w.IndexOf(pool, w.marker), c.expectedIndex);
  if (c.expectedIndex >= 0) {
    EXPECT_EQ(pool.SourcePriorityAt(c.expectedIndex), c.requested);
  }
  // Holds for all outcomes: a drop leaves eight, a takeover swaps one for one, and with a stopped
  // source seven plus the marker make eight.
  EXPECT_EQ(w.PlayingCount(pool), 8);
}

// In HighTakesLowBeforeOlderMedium the lowest priority playing is 0, at indices 3 and 5; 3 started
// first and is taken, although the medium sound at index 0 is older. In LowDroppedWithoutLow the
// lowest playing is 1, above the requested 0, so the marker is dropped. The idle case asks with
// priority 0 against sounds of priority 2, so only the stopped source 5 can accept it.
INSTANTIATE_TEST_SUITE_P(
    Table, PoolStealing,
    testing::Values(
        StealCase{"AllHighDropsMedium", {2, 2, 2, 2, 2, 2, 2, 2}, 1, -1},
        StealCase{"AllHighDropsLow", {2, 2, 2, 2, 2, 2, 2, 2}, 0, -1},
        StealCase{"AllHighHighTakesOldest", {2, 2, 2, 2, 2, 2, 2, 2}, 2, 0},
        StealCase{"MediumTakesOldestLowNeverMedium", {1, 1, 0, 1, 0, 0, 1, 0}, 1, 2},
        StealCase{"HighTakesLowBeforeOlderMedium", {1, 2, 1, 0, 2, 0, 1, 2}, 2, 3},
        StealCase{"LowTakesOldestLow", {2, 0, 1, 0, 2, 1, 0, 2}, 0, 1},
        StealCase{"LowDroppedWithoutLow", {2, 1, 1, 2, 1, 2, 1, 1}, 0, -1},
        StealCase{"EqualStartTimesTakeTheLowestIndex", {1, 1, 1, 1, 1, 1, 1, 1}, 1, 0, true},
        StealCase{"IdleSourceFirstEvenWhenAllAreHigh", {2, 2, 2, 2, 2, 2, 2, 2}, 0, 5, false, 5}),
    [](const testing::TestParamInfo<StealCase>& info) { return std::string(info.param.name); });

TEST(GameAudioPool, SoundsThatEndFreeTheirSourceForTheFirstIdleRule) {
  PoolWorld w;
  w.WriteTone("Short", 0.2);
  auto shortClip = engine::AudioClip::Load("Short");
  auto& pool = w.MakePool(8);
  for (int i = 0; i < 8; ++i) pool.PlayOneShot(i == 3 ? shortClip : w.longClip, {0, 0, 0}, 0.0f, 1.0f, 2);
  // 0.3 s is past the end of the 0.2 s clip at index 3 and far from the end of the other seven.
  w.Run(0.3);
  EXPECT_EQ(w.PlayingCount(pool), 7);
  // Priority 0 cannot displace a sound of priority 2, so reaching index 3 proves that the source
  // became idle by itself, without a Stop call.
  pool.PlayOneShot(w.marker, {0, 0, 0}, 0.0f, 1.0f, 0);
  EXPECT_EQ(w.IndexOf(pool, w.marker), 3);
}

// The named sounds with their values: spatial blend, volume scale, pool priority; the engine's
// priority is 128 − 24 × priority and the volume master × effects × scale.
struct NamedSound {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*play)(GameAudioController&);
  const char* clip;
  float blend, scale;
  int priority;
};

TEST(GameAudioPool, NamedSoundsPlayTheirClipWithTheirValues) {
  // UiConfirm has no clip of its own: it plays the UpgradeSelected clip more quietly and at
  // priority 1 instead of 2. The two elimination rows share clip and priority and differ in blend
  // and volume only.
  const NamedSound sounds[] = {
      {"ForceOrbCast", [](GameAudioController& p) { p.PlayForceOrbCast({1, 0, 2}); }, "Sfx/ForceOrbCast", 0.45f, 0.55f, 0},
      {"ForceOrbHit", [](GameAudioController& p) { p.PlayForceOrbHit({1, 0, 2}); }, "Sfx/ForceOrbHit", 0.5f, 0.75f, 1},
      {"Repulse", [](GameAudioController& p) { p.PlayRepulse({1, 0, 2}); }, "Sfx/Repulse", 0.45f, 0.85f, 1},
      {"Blink", [](GameAudioController& p) { p.PlayBlink({1, 0, 2}); }, "Sfx/Blink", 0.4f, 0.7f, 1},
      {"EliminationHuman", [](GameAudioController& p) { p.PlayElimination({1, 0, 2}, true); }, "Sfx/Elimination", 0.2f,
       1.0f, 2},
      {"EliminationBot", [](GameAudioController& p) { p.PlayElimination({1, 0, 2}, false); }, "Sfx/Elimination", 0.35f,
       0.82f, 2},
      {"RoundWin", [](GameAudioController& p) { p.PlayRoundWin(); }, "Sfx/RoundWin", 0.0f, 0.9f, 2},
      {"MatchWin", [](GameAudioController& p) { p.PlayMatchWin(); }, "Sfx/MatchWin", 0.0f, 1.0f, 2},
      {"UpgradeSelected", [](GameAudioController& p) { p.PlayUpgradeSelected(); }, "Sfx/UpgradeSelected", 0.0f, 0.75f,
       2},
      {"UiConfirm", [](GameAudioController& p) { p.PlayUiConfirm(); }, "Sfx/UpgradeSelected", 0.0f, 0.55f, 1},
  };
  for (const NamedSound& sound : sounds) {
    // A new world for each sound keeps the pool idle, so the sound must land on source 0 and no
    // earlier play can hold it back.
    PoolWorld w;
    // Neither volume is 1, so leaving one factor out would show. ForceOrbCast comes to 0.5 × 0.8 ×
    // 0.55 = 0.22 with engine priority 128; the human elimination to 0.4 with 128 − 48 = 80.
    GameSettings::SetMasterVolume(0.5f);
    GameSettings::SetSfxVolume(0.8f);
    auto& pool = w.MakePool(8);
    sound.play(pool);
    const auto clip = engine::AudioClip::Load(sound.clip);
    const int index = w.IndexOf(pool, clip);
    ASSERT_EQ(index, 0) << sound.name;
    const engine::AudioSource& s = *pool.SourceAt(index);
    EXPECT_FLOAT_EQ(s.SpatialBlend(), sound.blend) << sound.name;
    EXPECT_NEAR(s.Volume(), 0.5f * 0.8f * sound.scale, 1e-6) << sound.name;
    EXPECT_EQ(s.Priority(), 128 - 24 * sound.priority) << sound.name;
    EXPECT_EQ(pool.SourcePriorityAt(index), sound.priority) << sound.name;
    // Sounds with blend 0 are played without a position, so their source is expected at the
    // origin; the others were all called with {1, 0, 2}.
    const bool placed = sound.blend > 0.0f;
    const engine::Vec3 expected = placed ? engine::Vec3{1, 0, 2} : engine::Vec3{0, 0, 0};
    EXPECT_EQ(s.GetTransform().Position(), expected) << sound.name;
  }
  // The new world is back at master 1 and effects 0.8, not the 0.5 set in the loop, hence the
  // expected volume of 1 × 0.8 × 0.6 = 0.48.
  PoolWorld w;
  auto& pool = w.MakePool(8);
  pool.PlayArenaEvent(w.marker);
  ASSERT_EQ(w.IndexOf(pool, w.marker), 0);
  EXPECT_FLOAT_EQ(pool.SourceAt(0)->SpatialBlend(), 0.0f);
  EXPECT_NEAR(pool.SourceAt(0)->Volume(), 1.0f * 0.8f * 0.6f, 1e-6);
  EXPECT_EQ(pool.SourcePriorityAt(0), 2);
}

TEST(GameAudioPool, VolumeFollowsTheSettingsAndIsClamped) {
  PoolWorld w;
  auto& pool = w.MakePool(8);
  struct Case {
    float master, sfx, scale, volume;
  };
  // The last two rows go past the range through the scale alone: 3 is held at volume 1 and -2 at
  // 0. The second row multiplies out to 1 × 0.8 × 0.5 = 0.4.
  for (const Case c : {Case{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.8f, 0.5f, 0.4f}, {0.0f, 1.0f, 1.0f, 0.0f},
                       {1.0f, 1.0f, 3.0f, 1.0f}, {1.0f, 1.0f, -2.0f, 0.0f}}) {
    GameSettings::SetMasterVolume(c.master);
    GameSettings::SetSfxVolume(c.sfx);
    pool.PlayOneShot(w.marker, {0, 0, 0}, 0.0f, c.scale, 2);
    const int index = w.IndexOf(pool, w.marker);
    // Also holds for the rows with volume 0: a silent sound still takes a source and is not
    // skipped.
    ASSERT_GE(index, 0);
    EXPECT_NEAR(pool.SourceAt(index)->Volume(), c.volume, 1e-6) << c.master << " " << c.sfx << " " << c.scale;
    // Without this stop the next marker would go to source 1 while IndexOf still found the old one
    // at 0, and the check would read the previous row's volume.
    pool.SourceAt(index)->Stop();
  }
}

// Rate limits on unscaled time: at most one fire-orb cast per 0.04 s, one hit per 0.06 s, and
// each later-spell cue once per 0.07 s.
TEST(GameAudioPool, RateLimitedSoundsPlayOncePerInterval) {
  struct Case {
    const char* name;
    void (*play)(GameAudioController&);
    // Seconds between the two plays, chosen just below and just above each limit: 0.03 and 0.05
    // around the cast's 0.04.
    double gap;
    // Sources playing after both calls. The clips outlast the gap, so an accepted second play adds
    // to the first and gives 2.
    int sounds;
  };
  const Case cases[] = {
      {"cast 0.03", [](GameAudioController& p) { p.PlayForceOrbCast({0, 0, 0}); }, 0.03, 1},
      {"cast 0.05", [](GameAudioController& p) { p.PlayForceOrbCast({0, 0, 0}); }, 0.05, 2},
      {"hit 0.05", [](GameAudioController& p) { p.PlayForceOrbHit({0, 0, 0}); }, 0.05, 1},
      {"hit 0.07", [](GameAudioController& p) { p.PlayForceOrbHit({0, 0, 0}); }, 0.07, 2},
      {"shock 0.05", [](GameAudioController& p) { p.PlayCompetitive(CompetitiveSpellCue::ElectricShockHit, {}, false); },
       0.05, 1},
      {"shock 0.08", [](GameAudioController& p) { p.PlayCompetitive(CompetitiveSpellCue::ElectricShockHit, {}, false); },
       0.08, 2},
      {"repulse 0.01 (no limit)", [](GameAudioController& p) { p.PlayRepulse({0, 0, 0}); }, 0.01, 2},
  };
  for (const Case& c : cases) {
    PoolWorld w;
    auto& pool = w.MakePool(8);
    w.world.GetTime().SetTimeScale(0.0f);  // the limits run on real time: the pause changes nothing
    c.play(pool);
    w.Frame(c.gap);
    c.play(pool);
    EXPECT_EQ(w.PlayingCount(pool), c.sounds) << c.name;
  }
}

TEST(GameAudioPool, ALimitedSoundDroppedByTheFullPoolStillTakesItsTurn) {
  PoolWorld w;
  auto& pool = w.MakePool(8);
  // Everything plays at priority 2 and a hit has priority 1, so the hit below finds no source it
  // may take.
  for (int i = 0; i < 8; ++i) pool.PlayOneShot(w.longClip, {0, 0, 0}, 0.0f, 1.0f, 2);
  pool.PlayForceOrbHit({0, 0, 0});  // passes its interval, then every source plays something higher
  EXPECT_EQ(w.IndexOf(pool, pool.forceOrbHitClip), -1);
  // With all sources idle again, only the rate limit can refuse the next hit.
  for (int i = 0; i < 8; ++i) pool.SourceAt(i)->Stop();
  // 0.03 s after the dropped hit is still inside its 0.06 s interval.
  w.Frame(0.03);
  pool.PlayForceOrbHit({0, 0, 0});
  EXPECT_EQ(w.IndexOf(pool, pool.forceOrbHitClip), -1) << "the dropped hit counted as played";
  // Now 0.07 s have passed since the dropped hit but only 0.04 s since the refused one. The next
  // hit plays, so a refused call does not restart the interval.
  w.Frame(0.04);
  pool.PlayForceOrbHit({0, 0, 0});
  EXPECT_EQ(w.IndexOf(pool, pool.forceOrbHitClip), 0);
}

TEST(GameAudioPool, LaterSpellCuesPickTheirClipBlendAndPriority) {
  struct Case {
    CompetitiveSpellCue cue;
    bool local;
    const char* clip;  // null: nothing plays
    float blend;
    int priority;
  };
  using C = CompetitiveSpellCue;
  // In these rows a remote cue has blend 0.8 and a local one 0.15 with priority 2. ShieldActivated
  // appears both ways and moves from priority 1 to 2 when local. Six different cues share the
  // Shock clip, and TimeRewindCompleted is silent.
  const Case cases[] = {
      {C::ShieldActivated, false, "PresentationAudio/Shield", 0.8f, 1},
      {C::ShieldActivated, true, "PresentationAudio/Shield", 0.15f, 2},
      {C::ShieldBlocked, false, "PresentationAudio/Block", 0.8f, 2},
      {C::TimeRewindStarted, false, "PresentationAudio/Rewind", 0.8f, 1},
      {C::TimeRewindCompleted, true, nullptr, 0.0f, 0},
      {C::SplitterSplit, false, "PresentationAudio/SplitterSplit", 0.8f, 1},
      {C::MeteorTelegraph, false, "PresentationAudio/MeteorWarning", 0.8f, 1},
      {C::MeteorImpact, true, "PresentationAudio/MeteorImpact", 0.15f, 2},
      {C::ElectricShockCast, false, "PresentationAudio/Shock", 0.8f, 1},
      {C::ElectricShockHit, false, "PresentationAudio/Shock", 0.8f, 1},
      {C::GravityWellPlaced, false, "PresentationAudio/Shock", 0.8f, 1},
      {C::RicochetBounce, false, "PresentationAudio/Shock", 0.8f, 1},
      {C::RiftSwapCompleted, false, "PresentationAudio/Shock", 0.8f, 1},
      {C::PerfectReflection, true, "PresentationAudio/Shock", 0.15f, 2},
  };
  for (const Case& c : cases) {
    PoolWorld w;
    auto& pool = w.MakePool(8);
    pool.PlayCompetitive(c.cue, {2, 0, 1}, c.local);
    const int cue = static_cast<int>(c.cue);
    if (!c.clip) {
      EXPECT_EQ(w.PlayingCount(pool), 0) << cue;
      continue;
    }
    const int index = w.IndexOf(pool, engine::AudioClip::Load(c.clip));
    ASSERT_EQ(index, 0) << cue;
    EXPECT_FLOAT_EQ(pool.SourceAt(0)->SpatialBlend(), c.blend) << cue;
    EXPECT_EQ(pool.SourcePriorityAt(0), c.priority) << cue;
    // Master 1 × effects 0.8 × scale 0.55 = 0.44, the same for every audible cue, local or not.
    EXPECT_NEAR(pool.SourceAt(0)->Volume(), 0.8f * 0.55f, 1e-6) << cue;
    // Each cue has its own limit: another cue at once still plays.
    pool.PlayCompetitive(c.cue == C::ShieldBlocked ? C::MeteorImpact : C::ShieldBlocked, {0, 0, 0}, false);
    EXPECT_EQ(w.PlayingCount(pool), 2) << cue;
  }
}

// Priority 1 ducks the music to 0.68 for 0.22 s, priority 2 to 0.38 for 0.7 s, priority 0 not
// at all; with music off the request still arrives and nothing is heard.
TEST(GameAudioPool, ImportantSoundsDuckTheMusic) {
  struct Case {
    int priority;
    // Applies with music off as well: the duck level is tracked even though the source's volume is
    // 0.
    float held;  // the music's duck level 0.15 s later
    bool musicOn;
  };
  for (const Case c : {Case{0, 1.0f, true}, {1, 0.68f, true}, {2, 0.38f, true}, {2, 0.38f, false}}) {
    PoolWorld w;
    GameSettings::SetMusicEnabled(c.musicOn);
    auto& music = w.scene.CreateEntity("BackgroundMusic").Add<BackgroundMusicController>();
    auto& pool = w.MakePool(8);
    w.Frame();
    pool.PlayOneShot(w.marker, {0, 0, 0}, 0.0f, 1.0f, c.priority);
    // 0.15 s lies inside the shorter hold of 0.22 s, so both duck levels are read before they are
    // released.
    w.Run(0.15);
    EXPECT_NEAR(music.DuckLevel(), c.held, 1e-4) << c.priority;
    const float volume = music.IncomingSource()->Volume();
    if (c.musicOn) {
      // The duck level is a plain factor on the music's volume: at priority 2 the source plays at
      // 0.38 of what it has at priority 0.
      EXPECT_NEAR(volume, BackgroundMusicController::MenuMix * 0.55f * c.held, 1e-3) << c.priority;
    } else {
      EXPECT_FLOAT_EQ(volume, 0.0f);
    }
  }
}

TEST(GameAudioPool, BadInputIsIgnoredAndNeverCrashes) {
  PoolWorld w;
  auto& pool = w.MakePool(8);
  // Non-finite positions, blends and volumes: the sound is ignored, no source is touched.
  for (const engine::Vec3 at : {engine::Vec3{NaN, 0, 0}, engine::Vec3{0, Inf, 0}, engine::Vec3{0, 0, -Inf}}) {
    pool.PlayOneShot(w.marker, at, 0.5f, 1.0f, 2);
    pool.PlayRepulse(at);
    pool.PlayElimination(at, true);
    pool.PlayCompetitive(CompetitiveSpellCue::ShieldBlocked, at, false);
  }
  pool.PlayOneShot(w.marker, {0, 0, 0}, NaN, 1.0f, 2);
  pool.PlayOneShot(w.marker, {0, 0, 0}, 0.5f, Inf, 2);
  pool.PlayOneShot(w.marker, {0, 0, 0}, 0.5f, NaN, 2);
  // One count covers all fifteen calls above, four for each of the three positions and three with
  // a bad blend or volume.
  EXPECT_EQ(w.PlayingCount(pool), 0);
  // No clip; a cue value outside the enumeration; a blend outside 0..1 is clamped.
  pool.PlayOneShot(nullptr, {0, 0, 0}, 0.5f, 1.0f, 2);
  pool.PlayCompetitive(static_cast<CompetitiveSpellCue>(13), {0, 0, 0}, false);
  pool.PlayCompetitive(static_cast<CompetitiveSpellCue>(-1), {0, 0, 0}, false);
  EXPECT_EQ(w.PlayingCount(pool), 0);
  // Blend 7 is held at 1. Priority 99 would give 128 − 24 × 99 = −2248, which is held at 0, the
  // end of the range checked below.
  pool.PlayOneShot(w.marker, {0, 0, 0}, 7.0f, 1.0f, 99);
  ASSERT_EQ(w.IndexOf(pool, w.marker), 0);
  EXPECT_FLOAT_EQ(pool.SourceAt(0)->SpatialBlend(), 1.0f);
  EXPECT_EQ(pool.SourceAt(0)->Priority(), 0);  // the engine's priority stays in 0..256
  EXPECT_TRUE(w.errors.empty()) << w.errors.front();
}

TEST(GameAudioPool, RefusedClipsAreOneErrorNamingThemAndTheirSoundsAreSkipped) {
  PoolWorld w;
  const auto good = testwav::Sine(0.3);
  // The usual WAV header takes 44 bytes, so 40 bytes end before any sample. The files are spoiled
  // here, after the fixture has written good ones and before MakePool loads them.
  w.Write("PresentationAudio/Shield", std::vector<std::uint8_t>(good.begin(), good.begin() + 40));  // truncated
  w.Write("PresentationAudio/Block", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});            // not a WAV
  w.Write("PresentationAudio/Shock", testwav::Sine(0.0));                                           // no sample
  std::filesystem::remove(std::filesystem::path(w.folder) / "PresentationAudio/Rewind.wav");         // missing
  auto& pool = w.MakePool(8);
  // All four errors are there once the pool is made, before any sound is asked for.
  ASSERT_EQ(w.errors.size(), 4u);
  for (const char* name : {"PresentationAudio/Shield", "PresentationAudio/Block", "PresentationAudio/Shock",
                           "PresentationAudio/Rewind"}) {
    int naming = 0;
    // Searching for the name with its quotes avoids a match on part of a longer name; each true
    // comparison adds 1.
    for (const auto& e : w.errors) naming += e.find(std::string("\"") + name + "\"") != std::string::npos;
    EXPECT_EQ(naming, 1) << name;
  }
  using C = CompetitiveSpellCue;
  // These four cues use the four refused clips, one each.
  for (C cue : {C::ShieldActivated, C::ShieldBlocked, C::ElectricShockHit, C::TimeRewindStarted}) {
    pool.PlayCompetitive(cue, {0, 0, 0}, true);
  }
  EXPECT_EQ(w.PlayingCount(pool), 0);
  pool.PlayCompetitive(C::MeteorImpact, {0, 0, 0}, true);  // the good ones still play
  EXPECT_EQ(w.PlayingCount(pool), 1);
  EXPECT_EQ(w.errors.size(), 4u) << "no error per play";
}

TEST(GameAudioPool, SpatialSoundsPanFromTheListenerAndPlayStereoWithoutOne) {
  PoolWorld w;
  auto& pool = w.MakePool(8);
  pool.PlayOneShot(w.marker, {6, 0, 0}, 1.0f, 1.0f, 2);
  w.Frame();
  EXPECT_NEAR(pool.SourceAt(0)->LeftGain(), pool.SourceAt(0)->RightGain(), 1e-6) << "no listener: plain stereo";
  // The listener's entity is left where it was created, and the sound at x = 6 is expected on its
  // right.
  w.scene.CreateEntity("Camera").Add<engine::AudioListener>();
  pool.PlayOneShot(w.marker, {6, 0, 0}, 1.0f, 1.0f, 2);
  w.Frame();
  // The first marker is normally still playing on source 0, so the second lands on source 1;
  // source 0 is used if 1 does not hold the clip.
  const int index = pool.SourceAt(1)->Clip() == w.marker ? 1 : 0;
  // Panned right (the spread of 45 degrees keeps a little on the left), a little attenuated.
  EXPECT_LT(pool.SourceAt(index)->LeftGain(), 0.3f * pool.SourceAt(index)->RightGain());
  // 0.8 is the full volume, master 1 × effects 0.8. A distance of 6 lies between the minimum of 3
  // and the maximum of 30, so the tolerance leaves room for some falloff.
  EXPECT_NEAR(pool.SourceAt(index)->RightGain(), 0.8f, 0.1f);
}

TEST(AudioSettingsAsset, VolumesAreKeptInRangeAndBadFilesRefused) {
  EXPECT_FLOAT_EQ(AudioSettingsData().MasterVolume(), 1.0f);
  EXPECT_FLOAT_EQ(AudioSettingsData().SfxVolume(), 0.8f);
  const AudioSettingsData clamped(1.7f, -0.3f);
  EXPECT_FLOAT_EQ(clamped.MasterVolume(), 1.0f);
  EXPECT_FLOAT_EQ(clamped.SfxVolume(), 0.0f);
  // NaN cannot be clamped to a nearest bound; it gives the default master volume of 1 instead.
  const AudioSettingsData odd(NaN, 0.5f);
  EXPECT_FLOAT_EQ(odd.MasterVolume(), 1.0f);
  // The effective volume is the product of the two: 0.5 × 0.5 = 0.25, and 0.6 × 0.5 = 0.3 for the
  // parsed file below.
  EXPECT_FLOAT_EQ(AudioSettingsData(0.5f, 0.5f).EffectiveSfxVolume(), 0.25f);
  std::string error;
  auto parsed = AudioSettingsData::FromJson(nlohmann::json{{"masterVolume", 0.6}, {"sfxVolume", 0.5}}, error);
  ASSERT_TRUE(parsed);
  EXPECT_FLOAT_EQ(parsed->EffectiveSfxVolume(), 0.3f);
  // A value of the wrong type refuses the whole file instead of falling back to a default, and the
  // error names the key.
  EXPECT_FALSE(AudioSettingsData::FromJson(nlohmann::json{{"masterVolume", "loud"}}, error));
  EXPECT_NE(error.find("masterVolume"), std::string::npos);
  // An object with only an unknown key is refused too, so a misspelt name does not pass as default
  // settings.
  EXPECT_FALSE(AudioSettingsData::FromJson(nlohmann::json{{"volume", 1}}, error));
  // The game's own asset.
  engine::World world(engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false});
  // Load() takes no path, so a world that points at the game's resource folder has to be in scope
  // before the call; this test has no PoolWorld to provide one.
  engine::World::Scope scope(world);
  auto asset = AudioSettingsData::Load();
  ASSERT_TRUE(asset);
  EXPECT_FLOAT_EQ(asset->MasterVolume(), 1.0f);
  EXPECT_FLOAT_EQ(asset->SfxVolume(), 0.8f);
}

}  // namespace
}  // namespace game
