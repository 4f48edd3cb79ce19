#pragma once
// The two screen-sleep policies of the game: the device's own timeout in menus and while a match
// is paused, never sleep while a match runs. Writes the current world's Screen; the platform
// applies it.
namespace game {

class ScreenSleepPolicy {
 public:
  static void UseSystemDefault();
  static void KeepAwakeDuringMatch();
};

}  // namespace game
