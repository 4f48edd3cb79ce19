#pragma once
// Whether this device simulates the match. Implemented by an online round driver: only the
// host simulates. Without one (on the authority's object; anywhere in the scene, for the arena
// controller) the match is offline and simulated here.
namespace game {

class ISimulationRole {
 public:
  virtual ~ISimulationRole() = default;
  virtual bool HasSimulationAuthority() const = 0;
};

}  // namespace game
