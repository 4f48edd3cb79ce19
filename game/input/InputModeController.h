#pragma once
// Decides which local input is live and is the master switch of all of it:
//   on Android  the touch input (MobileInputController) on, its HUD root shown, keyboard and
//               mouse off;
//   elsewhere   keyboard and mouse (PlayerInputController) on, touch off, HUD root hidden.
// The mode is applied when the component wakes, whenever it is enabled, and on request (the
// offline match driver asks at every round reset). Each reference is skipped when missing.
//
// SetInputEnabled(false) switches the switch itself off: both inputs off and the HUD root
// hidden, on every platform. While it is off, requests to apply the mode do nothing, so nothing
// turns local input back on behind the owner's back (the networked participant blocks input
// this way). SetInputEnabled(true) applies the mode again and cancels any touch input that was
// under way.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "game/gameplay/match/IInputModeSwitch.h"

namespace game {

class MobileInputController;
class PlayerInputController;

class InputModeController : public engine::Component, public IInputModeSwitch {
 public:
  engine::Ref<PlayerInputController> desktopInputController;
  engine::Ref<MobileInputController> mobileInputController;
  engine::Ref<engine::Entity> mobileHud;

  // Stores the three references (scene set-up, the online binder).
  void Configure(engine::Ref<PlayerInputController> desktopController,
                 engine::Ref<MobileInputController> mobileController, engine::Ref<engine::Entity> hud);

  void OnWake() override;
  void OnEnabled() override;

  void ApplyInputMode() override;
  void SetInputEnabled(bool isEnabled);
  bool InputEnabled() const { return Enabled(); }

 private:
  void SwitchInputs(bool desktop, bool touch);
};

}  // namespace game
