#pragma once
// The pause menu of the offline arena: the "MENU" button at the top right opens a panel with
// resume, settings and main-menu buttons. Pausing saves the settings, pauses the round driver
// (its command gate closes, every participant's actions switch off), sets the time scale to 0
// (no physics step, no game timer runs), pauses the audio listener and lets the screen sleep.
// The application going to the background or losing focus pauses too; Escape (Android back)
// closes the settings, toggles the pause, or leaves a finished match for the main menu. The
// panel and the MENU button are never shown together, and the button hides under the result.
//
// Disabled or destroyed while paused, it gives back everything it took: time, audio and the
// driver's pause, so no scene is left frozen without a way out; its panel and MENU go with it.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class Entity;
}  // namespace engine

namespace game {

class MatchHUDController;
class RoundManager;
class SettingsPanelController;

class GamePauseController : public engine::Component {
 public:
  static constexpr const char* PauseLabel = "MENU";

  engine::Ref<RoundManager> roundManager;
  engine::Ref<MatchHUDController> matchHud;
  engine::Ref<engine::Button> pauseButton;
  engine::Ref<engine::Entity> pausePanel;
  engine::Ref<engine::Button> resumeButton;
  engine::Ref<engine::Button> settingsButton;
  engine::Ref<engine::Button> mainMenuButton;
  engine::Ref<SettingsPanelController> settingsPanel;

  void Configure(RoundManager* round, MatchHUDController* hud, engine::Button* pause, engine::Entity* panel,
                 engine::Button* resume, engine::Button* settings, engine::Button* mainMenu,
                 SettingsPanelController* settingsController);

  void OnWake() override;
  void OnStart() override;
  void OnEnabled() override;
  void OnFrame() override;
  void OnDisabled() override;
  void OnDestroyed() override;
  void OnAppPause(bool paused) override;
  void OnAppFocus(bool focused) override;

  bool IsPaused() const { return isPaused_; }
  bool IsSettingsOpen() const;
  void Pause();
  void Resume();
  void OpenSettings();
  void ReturnToMainMenu();

 private:
  void WireButtons();
  void UnwireButtons();
  void ShowPanel(bool shown);
  void ReleasePause();
  void HandleBack();

  struct Wired {
    engine::Ref<engine::Button> button;
    engine::EventToken token = 0;
  };
  Wired wired_[4];
  bool isPaused_ = false;
};

}  // namespace game
