#pragma once
// "PrototypeArena", the offline match scene: the arena controller with its fixed platform, four
// participant objects (the human "Player" at id 0 and the bots "Bot 1".."Bot 3"), and the match
// object with the gameplay authority and the offline round driver. Everything is configured
// through component fields before anything wakes, as a scene file would be.
//
// No view is built here (no meshes, camera, HUD or input): the `decorate` hook lets the view
// layer add its objects once the gameplay objects exist, and the projectile hooks dress and
// style every projectile.
#include <functional>
#include <string_view>
#include <vector>

#include "game/gameplay/contracts/GameplayRecords.h"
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
    // The human's seat is driven by a bot: headless runs, and until player input exists.
    bool autoplay = false;
    // Without a human seat all four seats are bots ("Bot 1".."Bot 4") and the match has no human.
    bool humanSeat = true;
    // Called inside the build, before anything wakes, with the gameplay objects.
    std::function<void(const Objects&)> decorate;
    // Run on every projectile object as it is made / when its flight starts.
    std::function<void(engine::Entity&)> dressProjectile;
    std::function<void(engine::Entity&, SpellId, ProjectileKind)> styleProjectile;
  };

  static Objects Build(engine::Scene& scene, const Options& options);
  // Registers the builder under "PrototypeArena".
  static void Register(engine::SceneLoader& scenes, Options options);
};

}  // namespace game
