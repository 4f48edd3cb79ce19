#pragma once
namespace game {

// Implemented by an online round driver on the authority's object: only the host simulates.
// Without one on the object the authority simulates (offline).
class ISimulationRole {
 public:
  virtual ~ISimulationRole() = default;
  virtual bool HasSimulationAuthority() const = 0;
};

}  // namespace game
