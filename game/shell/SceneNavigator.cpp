/*
 * Funnels the scene changes through one private routine; the public operations only pick a scene
 * name and a sleep choice for it.
 */
#include "game/shell/SceneNavigator.h"

#include <string>

#include "engine/core/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/shell/ScreenSleepPolicy.h"

namespace game {

bool SceneNavigator::LoadMainMenu() { return Go(MainMenuSceneName, Sleep::SystemSetting); }

bool SceneNavigator::StartMatch() { return Go(MatchSceneName, Sleep::NeverSleep); }

bool SceneNavigator::RestartMatch() { return Go(MatchSceneName, Sleep::NeverSleep); }

bool SceneNavigator::StartNetworkPrototype() { return Go(NetworkPrototypeSceneName, Sleep::NeverSleep); }

bool SceneNavigator::Go(std::string_view scene, Sleep sleep) {
  engine::World& world = engine::World::Current();
  if (!world.Scenes().Has(scene)) {
    engine::Log::Error("Scene \"" + std::string(scene) + "\" is not registered; staying in \"" +
                       world.Scenes().ActiveSceneName() + "\"");
    return false;
  }
  // Runs only after the registration check, so a refused change leaves a paused match paused.
  RestoreRuntimeState();
  if (sleep == Sleep::NeverSleep) {
    ScreenSleepPolicy::KeepAwakeDuringMatch();
  } else {
    ScreenSleepPolicy::UseSystemDefault();
  }
  // The loader's own answer is passed on. By now the time scale, audio and sleep policy have
  // already changed, whatever that answer is.
  return world.Scenes().Load(scene);
}

void SceneNavigator::RestoreRuntimeState() {
  engine::World::Current().GetTime().SetTimeScale(1.0f);
  engine::AudioListener::Current().SetPaused(false);
}

}  // namespace game
