#pragma once
// What the loop needs of a physics world; the physics layer installs one per world.
namespace engine {

class IPhysicsSimulation {
 public:
  virtual ~IPhysicsSimulation() = default;
  // Push moved transforms to bodies, advance by dt, write bodies back to transforms.
  virtual void Simulate(float dt) = 0;
  // Trigger enter/exit callbacks found by the last Simulate.
  virtual void DispatchCallbacks() = 0;
};

}  // namespace engine
