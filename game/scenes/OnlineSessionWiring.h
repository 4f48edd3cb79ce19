#pragma once
// Puts the online session controller on the network arena's network object, with the scene's
// bootstrap set, so the request the main menu recorded runs when the scene starts.
namespace engine {
class Entity;
}

namespace game {

class NetworkGameBootstrap;
class OnlineSessionController;

OnlineSessionController& WireOnlineSession(engine::Entity& network, NetworkGameBootstrap& bootstrap);

}  // namespace game
