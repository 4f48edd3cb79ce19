/*
 * Attaches the session controller to the network object and, if the world has a state echo with a
 * writer, subscribes that writer to state changes.
 */
#include "game/scenes/OnlineSessionWiring.h"

#include "engine/core/Entity.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/online/OnlineSessionController.h"

namespace game {

namespace {

void EchoStateChanges(OnlineSessionController& controller) {
  // Captures nothing and looks up the world and writer at each change, so one that has gone since
  // is skipped.
  controller.StateChanged.Subscribe([] {
    engine::World* world = engine::World::CurrentOrNull();
    const OnlineStateEcho* echo = world ? world->FindSlot<OnlineStateEcho>() : nullptr;
    if (echo && echo->emit) echo->emit();
  });
}

}  // namespace

OnlineSessionController& WireOnlineSession(engine::Entity& network, NetworkGameBootstrap& bootstrap) {
  OnlineSessionController& controller =
      network.AddWith<OnlineSessionController>([&](OnlineSessionController& c) { c.Configure(&bootstrap); });
  engine::World* world = engine::World::CurrentOrNull();
  const OnlineStateEcho* echo = world ? world->FindSlot<OnlineStateEcho>() : nullptr;
  // Checked once: a writer set later gets no subscription.
  if (echo && echo->emit) EchoStateChanges(controller);
  return controller;
}

}  // namespace game
