#pragma once
// Desktop stand-in for a phone's left thumb: while the world acts as Android and the mouse
// stands in for a finger, W/A/S/D hold a second emulated finger on the movement stick, pushed
// fully toward the keys held, so a desktop player can move with the keys and aim with the mouse
// at once. Letting go of the keys lifts the finger. Does nothing on a real desktop set-up.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class VirtualJoystick;

class DesktopTouchEmulator : public engine::Component {
 public:
  // Far from any id a real touch screen or the mouse's stand-in finger uses.
  static constexpr int KeyFingerId = 91;

  engine::Ref<VirtualJoystick> joystick;

  bool FingerDown() const { return fingerDown_; }

  void OnFrame() override;
  void OnDisabled() override;

 private:
  void Lift();

  bool fingerDown_ = false;
  engine::Vec2 lastPosition_{0.0f};
};

}  // namespace game
