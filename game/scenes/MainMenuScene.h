#pragma once
// "MainMenu" as a scene file holds it until the full menu screens exist: the screen canvas with
// its "SafeArea", the brand, tagline and rules on the left, and the kit's PLAY and QUIT buttons
// on the right ("Canvas/SafeArea/ProductionMenu/HomeScreen/PlayButton", ".../QuitButton").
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
  static constexpr std::string_view HomePath = "Canvas/SafeArea/ProductionMenu/HomeScreen";
  static constexpr std::string_view PlayButtonPath = "Canvas/SafeArea/ProductionMenu/HomeScreen/PlayButton";
  static constexpr std::string_view QuitButtonPath = "Canvas/SafeArea/ProductionMenu/HomeScreen/QuitButton";

  static void Build(engine::Scene& scene);
  static void Register(engine::SceneLoader& scenes);
};

}  // namespace game
