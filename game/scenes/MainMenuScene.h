#pragma once
// "MainMenu" as a scene file holds it: a camera, the screen canvas "Canvas" with its
// "SafeArea" holding the scene's own buttons (PLAY, SETTINGS, QUIT, the developer entry,
// ONLINE — the menu deactivates them and builds its own screens in code), the settings panel
// "Canvas/SettingsPanel" from the shared builder, and the MainMenuController on "Canvas",
// configured with them, and the private-room panel "Canvas/SafeArea/OnlineMenu" (another
// builder may be given to Build; an empty one leaves the menu without online play).
#include <functional>
#include <string_view>

#include "engine/core/Object.h"
#include "game/shell/SceneNavigator.h"

namespace engine {
class Entity;
class Scene;
class SceneLoader;
}  // namespace engine

namespace game {

class IOnlineMenuPanel;

// Builds the scene's online menu panel under "SafeArea" and hands it to the menu.
using OnlineMenuBuilder = std::function<engine::Ref<IOnlineMenuPanel>(engine::Entity& safeArea)>;

class MainMenuScene {
 public:
  static constexpr std::string_view Name = SceneNavigator::MainMenuSceneName;
  static constexpr std::string_view MenuPath = "Canvas/SafeArea/ProductionMenu";
  static constexpr std::string_view HomePath = "Canvas/SafeArea/ProductionMenu/HomeScreen";
  static constexpr std::string_view PlayPath = "Canvas/SafeArea/ProductionMenu/PlayScreen";
  static constexpr std::string_view PlayButtonPath = "Canvas/SafeArea/ProductionMenu/HomeScreen/PlayButton";
  static constexpr std::string_view LoadoutButtonPath = "Canvas/SafeArea/ProductionMenu/HomeScreen/LoadoutPreference";
  static constexpr std::string_view SettingsButtonPath = "Canvas/SafeArea/ProductionMenu/HomeScreen/SettingsButton";
  static constexpr std::string_view QuitButtonPath = "Canvas/SafeArea/ProductionMenu/HomeScreen/QuitButton";
  static constexpr std::string_view QuickPlayButtonPath = "Canvas/SafeArea/ProductionMenu/PlayScreen/QuickPlayButton";
  static constexpr std::string_view PrivateRoomButtonPath = "Canvas/SafeArea/ProductionMenu/PlayScreen/OnlineButton";
  static constexpr std::string_view OfflineButtonPath = "Canvas/SafeArea/ProductionMenu/PlayScreen/OfflineButton";
  static constexpr std::string_view ServiceStatusPath = "Canvas/SafeArea/ProductionMenu/PlayScreen/ServiceStatus";
  static constexpr std::string_view PlayBackPath = "Canvas/SafeArea/ProductionMenu/PlayScreen/PlayBack";
  static constexpr std::string_view DeveloperEntryPath = "Canvas/SafeArea/DeveloperLanEntry";
  static constexpr std::string_view SettingsPanelPath = "Canvas/SettingsPanel";

  static void Build(engine::Scene& scene);
  static void Build(engine::Scene& scene, const OnlineMenuBuilder& onlineMenu);
  static void Register(engine::SceneLoader& scenes);
};

}  // namespace game
