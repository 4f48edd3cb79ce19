#pragma once
// "MainMenu" as it stands until the menu screens exist: a camera clearing to the menu colour and
// the temporary keyboard menu (Enter or Space plays, Escape quits). The real menu replaces the
// builder; the scene name and the ways in and out stay.
#include <string_view>

#include "game/shell/SceneNavigator.h"

namespace engine {
class Scene;
class SceneLoader;
}  // namespace engine

namespace game {

class MainMenuScene {
 public:
  static constexpr std::string_view Name = SceneNavigator::MainMenuSceneName;

  static void Build(engine::Scene& scene);
  static void Register(engine::SceneLoader& scenes);
};

}  // namespace game
