/*
 * Polls the keyboard each frame and turns it into a match start or a quit, after logging a hint
 * once at start.
 */
#include "game/scenes/MenuKeyShortcuts.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/shell/GameSettings.h"
#include "game/shell/SceneNavigator.h"

namespace game {

void MenuKeyShortcuts::OnStart() { engine::Log::Info(Hint, this); }

void MenuKeyShortcuts::OnFrame() {
  const engine::Input& input = GetScene().GetWorld().Slot<engine::Input>();
  // A start key wins over Escape pressed in the same frame.
  if (input.WasPressedThisFrame(engine::Key::Enter) || input.WasPressedThisFrame(engine::Key::Space)) {
    SceneNavigator::StartMatch();
  } else if (input.WasPressedThisFrame(engine::Key::Escape)) {
    // Saved first, so the settings do not depend on how shutdown goes.
    GameSettings::Commit();
    engine::Application::RequestQuit();
  }
}

void MenuKeyShortcuts::OnAppPause(bool paused) {
  if (paused) GameSettings::Commit();
}

}  // namespace game
