/*
 * Turns the engine's Android check into a DevicePlatform and answers the menu's platform questions
 * from that value, so the rules themselves never query the engine.
 */
#include "game/ui/MainMenuPlatformRules.h"

#include "engine/platform/RunningPlatform.h"

namespace game {

DevicePlatform MainMenuPlatformRules::Running() {
  return engine::RunningPlatform::IsAndroid() ? DevicePlatform::Android : DevicePlatform::Desktop;
}

bool MainMenuPlatformRules::ShouldShowQuitButton(DevicePlatform) { return true; }

bool MainMenuPlatformRules::ShouldQuitOnHardwareBackWhenIdle(DevicePlatform platform) {
  return platform == DevicePlatform::Android;
}

}  // namespace game
