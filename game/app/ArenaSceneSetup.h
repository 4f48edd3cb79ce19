#pragma once
// The game's "PrototypeArena": the offline match scene as the gameplay builder makes it, dressed
// with the plain match view (arena boxes, wizard capsules, projectile spheres, the fixed camera
// and light) and, unless a bot plays the human's seat, the keyboard and mouse input of "Player".
// Headless worlds build the same objects; they just draw nothing.
namespace engine {
class Entity;
class SceneLoader;
}  // namespace engine

namespace game {

struct ArenaSceneSetup {
  struct Options {
    // A bot plays "Player" instead of the local human (headless runs, screenshot checks).
    bool autoplay = false;
  };

  static void Register(engine::SceneLoader& scenes, Options options);
  // Adds the local human's input components to a participant object, aiming through `camera`
  // on the floor plane at `floorHeight`. Called inside the scene build, before anything wakes.
  static void AddLocalInput(engine::Entity& participant, engine::Entity* camera, float floorHeight);
};

}  // namespace game
