/*
 * Reads the keyboard once a frame and sends it to two static methods that need no instance, so
 * other code can start or leave the game by the same path.
 */
#include "game/scenes/MainMenuActions.h"

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/RunningPlatform.h"
#include "game/shell/GameSettings.h"
#include "game/shell/SceneNavigator.h"

namespace game {

void MainMenuActions::Play() { SceneNavigator::StartMatch(); }

void MainMenuActions::Quit() {
  // Commit runs before the quit request, so saving does not depend on what shutdown does.
  GameSettings::Commit();
  engine::Application::RequestQuit();
}

void MainMenuActions::OnFrame() {
  const engine::Input& input = GetScene().GetWorld().Slot<engine::Input>();
  // Enter is tested first, so an Escape in the same frame is ignored.
  if (input.WasPressedThisFrame(engine::Key::Enter)) {
    Play();
  } else if (input.WasPressedThisFrame(engine::Key::Escape) && engine::RunningPlatform::IsAndroid()) {
    Quit();
  }
}

void MainMenuActions::OnAppPause(bool paused) {
  if (paused) GameSettings::Commit();
}

}  // namespace game
