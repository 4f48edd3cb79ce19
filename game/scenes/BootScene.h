#pragma once
// "Boot", the first scene of the game: one object holding the GameBootstrap, which loads the
// settings and moves on to the main menu a frame later.
#include <string_view>

#include "game/shell/SceneNavigator.h"

namespace engine {
class Scene;
class SceneLoader;
}  // namespace engine

namespace game {

class BootScene {
 public:
  static constexpr std::string_view Name = SceneNavigator::BootSceneName;

  static void Build(engine::Scene& scene);
  static void Register(engine::SceneLoader& scenes);
};

}  // namespace game
