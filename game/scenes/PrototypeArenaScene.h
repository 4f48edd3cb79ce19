#pragma once
// "PrototypeArena", the offline match scene: the arena controller with its fixed platform, four
// participant objects (the human "Player" at id 0 and the bots "Bot 1".."Bot 3"), and the match
// object with the gameplay authority and the offline round driver. Everything is configured
// through component fields before anything wakes, as a scene file would be.
//
// With `view` on (the game) it also holds the plain match view: the camera and light, arena
// boxes, wizard capsules, projectiles in the look of their spell, the HUD (scores, messages, result, pause menu,
// upgrade panel) and, unless a bot plays the human's seat, the keyboard, mouse and touch input
// of "Player"; only then does the human choose upgrades on the panel. Headless runs build the same objects;
// they just draw nothing.
#include <functional>
#include <string_view>
#include <vector>

#include "game/contracts/GameplayRecords.h"
#include "game/spells/SpellEnums.h"

namespace engine {
class Entity;
class Scene;
class SceneLoader;
}  // namespace engine

namespace game {

class LocalGameplayAuthority;
class OrvelleCollapseController;
class PlayerElimination;
class RoundManager;

class PrototypeArenaScene {
 public:
  static constexpr std::string_view Name = "PrototypeArena";

  // The gameplay objects of a built scene, for the view layer and for tests.
  struct Objects {
    engine::Entity* arena = nullptr;
    engine::Entity* fixedPlatform = nullptr;
    engine::Entity* match = nullptr;
    OrvelleCollapseController* arenaController = nullptr;
    LocalGameplayAuthority* authority = nullptr;
    RoundManager* roundManager = nullptr;
    std::vector<PlayerElimination*> participants;  // in seat order, ids 0..3
  };

  struct Options {
    // A bot plays the human's seat (headless runs, screenshot checks).
    bool autoplay = false;
    // Without a human seat all four seats are bots ("Bot 1".."Bot 4") and the match has no human.
    bool humanSeat = true;
    // The plain match view and the human's input; bot-only tools leave it out.
    bool view = true;
    // Called inside the build, before anything wakes, with the built objects (tests).
    std::function<void(const Objects&)> decorate;
  };

  static Objects Build(engine::Scene& scene, const Options& options);
  // Registers the builder under "PrototypeArena".
  static void Register(engine::SceneLoader& scenes, Options options);
};

}  // namespace game
