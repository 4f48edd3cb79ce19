#pragma once
// How the arena controller reaches the replicated arena state of an online match (the match
// hub implements it). The controller finds it in its scene when it needs it.
#include "game/arena/ArenaSnapshot.h"

namespace game {

class IArenaStateChannel {
 public:
  virtual ~IArenaStateChannel() = default;
  // The host stores the snapshot for every device (ignored unless spawned on the host).
  virtual void ServerSetArena(const ArenaSnapshot& snapshot) = 0;
  // The last replicated snapshot, as decoded from the network (unchecked).
  virtual ArenaSnapshot ArenaState() const = 0;
};

}  // namespace game
