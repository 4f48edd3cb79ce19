// Sound and vibration in the game's own scenes, with the build's generated clips: the music
// player made after "Boot" and kept through the menu and the match, the loop per scene and
// match phase, the pool and the vibration player of the arena, the listener on each camera,
// and a paused match left for the menu. On the null backend (its clock is the manual one).
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/BackgroundMusicController.h"
#include "game/presentation/GameAudioController.h"
#include "game/presentation/HapticFeedbackController.h"
#include "game/scenes/AudioWiring.h"
#include "game/scenes/BootScene.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/shell/SceneNavigator.h"

namespace game {
namespace {

// Runs the game's registered scenes headless and checks what the music player, sound pool and
// listener do as scenes change. The fixture opens the world's scope before the application,
// collects error log lines, then registers music startup and the three scenes; a test loads one
// through the loader or SceneNavigator and steps frames. Scene(), Music() and Round() look their
// object up anew on each call, so they follow scene changes, but they dereference it unchecked and
// need the right scene to be loaded first.
struct AudioGame {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  std::vector<std::string> errors;

  AudioGame() {
    // The handler keeps just the texts of Error type, so warnings and infos can't fail a test that
    // expects errors to be empty.
    world.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Error) errors.push_back(text);
    });
    MatchModeSelection::Select(GameMode::SuddenSkorrun);
    RegisterMusicStartup(world.Scenes());
    BootScene::Register(world.Scenes());
    MainMenuScene::Register(world.Scenes());
    PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true});
    engine::Input::Install(app);
  }
  engine::Scene& Scene() { return world.GetScene(); }
  BackgroundMusicController& Music() { return *BackgroundMusicController::Instance(); }
  RoundManager& Round() { return *Scene().FindFirst<RoundManager>(); }
  void Frame(int n = 1) { app.RunFrames(n); }
  void Run(double seconds) { app.RunFor(seconds); }
  // Counts simulated frames at 60 per second, so 2.0 seconds allows at most 120. No frame runs
  // when the state already matches, and the closing comparison also catches a state reached on the
  // last allowed frame.
  bool RunUntil(RoundState state, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0) && Round().State() != state; ++i) Frame();
    return Round().State() == state;
  }
};

TEST(AudioScenes, MusicFollowsTheGameFromBootThroughTheMatchAndBack) {
  AudioGame g;
  ASSERT_TRUE(g.world.Scenes().Load(BootScene::Name));
  BackgroundMusicController* player = BackgroundMusicController::Instance();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->CurrentTrackName(), "Menu");
  g.Frame(3);
  ASSERT_EQ(g.world.Scenes().ActiveSceneName(), "MainMenu");
  // The same pointer as before the scene change proves that the player was kept, where a name
  // check would also pass for a fresh one.
  EXPECT_EQ(BackgroundMusicController::Instance(), player);
  EXPECT_TRUE(player->IncomingSource()->IsPlaying());
  EXPECT_EQ(GameAudioController::Instance(), nullptr) << "the pool belongs to the arena";
  EXPECT_NE(g.Scene().FindFirst<engine::AudioListener>(), nullptr);

  ASSERT_TRUE(SceneNavigator::StartMatch());
  g.Frame();
  EXPECT_EQ(BackgroundMusicController::Instance(), player);
  EXPECT_EQ(player->CurrentTrackName(), "Battle");
  // One frame after the switch both sources must exist. The 1.2 seconds that follow outlast the
  // fade, after which the outgoing source is gone and the incoming one holds the battle clip.
  EXPECT_NE(player->OutgoingSource(), nullptr) << "crossfading from the menu loop";
  g.Run(1.2);
  EXPECT_EQ(player->OutgoingSource(), nullptr);
  EXPECT_EQ(player->IncomingSource()->Clip(), player->BattleClip());

  GameAudioController* pool = GameAudioController::Instance();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->SourceCount(), 12);
  // The list holds pointers to the pool's clip fields, so the dereference below tests whether each
  // field was filled.
  for (const auto* clip : {&pool->forceOrbCastClip, &pool->forceOrbHitClip, &pool->repulseClip, &pool->blinkClip,
                           &pool->eliminationClip, &pool->upgradeSelectedClip, &pool->roundWinClip,
                           &pool->matchWinClip}) {
    EXPECT_TRUE(*clip) << "every core clip comes from the build";
  }
  EXPECT_TRUE(pool->settings);
  ASSERT_NE(HapticFeedbackController::Instance(), nullptr);
  EXPECT_TRUE(HapticFeedbackController::Instance()->PlatformInitializationAttempted());
  const auto* camera = g.Scene().FindFirst<engine::Camera>();
  ASSERT_NE(camera, nullptr);
  EXPECT_NE(camera->Find<engine::AudioListener>(), nullptr) << "the ear is on the camera";

  // A spatial sound in the arena is heard from the camera.
  // (The bots' own casts may sound meanwhile: count only this clip.)
  pool->PlayRepulse({8.0f, 0.5f, 0.0f});
  g.Frame();
  int playing = 0;
  for (int i = 0; i < pool->SourceCount(); ++i) {
    const engine::AudioSource* source = pool->SourceAt(i);
    // The conditional covers the whole && expression, so a source adds 1 when it is playing and
    // holds the repulse clip, and 0 otherwise.
    playing += source->IsPlaying() && source->Clip() == pool->repulseClip ? 1 : 0;
  }
  EXPECT_EQ(playing, 1);

  // The match ends: the menu loop comes back within the refresh.
  g.Round().roundWinsToWinMatch = 1;
  // The win target of 1 is already set, so the coming round decides the match.
  ASSERT_TRUE(g.RunUntil(RoundState::Playing, 20.0));
  // With the bots switched off, the eliminations below decide the round: seats 1 to 3 fall and
  // seat 0 is left as the winner.
  for (auto* bot : g.Scene().FindAll<SimpleArenaBot>()) bot->SetEnabled(false);
  for (int seat = 1; seat < 4; ++seat) {
    auto& p = *g.Round().participants[static_cast<std::size_t>(seat)].Get();
    p.Find<ParticipantCommandSource>()->SubmitElimination(p.GetTransform().Position());
  }
  ASSERT_TRUE(g.RunUntil(RoundState::MatchOver, 2.0));
  g.Run(0.25);
  EXPECT_EQ(player->CurrentTrackName(), "Menu");

  // Leaving a paused match: the menu plays, nothing stays held.
  g.world.GetTime().SetTimeScale(0.0f);
  // Time scale and listener pause are separate holds, set by hand here as a paused match would
  // have them. Loading the menu has to release both.
  engine::AudioListener::Current().SetPaused(true);
  ASSERT_TRUE(SceneNavigator::LoadMainMenu());
  g.Frame();
  EXPECT_FALSE(engine::AudioListener::Current().IsPaused());
  EXPECT_EQ(GameAudioController::Instance(), nullptr);
  EXPECT_EQ(HapticFeedbackController::Instance(), nullptr);
  // The listener flag alone wouldn't show that sound moves again, so the playback position is
  // compared: after half a second it must be about 0.5 further on.
  const double at = player->IncomingSource()->Time();
  g.Run(0.5);
  EXPECT_NEAR(player->IncomingSource()->Time(), at + 0.5, 0.05);
  // Coming back to the menu must reuse the kept player; a second one would make this 2.
  EXPECT_EQ(g.Scene().FindAll<BackgroundMusicController>().size(), 1u);
  // The streamed message is evaluated when the expectation fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(g.errors.empty()) << g.errors.front();
}

TEST(AudioScenes, TheOfflinePauseHoldsTheMusicAndTheSounds) {
  AudioGame g;
  // The match starts without going through "Boot", and a music player has to exist all the same,
  // since Music() dereferences the instance.
  ASSERT_TRUE(SceneNavigator::StartMatch());
  g.Run(1.5);
  auto& music = *g.Music().IncomingSource();
  GameAudioController::Instance()->PlayMatchWin();
  engine::AudioSource* win = nullptr;
  for (int i = 0; i < GameAudioController::Instance()->SourceCount(); ++i) {
    if (GameAudioController::Instance()->SourceAt(i)->IsPlaying()) win = GameAudioController::Instance()->SourceAt(i);
  }
  ASSERT_NE(win, nullptr);
  g.world.GetTime().SetTimeScale(0.0f);
  engine::AudioListener::Current().SetPaused(true);
  g.Frame();
  // Both positions are read after one frame under the pause, so that frame can't count as drift.
  // Two seconds later they must match to within 1e-9.
  const double musicAt = music.Time();
  const double winAt = win->Time();
  g.Run(2.0);
  EXPECT_NEAR(music.Time(), musicAt, 1e-9);
  EXPECT_NEAR(win->Time(), winAt, 1e-9);
  // An unchanged position would also fit a stopped source; this tells held from ended.
  EXPECT_TRUE(win->IsPlaying());
}

TEST(AudioScenes, ArenaWithoutACameraOrListenerStillPlays) {
  AudioGame g;
  engine::Scene& scene = g.Scene();
  {
    engine::Scene::BuildScope build(scene);
    auto& stand = scene.CreateEntity("Stand-in camera");
    WireArenaAudio(scene, stand);
    scene.Destroy(stand);
  }
  g.Frame();
  ASSERT_NE(GameAudioController::Instance(), nullptr);
  EXPECT_EQ(engine::AudioListener::Current().Active(), nullptr);
  GameAudioController::Instance()->PlayElimination({50.0f, 0.0f, 50.0f}, false);
  g.Frame();
  // Nothing has been played in this scene before, so the first source is the one that took the
  // sound.
  const engine::AudioSource* s = GameAudioController::Instance()->SourceAt(0);
  EXPECT_TRUE(s->IsPlaying());
  // The sound lies well off centre at (50, 0, 50), so equal gains show that its position had no
  // effect on the balance.
  EXPECT_FLOAT_EQ(s->LeftGain(), s->RightGain()) << "plain stereo without an ear";
  HapticFeedbackController::Instance()->Elimination();  // the desktop recorder takes it
  EXPECT_TRUE(g.errors.empty()) << g.errors.front();
}

}  // namespace
}  // namespace game
