// The music player on the null backend with a real scene loader: made once after the first
// scene and kept, the loop per scene and hub phase, the crossfade (also when it is interrupted),
// the settings heard in the same frame, the ducks, the pause, and missing loops.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "AudioTestWorld.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Transform.h"
#include "game/contracts/IMatchHubPhaseQuery.h"
#include "game/presentation/BackgroundMusicController.h"
#include "game/shell/GameSettings.h"

namespace game {
namespace {

using Track = BackgroundMusicController::MusicTrack;
// NaN fails every ordered comparison, so a guard such as "seconds <= 0" alone would let it
// through; the duck test sends it both as a level and as a length.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Stands in for the online match hub: registers itself as the world's phase query.
class StubHub : public engine::Component, public IMatchHubPhaseQuery {
 public:
  std::optional<RoundState> phase;
  std::optional<RoundState> HubPhase() const override { return phase; }
  // The query refers to this component, so a test changes the player's answer by writing `phase`,
  // with no new registration.
  void OnWake() override { MatchHubPhase::SetQuery(engine::MakeRef<IMatchHubPhaseQuery>(this)); }
};

// The base is built first, so the folder, the world's scope and the log collection are in place
// before clips are written and hooks registered.
struct MusicWorld : test::AudioTestWorld {
  explicit MusicWorld(bool clips = true) {
    if (clips) WriteGameClips();
    // The hook makes the player on the first scene load, so the clips have to be on disk by then;
    // with `clips` false both loops stay missing.
    BackgroundMusicController::RegisterStartupHooks(world.Scenes());
    for (const char* name : {"Boot", "MainMenu", "PrototypeArena"}) {
      world.Scenes().Register(name, [](engine::Scene&) {});
    }
    world.Scenes().Register("NetworkPrototypeArena", [this](engine::Scene& s) {
      hub = &s.CreateEntity("MatchHub").Add<StubHub>();
    });
  }
  // Needs a living player: call it after the first Load and not once the player's entity is
  // destroyed.
  BackgroundMusicController& Music() { return *BackgroundMusicController::Instance(); }
  // A fatal assertion in a helper returns from the helper alone, so after a failed load the test
  // itself carries on.
  void Load(const char* scene) { ASSERT_TRUE(world.Scenes().Load(scene)); }
  // The settings are read at each call, so the expected level follows a change made mid-test.
  // Ducking is not included; the caller multiplies it in.
  float Battle() const { return BackgroundMusicController::BattleMix * GameSettings::EffectiveMusicVolume(); }
  float Menu() const { return BackgroundMusicController::MenuMix * GameSettings::EffectiveMusicVolume(); }
  StubHub* hub = nullptr;
};

// Smoothstep for t in 0..1: 0.25 gives 0.0625 × 2.5 ≈ 0.156, and 0.5 gives 0.5. It does not clamp,
// so the caller has to.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

TEST(MusicPlayer, IsMadeOnceAfterTheFirstSceneAndKeptAcrossLoads) {
  MusicWorld w;
  EXPECT_EQ(BackgroundMusicController::Instance(), nullptr);
  w.Load("Boot");
  BackgroundMusicController* player = BackgroundMusicController::Instance();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Owner().Name(), "BackgroundMusic");
  EXPECT_EQ(player->SourceCount(), 2);
  EXPECT_TRUE(player->MenuClip());
  EXPECT_TRUE(player->BattleClip());
  EXPECT_EQ(player->CurrentTrackName(), "Menu");
  for (engine::AudioSource* s : {player->SourceA(), player->SourceB()}) {
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->Loop());
    EXPECT_FLOAT_EQ(s->SpatialBlend(), 0.0f);
    EXPECT_EQ(s->Priority(), 190);
  }
  EXPECT_EQ(player->SourceA()->Owner().Name(), "MusicA");
  EXPECT_EQ(player->SourceB()->Owner().Name(), "MusicB");
  EXPECT_TRUE(player->IncomingSource()->IsPlaying());
  EXPECT_NEAR(player->IncomingSource()->Volume(), w.Menu(), 1e-6) << "the first loop starts at its volume";
  // Covers revisits, both loops and a hub without a phase; the frame after each load gives a
  // surplus player time to show up.
  for (const char* scene : {"MainMenu", "PrototypeArena", "MainMenu", "NetworkPrototypeArena", "MainMenu"}) {
    w.Load(scene);
    w.Frame();
    EXPECT_EQ(BackgroundMusicController::Instance(), player) << scene;
  }
  EXPECT_EQ(w.scene.FindAll<BackgroundMusicController>().size(), 1u);
  EXPECT_TRUE(w.errors.empty()) << w.errors.front();
}

TEST(MusicPlayer, ASecondPlayerDestroysItselfWhenItWakes) {
  MusicWorld w;
  w.Load("MainMenu");
  BackgroundMusicController* player = BackgroundMusicController::Instance();
  auto& second = w.scene.CreateEntity("BackgroundMusic").Add<BackgroundMusicController>();
  // The duplicate gives up before making its sources. Its removal is checked after the next frame,
  // from when `second` must not be used.
  EXPECT_EQ(second.SourceCount(), 0);
  w.Frame();
  EXPECT_EQ(BackgroundMusicController::Instance(), player);
  EXPECT_EQ(w.scene.FindAll<BackgroundMusicController>().size(), 1u);
  EXPECT_TRUE(player->IncomingSource()->IsPlaying());
}

TEST(MusicPlayer, LeavingAMatchCrossfadesToTheMenuLoopOverItsTime) {
  MusicWorld w;
  w.Load("PrototypeArena");
  auto& m = w.Music();
  EXPECT_EQ(m.CurrentTrackName(), "Battle");
  w.Run(0.5);
  engine::AudioSource* battle = m.IncomingSource();
  // The load alone makes the switch: roles, clip and starting levels are checked before another
  // frame runs.
  w.Load("MainMenu");
  EXPECT_EQ(m.CurrentTrackName(), "Menu");
  engine::AudioSource* menu = m.IncomingSource();
  ASSERT_NE(menu, battle);
  EXPECT_EQ(m.OutgoingSource(), battle);
  EXPECT_EQ(menu->Clip(), m.MenuClip());
  EXPECT_FLOAT_EQ(menu->Volume(), 0.0f);
  EXPECT_NEAR(battle->Volume(), w.Battle(), 1e-6);
  // Frame by frame: smoothstep of the elapsed share of 1.15 s, on the two loops.
  float elapsed = 0.0f;
  // Ends short of 1.15 s, so both loops are still fading at each check. At 0.575 s the share is
  // 0.5 and each loop stands at half its own level.
  while (elapsed < 1.1f) {
    w.Frame();
    elapsed += 1.0f / 60.0f;
    const float s = Smooth(std::min(1.0f, elapsed / 1.15f));
    ASSERT_NEAR(menu->Volume(), s * w.Menu(), 2e-4) << elapsed;
    ASSERT_NEAR(battle->Volume(), (1.0f - s) * w.Battle(), 2e-4) << elapsed;
  }
  w.Run(0.1);
  EXPECT_EQ(m.OutgoingSource(), nullptr);
  EXPECT_FALSE(battle->IsPlaying());
  EXPECT_NEAR(menu->Volume(), w.Menu(), 1e-6);
  // Choosing the current loop again, forced, changes nothing: no restart.
  const double into = menu->Time();
  w.Load("MainMenu");
  w.Frame();
  EXPECT_EQ(m.IncomingSource(), menu);
  EXPECT_EQ(m.OutgoingSource(), nullptr);
  // The menu loop is about 1.2 s into its 3 s, so it cannot have wrapped, and a restart would read
  // lower.
  EXPECT_GT(menu->Time(), into);
}

// The mended fault: a switch while a crossfade runs used to start the loop that was fading in at
// its full volume on the way out; it fades out from where it had got to.
TEST(MusicPlayer, ASwitchDuringACrossfadeFadesTheNewOutgoingLoopFromItsLevel) {
  MusicWorld w;
  w.Load("MainMenu");
  auto& m = w.Music();
  w.Run(0.3);
  w.Load("PrototypeArena");  // menu → battle
  // 0.4 of 1.15 s is a share of 0.348, which smoothstep turns into about 0.28 of the battle level,
  // between the two bounds below.
  w.Run(0.4);
  engine::AudioSource* battle = m.IncomingSource();
  const float reached = battle->Volume();
  ASSERT_GT(reached, 0.05f * w.Battle());
  ASSERT_LT(reached, 0.8f * w.Battle());
  w.Load("MainMenu");  // back before the fade ended
  EXPECT_EQ(m.OutgoingSource(), battle);
  EXPECT_NEAR(battle->Volume(), reached, 1e-4) << "no jump on the switch";
  float previous = battle->Volume();
  // 80 frames are 1.33 s, longer than a whole fade. Leaving once the source is released keeps its
  // level from being compared afterwards.
  for (int i = 0; i < 80; ++i) {
    w.Frame();
    if (!m.OutgoingSource()) break;
    EXPECT_LE(battle->Volume(), previous + 1e-6) << "fading out only";
    previous = battle->Volume();
  }
  EXPECT_EQ(m.OutgoingSource(), nullptr);
  EXPECT_FALSE(battle->IsPlaying());
  EXPECT_NEAR(m.IncomingSource()->Volume(), w.Menu(), 1e-5);
  EXPECT_EQ(m.IncomingSource()->Clip(), m.MenuClip());
}

TEST(MusicPlayer, TheNetworkArenaPlaysTheMenuLoopUntilTheHubLeavesWaitingAndAgainAtMatchOver) {
  struct Case {
    std::optional<RoundState> phase;
    Track track;
  };
  MusicWorld w;
  w.Load("NetworkPrototypeArena");
  ASSERT_NE(w.hub, nullptr);
  // The order matters: neighbouring battle phases must not flip the track, MatchOver has to switch
  // back from Battle, and ending on Playing means the hub's removal below must cause a real change
  // to Menu.
  for (const Case c : {Case{std::nullopt, Track::Menu}, {RoundState::Waiting, Track::Menu},
                       {RoundState::Playing, Track::Battle}, {RoundState::RoundOver, Track::Battle},
                       {RoundState::UpgradeSelection, Track::Battle}, {RoundState::Resetting, Track::Battle},
                       {RoundState::MatchOver, Track::Menu}, {RoundState::Playing, Track::Battle}}) {
    w.hub->phase = c.phase;
    w.Run(0.25);  // the choice is refreshed every 0.2 s
    EXPECT_EQ(w.Music().CurrentTrack(), c.track) << (c.phase ? static_cast<int>(*c.phase) : -1);
  }
  // Without any registered query (the network not there) the hub counts as absent.
  w.scene.Destroy(w.hub->Owner());
  w.Run(0.25);
  EXPECT_EQ(w.Music().CurrentTrack(), Track::Menu);
}

TEST(MusicPlayer, SettingsChangesAreHeardInTheSameFrame) {
  MusicWorld w;
  w.Load("MainMenu");
  w.Run(0.3);
  w.Load("PrototypeArena");
  w.Run(0.5);  // mid-crossfade: both loops audible
  auto& m = w.Music();
  engine::AudioSource* in = m.IncomingSource();
  engine::AudioSource* out = m.OutgoingSource();
  ASSERT_GT(in->LeftGain(), 0.0f);
  ASSERT_GT(out->LeftGain(), 0.0f);
  // No frame runs between the change and the checks, so the player has to react to the setting
  // itself; waiting for its next update would leave the old gains.
  GameSettings::SetMusicEnabled(false);
  for (engine::AudioSource* s : {in, out}) {
    EXPECT_FLOAT_EQ(s->Volume(), 0.0f);
    EXPECT_FLOAT_EQ(s->LeftGain(), 0.0f);
    EXPECT_FLOAT_EQ(s->RightGain(), 0.0f);
  }
  // The fade was 0.5 s in, so this second finishes it in silence and the battle loop is at its
  // full share when music returns.
  w.Run(1.0);
  GameSettings::SetMusicEnabled(true);
  GameSettings::SetMusicVolume(0.25f);
  EXPECT_NEAR(m.IncomingSource()->LeftGain(), BackgroundMusicController::BattleMix * 0.25f, 1e-6);
  GameSettings::SetMasterVolume(0.5f);
  EXPECT_NEAR(m.IncomingSource()->RightGain(), BackgroundMusicController::BattleMix * 0.25f * 0.5f, 1e-6);
}

TEST(MusicPlayer, DucksHoldTheDeepestLevelUntilTheLastEndsThenRise) {
  MusicWorld w;
  w.Load("MainMenu");
  auto& m = w.Music();
  w.Frame();
  const float start = w.Now();
  // The deeper duck comes first and lasts longer, so the later, milder one must neither raise the
  // level to 0.68 nor end the hold after 0.22 s.
  BackgroundMusicController::RequestDuck(0.38f, 0.7f);
  BackgroundMusicController::RequestDuck(0.68f, 0.22f);
  while (w.Now() - start < 0.68f) {
    w.Frame();
    // The first tenth of a second is left unchecked, as the level may still be on its way down.
    if (w.Now() - start > 0.1f) {
      ASSERT_NEAR(m.DuckLevel(), 0.38f, 1e-5) << w.Now() - start;
    }
  }
  EXPECT_NEAR(m.IncomingSource()->Volume(), w.Menu() * 0.38f, 1e-5);
  while (w.Now() - start < 0.7f + 1e-4f) w.Frame();
  const float risingFrom = m.DuckLevel();
  const float at = w.Now();
  w.Run(0.1);
  // The level climbs 1.8 per second: 0.1 s after the hold, 0.38 has become about 0.56. The full
  // rise takes 0.62 / 1.8 ≈ 0.34 s, which the next run covers.
  EXPECT_NEAR(m.DuckLevel(), risingFrom + 1.8f * (w.Now() - at), 0.02f);
  w.Run(0.5);
  EXPECT_FLOAT_EQ(m.DuckLevel(), 1.0f);
  // Refused requests change nothing; levels are clamped to 0..1.
  for (auto [level, seconds] : {std::pair{0.2f, 0.0f}, {0.2f, -1.0f}, {NaN, 1.0f}, {0.2f, NaN}, {2.0f, 1.0f}}) {
    // A level of 2 is clamped to 1, so that request lowers nothing; the other four have a zero,
    // negative or NaN value and are refused.
    BackgroundMusicController::RequestDuck(level, seconds);
    w.Run(0.2);
    EXPECT_FLOAT_EQ(m.DuckLevel(), 1.0f) << level << " " << seconds;
  }
  BackgroundMusicController::RequestDuck(-3.0f, 0.5f);
  w.Run(0.3);
  EXPECT_FLOAT_EQ(m.DuckLevel(), 0.0f);
}

TEST(MusicPlayer, TimingRunsOnWhileThePauseHoldsTheLoops) {
  MusicWorld w;
  w.Load("MainMenu");
  w.Run(0.3);
  w.Load("PrototypeArena");
  auto& m = w.Music();
  engine::AudioSource* battle = m.IncomingSource();
  engine::AudioSource* menu = m.OutgoingSource();
  w.world.GetTime().SetTimeScale(0.0f);
  engine::AudioListener::Current().SetPaused(true);
  // One frame lets the pause take hold before the position is read.
  w.Frame();
  const double battleAt = battle->Time();
  // Longer than the 1.15 s crossfade, so a fade driven by scaled time, which stands still here,
  // would still have its outgoing source.
  w.Run(1.3);
  EXPECT_EQ(m.OutgoingSource(), nullptr) << "the crossfade finished on real time";
  EXPECT_FALSE(menu->IsPlaying());
  EXPECT_TRUE(battle->IsPlaying());
  EXPECT_NEAR(battle->Time(), battleAt, 1e-9) << "held by the pause";
  EXPECT_NEAR(battle->Volume(), w.Battle(), 1e-6);
  engine::AudioListener::Current().SetPaused(false);
  w.Run(0.2);
  EXPECT_NEAR(battle->Time(), battleAt + 0.2, 0.03);
}

TEST(MusicPlayer, MissingLoopsAreOneErrorEachAndSilence) {
  MusicWorld w(false);
  w.Load("MainMenu");
  auto& m = w.Music();
  EXPECT_EQ(m.SourceCount(), 2);
  EXPECT_EQ(m.CurrentTrackName(), "None");
  // One error for each loop. The same count at the end shows that later loads, frames and ducks do
  // not report them again.
  EXPECT_EQ(w.errors.size(), 2u);
  w.Load("PrototypeArena");
  w.Run(1.0);
  BackgroundMusicController::RequestDuck(0.3f, 1.0f);
  w.Run(0.5);
  EXPECT_EQ(m.CurrentTrackName(), "None");
  EXPECT_FALSE(m.SourceA()->IsPlaying());
  EXPECT_FALSE(m.SourceB()->IsPlaying());
  EXPECT_EQ(w.errors.size(), 2u);
}

TEST(MusicPlayer, DestroyedPlayerLeavesNoInstanceAndDucksAreIgnored) {
  MusicWorld w;
  w.Load("MainMenu");
  w.scene.Destroy(w.Music().Owner());
  w.Frame();
  EXPECT_EQ(BackgroundMusicController::Instance(), nullptr);
  BackgroundMusicController::RequestDuck(0.2f, 1.0f);
  GameSettings::SetMusicVolume(0.1f);  // nobody listens any more
  w.Load("PrototypeArena");
  w.Frame();
  EXPECT_EQ(BackgroundMusicController::Instance(), nullptr) << "only the first scene makes one";
}

}  // namespace
}  // namespace game
