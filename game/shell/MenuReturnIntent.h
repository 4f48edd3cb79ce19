#pragma once
// A one-shot note, per world, telling the main menu what to open when the player comes back from
// an online match. It survives scene loads; the main menu consumes it once when it starts.
#include <cstdint>

namespace game {

enum class MenuReturnAction : std::int32_t { None = 0, Loadout = 1, QuickPlay = 2 };

class MenuReturnIntent {
 public:
  // Overwrites any earlier action.
  static void Set(MenuReturnAction action);
  // The stored action; the store reads None afterwards.
  static MenuReturnAction Consume();
};

}  // namespace game
