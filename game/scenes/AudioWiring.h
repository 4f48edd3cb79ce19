#pragma once
// How the scenes carry sound and vibration, as a scene file would: the music player's start-up
// hooks (it is made once, after the first scene, and kept across every load), the listener on
// each scene's camera, and in the arena the sound-effect pool with its eight core clips and the
// audio settings asset, beside the vibration player.
namespace engine {
class Entity;
class Scene;
class SceneLoader;
}  // namespace engine

namespace game {

class GameAudioController;
class HapticFeedbackController;

struct ArenaAudio {
  GameAudioController* sounds = nullptr;
  HapticFeedbackController* haptics = nullptr;
};

// Once per world, before the first scene loads.
void RegisterMusicStartup(engine::SceneLoader& scenes);
// The ear on the menu's camera ("Main Camera"), when it has one.
void WireMenuAudio(engine::Scene& scene);
// "GameAudio" with the pool and the vibration player, and the ear on `camera`.
ArenaAudio WireArenaAudio(engine::Scene& scene, engine::Entity& camera);

}  // namespace game
