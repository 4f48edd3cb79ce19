#include "game/input/InputModeController.h"

#include "game/input/MobileInputController.h"
#include "game/input/PlayerInputController.h"
#include "engine/platform/RunningPlatform.h"

namespace game {

void InputModeController::Configure(engine::Ref<PlayerInputController> desktopController,
                                    engine::Ref<MobileInputController> mobileController,
                                    engine::Ref<engine::Entity> hud) {
  desktopInputController = desktopController;
  mobileInputController = mobileController;
  mobileHud = hud;
}

void InputModeController::OnWake() { ApplyInputMode(); }

void InputModeController::OnEnabled() { ApplyInputMode(); }

void InputModeController::ApplyInputMode() {
  if (!Enabled()) return;
  const bool touch = engine::RunningPlatform::IsAndroid();
  SwitchInputs(!touch, touch);
  if (engine::Entity* hud = mobileHud.Get()) hud->SetActive(touch);
}

void InputModeController::SetInputEnabled(bool isEnabled) {
  if (!isEnabled) {
    SetEnabled(false);
    SwitchInputs(false, false);
    if (engine::Entity* hud = mobileHud.Get()) hud->SetActive(false);
    return;
  }
  // Enabling on an active object applies the mode through OnEnabled; apply it here for an
  // inactive one (and harmlessly again otherwise).
  SetEnabled(true);
  ApplyInputMode();
  if (MobileInputController* touch = mobileInputController.Get(); touch && touch->Enabled()) touch->CancelInput();
}

void InputModeController::SwitchInputs(bool desktop, bool touch) {
  // Off first, so a stop move from the input going off never follows the other's first move.
  if (!desktop) {
    if (PlayerInputController* keyboard = desktopInputController.Get()) keyboard->SetEnabled(false);
  }
  if (!touch) {
    if (MobileInputController* mobile = mobileInputController.Get()) mobile->SetEnabled(false);
  }
  if (desktop) {
    if (PlayerInputController* keyboard = desktopInputController.Get()) keyboard->SetEnabled(true);
  }
  if (touch) {
    if (MobileInputController* mobile = mobileInputController.Get()) mobile->SetEnabled(true);
  }
}

}  // namespace game
