#pragma once
// What the main menu does differently by platform: the QUIT button is offered everywhere (a
// player expects a way out on every device); the back button on the idle Home screen quits only
// on Android, where it is the system's way out.
#include <cstdint>

namespace game {

enum class DevicePlatform : std::int32_t { Desktop = 0, Android = 1 };

class MainMenuPlatformRules {
 public:
  // The platform of the current world.
  static DevicePlatform Running();
  static bool ShouldShowQuitButton(DevicePlatform platform);
  static bool ShouldQuitOnHardwareBackWhenIdle(DevicePlatform platform);
};

}  // namespace game
