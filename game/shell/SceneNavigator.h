#pragma once
// The one way the game changes scenes. Every operation first restores what a paused match may
// have left behind (time scale 1, audio listener playing), then sets the sleep policy of the
// scene it enters (the system's timeout in the menu, never sleep in the arenas), then loads that
// scene alone in place of the current one (at the end of the frame when called during one).
//
// A scene that is not registered is refused before anything changes: an error naming it is
// logged and the operation answers false.
#include <string_view>

namespace game {

class SceneNavigator {
 public:
  static constexpr std::string_view BootSceneName = "Boot";
  static constexpr std::string_view MainMenuSceneName = "MainMenu";
  static constexpr std::string_view MatchSceneName = "PrototypeArena";
  static constexpr std::string_view NetworkPrototypeSceneName = "NetworkPrototypeArena";

  static bool LoadMainMenu();
  // The offline match; StartMatch is the menu's entry, RestartMatch the result panel's.
  static bool StartMatch();
  static bool RestartMatch();
  static bool StartNetworkPrototype();

 private:
  enum class Sleep { SystemSetting, NeverSleep };
  static bool Go(std::string_view scene, Sleep sleep);
  static void RestoreRuntimeState();
};

}  // namespace game
