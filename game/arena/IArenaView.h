#pragma once
// The arena's presentation as the controller drives it (implemented by the arena view of the
// presentation layer, placed on the controller's object when the scene is built). The view only
// shows what it is given; it never changes the arena.
#include "game/arena/ArenaDefinition.h"
#include "game/arena/ArenaSnapshot.h"

namespace game {

class IArenaView {
 public:
  virtual ~IArenaView() = default;
  // Every snapshot the controller applies, on the host and on every client.
  virtual void Apply(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) = 0;
  // The arena is torn down (fixed platform or cleared).
  virtual void Clear() = 0;
};

}  // namespace game
