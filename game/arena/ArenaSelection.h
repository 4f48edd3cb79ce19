#pragma once
// Carries the arena chosen in a menu into the arena scene, whose arena controller consumes it
// once when it wakes. Per world (one per device). 0 means "none": a random arena.
#include <cstdint>

namespace game {

class ArenaSelection {
 public:
  static std::int32_t Pending();
  static void Select(std::int32_t arenaId);
  // Returns the pending id and resets it to 0.
  static std::int32_t Consume();
};

}  // namespace game
