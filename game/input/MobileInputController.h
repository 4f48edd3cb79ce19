#pragma once
// The touch input of the local human on Android (the on-screen stick and one aim button per
// slot), as the input switch drives it: every frame it submits a move with the stick's value
// (zero while no stick is attached) and the current aim, aiming while a slot is being aimed;
// and CancelInput stops everything and submits a stop move. Disabling it cancels its input.
// The stick, the aim buttons and the aim preview belong to the touch HUD.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class ParticipantCommandSource;

class MobileInputController : public engine::Component {
 public:
  // The sibling command source (found when waking when unset).
  engine::Ref<ParticipantCommandSource> commandSource;

  void OnWake() override;
  void OnFrame() override;
  void OnDisabled() override;

  // Aiming stops and a stop move (no input, the current aim, not aiming) is submitted.
  void CancelInput();

  const engine::Vec3& CurrentAimDirection() const { return currentAimDirection_; }
  // The slot being aimed, −1 when none.
  int ActiveAimSlot() const { return activeAimSlot_; }
  // How often CancelInput ran (the input switch's tests read it).
  int CancelCount() const { return cancelCount_; }

 private:
  engine::Vec3 currentAimDirection_{0.0f, 0.0f, 1.0f};
  int activeAimSlot_ = -1;
  int cancelCount_ = 0;
};

}  // namespace game
