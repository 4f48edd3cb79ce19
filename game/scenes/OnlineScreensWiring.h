#pragma once
// The online arena's screens, as the scene file holds them: the link to the session
// controller on the network object, the room screen ("RoomCanvas" with its root "RoomPanel"
// and the labels and buttons the screen lays out), and the developer connection panel
// ("OnlineHudCanvas", the full-screen object that carries the NetworkConnectionHud and so the
// online match HUD, with the panel rect "DeveloperPanel" at the left edge, clear of the HUD).
// A direct start asked for at launch presses the panel's HOST or JOIN.
#include <string_view>

#include "game/scenes/NetworkPrototypeArenaScene.h"

namespace engine {
class Scene;
}

namespace game {

class NetworkConnectionHud;
class OnlineRoomHud;

struct OnlineScreens {
  static constexpr std::string_view RoomRootPath = "RoomCanvas/RoomSafeArea/RoomPanel";
  static constexpr std::string_view PanelPath = "OnlineHudCanvas/DeveloperSafeArea/DeveloperPanel";
  static constexpr std::string_view HostPath = "OnlineHudCanvas/DeveloperSafeArea/DeveloperPanel/HostButton";
  static constexpr std::string_view JoinPath = "OnlineHudCanvas/DeveloperSafeArea/DeveloperPanel/JoinButton";
  static constexpr std::string_view DisconnectPath = "OnlineHudCanvas/DeveloperSafeArea/DeveloperPanel/DisconnectButton";
  static constexpr std::string_view AddressPath = "OnlineHudCanvas/DeveloperSafeArea/DeveloperPanel/AddressField";
  static constexpr std::string_view PortPath = "OnlineHudCanvas/DeveloperSafeArea/DeveloperPanel/PortField";
  static constexpr std::string_view StartPath = "OnlineHudCanvas/DeveloperSafeArea/DeveloperPanel/StartMatchButton";

  NetworkConnectionHud* panel = nullptr;
  OnlineRoomHud* room = nullptr;
};

class NetworkGameBootstrap;
class OnlineSessionView;

// Each screen alone, on a canvas object of its own.
// On the online HUD's canvas and object when given (the panel finds the HUD there), else on a
// canvas of its own.
NetworkConnectionHud& BuildDeveloperPanel(engine::Scene& scene, NetworkGameBootstrap* bootstrap,
                                          engine::Entity* hudCanvas = nullptr, engine::Entity* hudObject = nullptr);
OnlineRoomHud& BuildRoomScreen(engine::Scene& scene, OnlineSessionView* session, NetworkGameBootstrap* bootstrap);

OnlineScreens WireOnlineScreens(engine::Scene& scene, const NetworkPrototypeArenaScene::Objects& objects);

}  // namespace game
