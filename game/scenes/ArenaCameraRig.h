#pragma once
// The arena camera's behaviour on the stage's camera object: the follow camera, its shake, the
// spectator flow after a knock-out and the spectator's screen. The camera starts on the human's
// "VisualRoot" (seat 0's when a bot plays that seat), placed where the follow would put it, so
// the first frame needs no glide; it follows from higher and steeper than the component's default.
#include "game/scenes/PrototypeArenaScene.h"

namespace engine {
class Entity;
}

namespace game {

void WireArenaCamera(const PrototypeArenaScene::Objects& objects, engine::Entity& camera);

}  // namespace game
