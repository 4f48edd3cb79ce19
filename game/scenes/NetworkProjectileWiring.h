#pragma once
// The network scene's projectiles: registers the projectile and shard templates on the peer
// (every peer, in the same order, before it listens) and gives the spawner the participants'
// projectile executors take (ProjectileSpellExecutor::Configure(local, spawner)); on a client or
// offline the spawner does not apply and the executor flies local projectiles.
#include <memory>

namespace netcode {
class NetworkManager;
}

namespace game {

class NetworkProjectileSpawner;

// `view`: the projectiles carry the shared projectile look (off for a headless peer).
std::shared_ptr<NetworkProjectileSpawner> RegisterNetworkProjectileTemplates(netcode::NetworkManager& manager,
                                                                             bool view);

}  // namespace game
