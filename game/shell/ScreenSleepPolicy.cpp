/*
 * Turns each policy into a single timeout written to the current screen, with nothing remembered
 * here between calls.
 */
#include "game/shell/ScreenSleepPolicy.h"

#include "engine/core/Screen.h"

namespace game {

void ScreenSleepPolicy::UseSystemDefault() {
  engine::Screen::Current().SetSleepTimeout(engine::SleepTimeout::SystemSetting);
}

void ScreenSleepPolicy::KeepAwakeDuringMatch() {
  engine::Screen::Current().SetSleepTimeout(engine::SleepTimeout::NeverSleep);
}

}  // namespace game
