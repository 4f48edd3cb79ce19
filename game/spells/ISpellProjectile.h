#pragma once
// Marks a component that is a flying spell projectile (the local one and the networked one):
// projectiles pass through each other.
namespace game {

class ISpellProjectile {
 public:
  virtual ~ISpellProjectile() = default;
};

}  // namespace game
