#pragma once
// Scene pieces both arenas build from, offline and online: the fixed platform with its
// elimination zones and the arena controller; the arena's art, sky, collapse and banner; and the
// feedback hub with its effect player.
#include "game/scenes/PrototypeArenaScene.h"

namespace engine {
class Entity;
class Scene;
}  // namespace engine

namespace game {

// Fills `objects.arena`, `fixedPlatform` and `arenaController`; returns the arena object.
engine::Entity& BuildArenaWithZones(engine::Scene& scene, PrototypeArenaScene::Objects& objects);
// The arena's art, sky, collapse and banner on the arena controller's object, and the fixed
// platform's look.
void WireArenaPresentation(engine::Scene& scene, const PrototypeArenaScene::Objects& objects);
// The feedback hub and the effect player on one object. The sound pool and the vibration player
// are taken when the scene already holds them, else when the hub wakes.
void WireCombatFeedback(engine::Scene& scene);

}  // namespace game
