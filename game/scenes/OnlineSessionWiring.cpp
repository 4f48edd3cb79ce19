#include "game/scenes/OnlineSessionWiring.h"

#include <cstdio>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/online/OnlineSessionController.h"
#include "game/online/OnlineStateLine.h"

namespace game {

namespace {

void EchoStateChanges(OnlineSessionController& controller) {
  engine::Ref<OnlineSessionController> self(&controller);
  controller.StateChanged.Subscribe([self, last = std::string()]() mutable {
    const OnlineSessionController* c = self.Get();
    if (!c) return;
    engine::World* world = engine::World::CurrentOrNull();
    const std::string line = FormatOnlineStateLine({.scene = world ? world->Scenes().ActiveSceneName() : std::string(),
                                                    .state = c->StateName(),
                                                    .code = c->SessionCode(),
                                                    .players = c->SessionPlayerCount(),
                                                    .status = c->UserMessage()});
    if (line == last) return;
    last = line;
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
  });
}

}  // namespace

OnlineSessionController& WireOnlineSession(engine::Entity& network, NetworkGameBootstrap& bootstrap) {
  OnlineSessionController& controller =
      network.AddWith<OnlineSessionController>([&](OnlineSessionController& c) { c.Configure(&bootstrap); });
  engine::World* world = engine::World::CurrentOrNull();
  const OnlineStateEcho* echo = world ? world->FindSlot<OnlineStateEcho>() : nullptr;
  if (echo && echo->enabled) EchoStateChanges(controller);
  return controller;
}

}  // namespace game
