#pragma once
// The online match's screens in the network arena: a screen canvas "OnlineHudCanvas" holding
// the HUD's object (the HUD builds "OnlineCombatHUD" and its "SafeArea" itself), a layer with
// its own "SafeArea" for the MENU button, the match menu (title, resume, settings, leave) and
// the settings panel over it, the menu's controller, and the F3 debug overlay given the
// bootstrap. Until a session exists the screens read "no session".
#include "engine/core/Entity.h"

namespace engine {
class Button;
class Scene;
}  // namespace engine

namespace game {

class NetworkCombatHud;
class NetworkDebugOverlay;
class NetworkGameBootstrap;
class NetworkMatchPauseController;

struct OnlineHudObjects {
  engine::Entity* canvas = nullptr;
  NetworkCombatHud* hud = nullptr;
  NetworkMatchPauseController* menu = nullptr;
  NetworkDebugOverlay* overlay = nullptr;
};

struct OnlineHudPaths {
  static constexpr const char* Canvas = "OnlineHudCanvas";
  static constexpr const char* HudSafeArea = "OnlineHudCanvas/OnlineHud/OnlineCombatHUD/SafeArea";
  static constexpr const char* MenuButton = "OnlineHudCanvas/MenuLayer/SafeArea/MenuButton";
  static constexpr const char* MenuPanel = "OnlineHudCanvas/MenuLayer/SafeArea/MatchMenu";
  static constexpr const char* Resume = "OnlineHudCanvas/MenuLayer/SafeArea/MatchMenu/ResumeButton";
  static constexpr const char* Settings = "OnlineHudCanvas/MenuLayer/SafeArea/MatchMenu/SettingsButton";
  static constexpr const char* Leave = "OnlineHudCanvas/MenuLayer/SafeArea/MatchMenu/LeaveButton";
  static constexpr const char* ConfirmLeave = "OnlineHudCanvas/MenuLayer/SafeArea/MatchMenu/LeaveConfirm/ConfirmLeave";
  static constexpr const char* ConfirmCancel = "OnlineHudCanvas/MenuLayer/SafeArea/MatchMenu/LeaveConfirm/ConfirmCancel";
};

OnlineHudObjects WireOnlineHud(engine::Scene& scene, engine::Entity& network, NetworkGameBootstrap* bootstrap);

}  // namespace game
