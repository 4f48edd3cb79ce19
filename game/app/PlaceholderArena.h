#pragma once
// A stand-in for the arena scene until the real one exists: a ground, four coloured wizards
// walking in circles and the arena camera. Registered as "PrototypeArena".
namespace engine {
class SceneManager;
}

namespace game {

void RegisterPlaceholderArena(engine::SceneManager& scenes);

}  // namespace game
