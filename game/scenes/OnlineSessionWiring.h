#pragma once
// Puts the online session controller on the network arena's network object, with the scene's
// bootstrap set, so the request the main menu recorded runs when the scene starts. When the
// world's OnlineStateEcho is on (a copy started with --online), each change of the controller's
// state prints one JSON line on standard output.
namespace engine {
class Entity;
}

namespace game {

class NetworkGameBootstrap;
class OnlineSessionController;

struct OnlineStateEcho {
  bool enabled = false;
};

OnlineSessionController& WireOnlineSession(engine::Entity& network, NetworkGameBootstrap& bootstrap);

}  // namespace game
