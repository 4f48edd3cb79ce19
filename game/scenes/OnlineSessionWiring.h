#pragma once
// Puts the online session controller on the network arena's network object, with the scene's
// bootstrap set, so the request the main menu recorded runs when the scene starts. When the
// world's OnlineStateEcho has a writer (a scripted copy), each change of the controller's state
// calls it, so a state passed through within one frame still gets its line.
#include <functional>

namespace engine {
class Entity;
}

namespace game {

class NetworkGameBootstrap;
class OnlineSessionController;

struct OnlineStateEcho {
  std::function<void()> emit;
};

OnlineSessionController& WireOnlineSession(engine::Entity& network, NetworkGameBootstrap& bootstrap);

}  // namespace game
