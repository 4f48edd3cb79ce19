/*
 * Registers the projectile templates on one peer, dressed only when it has a view, and returns a
 * new spawner for the participants' executors to share.
 */
#include "game/scenes/NetworkProjectileWiring.h"

#include "game/netmatch/NetworkProjectileSpawner.h"

namespace game {

std::shared_ptr<NetworkProjectileSpawner> RegisterNetworkProjectileTemplates(netcode::NetworkManager& manager,
                                                                             bool view) {
  NetworkProjectileTemplateOptions options;
  options.dressed = view;
  NetworkProjectileSpawner::RegisterTemplates(manager, options);
  return std::make_shared<NetworkProjectileSpawner>();
}

}  // namespace game
