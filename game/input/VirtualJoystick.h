#pragma once
// The on-screen movement stick. One finger drives it at a time: the first press on its
// rectangle takes it, later fingers are ignored until that one lifts. The handle follows the
// finger inside the ring; Value is the stick's 2-vector each frame:
//   v = the finger's offset from the ring's centre / r (r = half the ring's smaller side),
//       shortened to length 1;
//   |v| ≤ deadZone gives (0, 0); otherwise the direction of v times 1 − (1 − g)², with
//   g = (|v| − deadZone) / (1 − deadZone) clamped to 0..1.
// The dead zone is used clamped to 0..1, and a deflection of (almost) nothing is always (0, 0),
// so no setting yields a non-finite value.
//
// After IgnoreUntilPointerRelease the stick is reset and stays deaf to presses until the next
// release of any finger or until the timeout (real time) ends. Disabling it, the application
// pausing and losing focus reset it.
#include <climits>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerHandler.h"

namespace engine {
class UiRect;
}

namespace game {

class VirtualJoystick : public engine::Component, public engine::PointerHandler {
 public:
  static constexpr int NoPointer = INT_MIN;
  static constexpr float DefaultDeadZone = 0.2f;

  engine::Ref<engine::UiRect> background;
  engine::Ref<engine::UiRect> handle;
  float deadZone = DefaultDeadZone;

  // Stores both and resets.
  void Configure(engine::Ref<engine::UiRect> newBackground, engine::Ref<engine::UiRect> newHandle);
  // No pointer, Value (0, 0), handle centred.
  void CancelInteraction() { ResetStick(); }
  void IgnoreUntilPointerRelease(float timeoutSeconds);

  engine::Vec2 Value() const { return value_; }
  int ActivePointerId() const { return activePointerId_; }
  bool IsIgnoring() const { return ignoreUntilRelease_; }

  // The stick's value for a deflection `v` (in ring radii, any length) and a dead zone.
  static engine::Vec2 Response(engine::Vec2 v, float deadZone);

  void OnFrame() override;
  void OnDisabled() override;
  void OnAppPause(bool paused) override;
  void OnAppFocus(bool focused) override;

  void OnPointerPressed(const engine::PointerEvent& event) override;
  void OnPointerDragged(const engine::PointerEvent& event) override;
  void OnPointerReleased(const engine::PointerEvent& event) override;

 private:
  void ResetStick();
  void UpdateStick(const engine::PointerEvent& event);
  float Now() const;

  int activePointerId_ = NoPointer;
  bool ignoreUntilRelease_ = false;
  float ignoreUntilTime_ = 0.0f;
  engine::Vec2 value_{0.0f};
};

}  // namespace game
