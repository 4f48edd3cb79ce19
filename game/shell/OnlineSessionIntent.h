#pragma once
// The hand-over record, per world, that carries the player's online choice from the main menu
// into the online arena scene, and a flag back out of it asking the main menu to reopen its
// online choices (the Play screen). It survives scene loads.
//
// Every setter also writes the pending mode (and, where it says so, the pending arena) for the
// next match, left to right as listed; `Clear` selects OrvelleSurvival, so the offline set-up
// clears first and selects the chosen mode afterwards. `ConsumeRelayIntent` is what the session
// controller calls when it takes the request; it leaves MapForDisplay and ReturnToOnlineMenu.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/contracts/GameMode.h"

namespace game {

enum class OnlineSessionAction : std::int32_t {
  None = 0,
  CreatePrivateRoom = 1,
  JoinPrivateRoom = 2,
  LanDeveloper = 3,
  QuickPlay = 4,
};

class OnlineSessionIntent {
 public:
  static OnlineSessionAction Action();
  // Never null; empty unless a join is recorded.
  static const std::string& JoinCode();
  // Arena id of the room being created; only SetCreate writes it, nothing resets it.
  static std::int32_t MapForDisplay();
  static bool ReturnToOnlineMenu();
  static void SetReturnToOnlineMenu(bool value);

  // MapForDisplay := the pending arena, then the mode, CreatePrivateRoom, no code.
  static void SetCreate(GameMode mode);
  // Random arena, OrvelleSurvival, JoinPrivateRoom with the code (already normalised).
  static void SetJoin(std::string_view normalizedCode);
  // Random arena, OrvelleSurvival, QuickPlay, no code.
  static void SetQuickPlay();
  // Random arena, OrvelleSurvival, LanDeveloper, no code, no return to the online menu.
  static void SetLanDeveloper();
  // OrvelleSurvival, no action, no code, no return to the online menu; the arena stays.
  static void Clear();
  // No action, no code; everything else stays.
  static void ConsumeRelayIntent();

  // Create, join or quick play: a request for the session controller.
  static bool IsRelayIntent();
  static bool IsLanDeveloperIntent();
};

}  // namespace game
