#include "game/scenes/OnlineSessionWiring.h"

#include "engine/core/Entity.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/online/OnlineSessionController.h"

namespace game {

OnlineSessionController& WireOnlineSession(engine::Entity& network, NetworkGameBootstrap& bootstrap) {
  return network.AddWith<OnlineSessionController>([&](OnlineSessionController& c) { c.Configure(&bootstrap); });
}

}  // namespace game
