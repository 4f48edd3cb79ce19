#include "game/shell/GameBootstrap.h"

#include "engine/core/ApplicationSettings.h"
#include "game/shell/GameSettings.h"
#include "game/shell/SceneNavigator.h"
#include "game/shell/ScreenSleepPolicy.h"

namespace game {

void GameBootstrap::OnStart() { StartSequence(Boot()); }

engine::Sequence GameBootstrap::Boot() {
  engine::ApplicationSettings::Current().targetFrameRate = TargetFrameRate;
  ScreenSleepPolicy::UseSystemDefault();
  // The menu's first frame must already see the stored volumes.
  GameSettings::EnsureInitialized();
  co_await engine::NextFrame();
  SceneNavigator::LoadMainMenu();
}

}  // namespace game
