#pragma once
// The networked projectile's reads that the round flow needs (the projectile itself lives with
// the networked spells).
namespace game {

class NetworkProjectile {
 public:
  // Despawns (host) or destroys every networked projectile of this device.
  static void DestroyAllActiveNetworked();
};

}  // namespace game
