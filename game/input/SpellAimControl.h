#pragma once
// One touch aim button per spell slot.
//   Instant mode: a press raises PointerPressed then InstantCastRequested.
//   DirectionalDrag mode: a press raises PointerPressed then AimStarted and starts a gesture
//     owned by that finger; each drag at least minimumAimDrag pixels from the press aims along
//     the camera's ground axes (up on screen = the camera's flattened forward, or its flattened
//     up when it looks straight down; right on screen = its flattened right) and raises
//     AimUpdated with the smoothed direction; the release raises AimReleased with it, or
//     AimCanceled when no drag ever went far enough.
// Smoothing: the first valid sample is taken as is; later ones turn the smoothed yaw toward the
// raw one by 1 − e^(−smoothing·dt) of the angle between them, unless they differ by less than
// directionalStabilityDegrees. A press is ignored while interaction is off or a gesture runs.
// Disabling it, the application pausing and losing focus cancel the gesture.
#include <climits>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerHandler.h"
#include "game/gameplay/participant/ISpellAimButton.h"

namespace engine {
class Camera;
}

namespace game {

class SpellAimControl : public engine::Component, public engine::PointerHandler, public ISpellAimButton {
 public:
  static constexpr int NoPointer = INT_MIN;

  engine::Ref<engine::Camera> aimCamera;  // the scene's main camera when unset
  int slotIndex = 0;
  SpellInputMode inputMode = SpellInputMode::DirectionalDrag;
  float minimumAimDrag = 60.0f;
  float aimDirectionSmoothing = 24.0f;
  float directionalStabilityDegrees = 0.5f;

  void Configure(engine::Ref<engine::Camera> camera, int slot, SpellInputMode mode);

  int SlotIndex() const override { return slotIndex; }
  SpellInputMode InputMode() const override { return inputMode; }
  void SetInputProfile(SpellInputMode profile) override;
  void SetInteractionEnabled(bool isEnabled) override;
  bool InteractionEnabled() const override { return interactionEnabled_; }
  void CancelInteraction() override;
  void ResetAimState() override;
  bool GestureActive() const override { return activePointerId_ != NoPointer; }

  int ActivePointerId() const { return activePointerId_; }
  bool HasValidAim() const { return hasValidAim_; }
  const engine::Vec3& RawAimDirection() const { return rawAimDirection_; }
  const engine::Vec3& SmoothedAimDirection() const { return smoothedAimDirection_; }

  // The camera's ground axes for aiming: forward (its flattened up when the forward is too
  // short, as for a camera looking straight down) and right; false when neither gives one.
  static bool GroundAxes(const engine::Camera& camera, engine::Vec3& forward, engine::Vec3& right);

  void OnDisabled() override;
  void OnAppPause(bool paused) override;
  void OnAppFocus(bool focused) override;

  void OnPointerPressed(const engine::PointerEvent& event) override;
  void OnPointerDragged(const engine::PointerEvent& event) override;
  void OnPointerReleased(const engine::PointerEvent& event) override;

 private:
  void Sample(engine::Vec2 position);
  engine::Camera* AimCamera();
  float Now() const;
  float FrameTime() const;

  engine::Vec3 rawAimDirection_{0.0f, 0.0f, 1.0f};
  engine::Vec3 smoothedAimDirection_{0.0f, 0.0f, 1.0f};
  int activePointerId_ = NoPointer;
  engine::Vec2 aimOrigin_{0.0f};
  bool hasValidAim_ = false;
  bool interactionEnabled_ = true;
  float lastAimSampleTime_ = 0.0f;
};

}  // namespace game
