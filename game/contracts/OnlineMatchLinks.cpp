/*
 * Reads the current world's own link slot, so an empty peer link means that no network is running
 * in that world.
 */
#include "game/contracts/OnlineMatchLinks.h"

#include "engine/core/World.h"

namespace game {

OnlineMatchLinks& OnlineMatchLinks::Current() { return engine::World::Current().Slot<OnlineMatchLinks>(); }

bool OnlineMatchLinks::NetworkRunning() {
  const INetworkPeerStatusQuery* peer = Current().networkPeer.Get();
  return peer && (peer->IsListening() || peer->IsShuttingDown());
}

}  // namespace game
