#pragma once
// Whether an object is a networked object, and if so whether it is spawned and owned by this
// device. The network layer's per-object component implements it; an object that carries none
// is not networked, which is what every object answers until the network is in the game.
#include "engine/core/Entity.h"

namespace game {

class INetworkedObject {
 public:
  virtual ~INetworkedObject() = default;
  virtual bool IsSpawnedAndOwnedHere() const = 0;

  // The query an object carries, or null for an object that is not networked.
  static const INetworkedObject* Of(const engine::Entity& object) { return object.Find<INetworkedObject>(); }
};

}  // namespace game
