/*
 * Adds the audio parts that scenes need: a listener on the camera, and for the arena a single
 * object carrying both the sound pool and the vibration player. The music hooks go straight to
 * BackgroundMusicController and use nothing else here.
 */
#include "game/scenes/AudioWiring.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "game/presentation/AudioSettingsData.h"
#include "game/presentation/BackgroundMusicController.h"
#include "game/presentation/GameAudioController.h"
#include "game/presentation/HapticFeedbackController.h"

namespace game {
namespace {

void AddListener(engine::Entity& camera) {
  // Wiring the same camera twice still leaves one listener on it.
  if (!camera.Find<engine::AudioListener>()) camera.Add<engine::AudioListener>();
}

}  // namespace

void RegisterMusicStartup(engine::SceneLoader& scenes) { BackgroundMusicController::RegisterStartupHooks(scenes); }

void WireMenuAudio(engine::Scene& scene) {
  if (engine::Entity* camera = scene.Find("Main Camera")) AddListener(*camera);
}

ArenaAudio WireArenaAudio(engine::Scene& scene, engine::Entity& camera) {
  AddListener(camera);
  auto& object = scene.CreateEntity("GameAudio");
  ArenaAudio audio;
  audio.sounds = &object.AddWith<GameAudioController>([](GameAudioController& pool) {
    using engine::AudioClip;
    // The clips are told apart by position alone and share one type, so a swapped pair would still
    // compile and play the wrong sound.
    pool.Configure(AudioSettingsData::Load(), AudioClip::Load("Sfx/ForceOrbCast"), AudioClip::Load("Sfx/ForceOrbHit"),
                   AudioClip::Load("Sfx/Repulse"), AudioClip::Load("Sfx/Blink"), AudioClip::Load("Sfx/Elimination"),
                   AudioClip::Load("Sfx/UpgradeSelected"), AudioClip::Load("Sfx/RoundWin"),
                   AudioClip::Load("Sfx/MatchWin"));
    pool.sourcePoolSize = 12;
  });
  // Both returned pointers only borrow components that live on this object.
  audio.haptics = &object.Add<HapticFeedbackController>();
  return audio;
}

}  // namespace game
