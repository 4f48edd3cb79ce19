#pragma once
// The online host's way of spawning a projectile that every device sees (the network layer
// implements it and the scene builder sets it on the projectile executor). When it does not
// apply (no network manager, or not the host) the executor spawns a local projectile instead.
#include "game/contracts/GameplayRecords.h"

namespace game {

class INetworkProjectileSpawner {
 public:
  virtual ~INetworkProjectileSpawner() = default;
  // True on the online host with a usable network template.
  virtual bool Applies() const = 0;
  // Creates, spawns and initialises the networked projectile; false when it could not.
  virtual bool TrySpawn(const ProjectileSpawnResult& spawn, const SpellCastContext& context) = 0;
};

}  // namespace game
