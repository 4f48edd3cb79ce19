/*
 * Keeps one flag, isPaused_, in step with the round driver, time scale, audio, screen sleep and
 * panel. Pause and Resume are the full pair of transitions, reached from buttons, the back press
 * and application events. ReleasePause is the shorter way out when the component is switched off
 * or destroyed. OnFrame handles the back press and rechecks MENU's visibility. References are
 * tested before use, so a menu with some of them unset still works with the rest.
 */
#include "game/ui/GamePauseController.h"

#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/shell/GameSettings.h"
#include "game/shell/SceneNavigator.h"
#include "game/shell/ScreenSleepPolicy.h"
#include "game/ui/LoadoutPicker.h"
#include "game/ui/MatchHUDController.h"
#include "game/ui/OnlineAndroidBack.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SettingsPanelController.h"

namespace game {

// May run after OnWake has already wired the earlier references: the fields are replaced first,
// then WireButtons drops the old subscriptions and makes new ones.
void GamePauseController::Configure(RoundManager* round, MatchHUDController* hud, engine::Button* pause,
                                    engine::Entity* panel, engine::Button* resume, engine::Button* settings,
                                    engine::Button* mainMenu, SettingsPanelController* settingsController) {
  roundManager = round;
  matchHud = hud;
  pauseButton = pause;
  pausePanel = panel;
  resumeButton = resume;
  settingsButton = settings;
  mainMenuButton = mainMenu;
  settingsPanel = settingsController;
  WireButtons();
  ShowPanel(false);
}

void GamePauseController::OnWake() {
  WireButtons();
  ShowPanel(false);
}

void GamePauseController::OnStart() {
  ProductionUi::Style(resumeButton.Get(), true);
  ProductionUi::Style(settingsButton.Get(), false);
  ProductionUi::Style(mainMenuButton.Get(), false);
  engine::Button* pause = pauseButton.Get();
  ProductionUi::Style(pause, false);
  if (!pause) return;
  if (auto* rect = pause->Find<engine::UiRect>()) ProductionUi::Place(*rect, {1.0f, 1.0f}, {-100.0f, -67.0f}, {140.0f, 72.0f});
  if (auto* label = pause->Owner().FindInChildren<engine::Label>(true)) label->SetText(PauseLabel);
}

// Unwires first, so a second call (OnWake, then Configure) leaves one subscription per button;
// otherwise one click would run its action twice.
void GamePauseController::WireButtons() {
  UnwireButtons();
  engine::Ref<GamePauseController> self(this);
  const auto wire = [&](Wired& slot, engine::Button* button, void (GamePauseController::*action)()) {
    if (!button) return;
    slot.button = button;
    // The handler holds a Ref instead of this, so a click arriving after the controller is gone
    // finds null and does nothing.
    slot.token = button->Clicked.Subscribe([self, action] {
      if (GamePauseController* pause = self.Get()) (pause->*action)();
    });
  };
  wire(wired_[0], pauseButton.Get(), &GamePauseController::Pause);
  wire(wired_[1], resumeButton.Get(), &GamePauseController::Resume);
  wire(wired_[2], settingsButton.Get(), &GamePauseController::OpenSettings);
  wire(wired_[3], mainMenuButton.Get(), &GamePauseController::ReturnToMainMenu);
}

// Works from the buttons remembered in wired_, not from the public fields, because Configure may
// already have pointed those at other buttons. Emptied slots make a repeated call harmless.
void GamePauseController::UnwireButtons() {
  for (Wired& slot : wired_) {
    if (engine::Button* button = slot.button.Get()) button->Clicked.Unsubscribe(slot.token);
    slot = {};
  }
}

// The panel and the MENU button take turns; under the match result neither shows.
void GamePauseController::ShowPanel(bool shown) {
  if (engine::Entity* panel = pausePanel.Get()) panel->SetActive(shown);
  const MatchHUDController* hud = matchHud.Get();
  const bool resultUp = hud && hud->IsMatchResultVisible();
  if (engine::Button* button = pauseButton.Get()) button->Owner().SetActive(!shown && !resultUp);
}

// A missing panel counts as closed; HandleBack relies on this when it uses settingsPanel without a
// further check.
bool GamePauseController::IsSettingsOpen() const {
  const SettingsPanelController* settings = settingsPanel.Get();
  return settings && settings->IsOpen();
}

// Repeated calls are harmless: when one interruption brings both a background and a focus-loss
// event, the second stops at isPaused_.
void GamePauseController::Pause() {
  // A switched-off pause menu pauses nothing (its buttons may still be clicked).
  if (isPaused_ || !IsActiveAndEnabled()) return;
  // A finished match cannot be paused; the flag stays false and OnFrame goes on hiding MENU.
  if (const MatchHUDController* hud = matchHud.Get(); hud && hud->IsMatchResultVisible()) return;
  isPaused_ = true;
  GameSettings::Commit();
  if (RoundManager* round = roundManager.Get()) round->SetPaused(true);
  GetScene().GetWorld().GetTime().SetTimeScale(0.0f);
  engine::AudioListener::Current().SetPaused(true);
  ScreenSleepPolicy::UseSystemDefault();
  ShowPanel(true);
}

void GamePauseController::Resume() {
  if (!isPaused_) return;
  // The settings may be open above the pause panel, so they are closed before play goes on.
  if (SettingsPanelController* settings = settingsPanel.Get()) settings->Hide();
  isPaused_ = false;
  // The scale returns to a fixed 1, not to a value remembered by Pause.
  GetScene().GetWorld().GetTime().SetTimeScale(1.0f);
  engine::AudioListener::Current().SetPaused(false);
  if (RoundManager* round = roundManager.Get()) round->SetPaused(false);
  ScreenSleepPolicy::KeepAwakeDuringMatch();
  ShowPanel(false);
}

// Leaves isPaused_ alone, so closing the settings returns to the same pause.
void GamePauseController::OpenSettings() {
  if (SettingsPanelController* settings = settingsPanel.Get()) settings->Show();
}

// Works whether or not the game is paused. Time and sound are restored before the load so that the
// menu does not start frozen or silent. With the flag cleared, a later ReleasePause returns at
// once.
void GamePauseController::ReturnToMainMenu() {
  isPaused_ = false;
  GetScene().GetWorld().GetTime().SetTimeScale(1.0f);
  engine::AudioListener::Current().SetPaused(false);
  SceneNavigator::LoadMainMenu();
}

// Gives back time and sound, and the driver's pause with them: a driver left paused keeps its
// gate shut and every participant frozen with no pause menu to lift it.
void GamePauseController::ReleasePause() {
  // Unlike Resume, this leaves screen sleep, settings and panel as they are; the callers hide the
  // panel themselves. The flag makes a disable followed by a destroy release only once.
  if (!isPaused_) return;
  isPaused_ = false;
  GetScene().GetWorld().GetTime().SetTimeScale(1.0f);
  engine::AudioListener::Current().SetPaused(false);
  if (RoundManager* round = roundManager.Get()) round->SetPaused(false);
}

// OnDisabled has already released any pause, so the menu comes back unpaused, with MENU showing
// unless the result is up.
void GamePauseController::OnEnabled() { ShowPanel(false); }

// Switched off, the menu takes its panel and its MENU button away with the pause.
void GamePauseController::OnDisabled() {
  ReleasePause();
  // ShowPanel(false) would not do here: it switches MENU on when no result is up.
  if (engine::Entity* panel = pausePanel.Get()) panel->SetActive(false);
  if (engine::Button* button = pauseButton.Get()) button->Owner().SetActive(false);
}

void GamePauseController::OnDestroyed() {
  UnwireButtons();
  ReleasePause();
  if (engine::Entity* panel = pausePanel.Get()) panel->SetActive(false);
  if (engine::Button* button = pauseButton.Get()) button->Owner().SetActive(false);
}

// Only the way out is acted on. Coming back leaves the pause panel up until the player resumes,
// and the same holds for focus.
void GamePauseController::OnAppPause(bool paused) {
  if (paused) Pause();
}

void GamePauseController::OnAppFocus(bool focused) {
  if (!focused) Pause();
}

void GamePauseController::OnFrame() {
  // Handled first, so the visibility check below sees a pause or resume made in this frame.
  HandleBack();
  // The result panel comes up without telling the pause menu: keep MENU off it.
  if (!isPaused_) {
    const MatchHUDController* hud = matchHud.Get();
    const bool resultUp = hud && hud->IsMatchResultVisible();
    if (engine::Button* button = pauseButton.Get()) button->Owner().SetActive(!resultUp);
  }
}

void GamePauseController::HandleBack() {
  // The picker test must come first: TryConsume uses up the press, and an open loadout picker
  // needs it for its own OnFrame.
  if (LoadoutPicker::OpenPicker() || !OnlineAndroidBack::TryConsume()) return;
  if (const MatchHUDController* hud = matchHud.Get(); hud && hud->IsMatchResultVisible()) {
    SceneNavigator::LoadMainMenu();
  } else if (IsSettingsOpen()) {
    // Only the settings close. With the game paused and settings open, the first press returns to
    // the pause panel and the second resumes.
    settingsPanel->Hide();
  } else if (isPaused_) {
    Resume();
  } else {
    Pause();
  }
}

}  // namespace game
