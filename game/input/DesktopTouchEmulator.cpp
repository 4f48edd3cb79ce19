/*
 * Each frame turns the held W/A/S/D keys into one emulated touch on the joystick's ring, sent as
 * down, then moves, then up. fingerDown_ and lastPosition_ carry that touch between frames, and
 * each early exit goes through Lift, so the touch ends as soon as the keys, the ring or the
 * emulation are gone.
 */
#include "game/input/DesktopTouchEmulator.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/platform/RunningPlatform.h"
#include "engine/ui/UiRect.h"
#include "game/input/VirtualJoystick.h"

namespace game {

void DesktopTouchEmulator::OnFrame() {
  engine::Input& input = engine::Input::Current();
  VirtualJoystick* stick = joystick.Get();
  engine::UiRect* ring = stick ? stick->background.Get() : nullptr;
  if (!ring || !engine::RunningPlatform::IsAndroid() || !input.EmulatesTouchFromMouse()) {
    Lift();
    return;
  }
  engine::Vec2 direction{0.0f};
  if (input.IsHeld(engine::Key::D)) direction.x += 1.0f;
  if (input.IsHeld(engine::Key::A)) direction.x -= 1.0f;
  if (input.IsHeld(engine::Key::W)) direction.y += 1.0f;
  if (input.IsHeld(engine::Key::S)) direction.y -= 1.0f;
  // Opposite keys cancel out: A and D held alone sum to zero and lift the finger.
  if (direction == engine::Vec2(0.0f)) {
    Lift();
    return;
  }
  const engine::UiBox box = ring->ScreenBox();
  const float radius = std::min(box.width, box.height) * 0.5f;
  if (!(radius > 0.0f)) {
    Lift();
    return;
  }
  // Dividing by the length keeps diagonals on the circle: W and D give (1, 1) / 1.414, so about
  // 0.71 of the radius on each axis. The zero check above keeps the divisor from being 0.
  const engine::Vec2 position = box.Center() + direction / std::sqrt(direction.x * direction.x + direction.y * direction.y) * radius;
  if (!fingerDown_) {
    // Down at the centre, then pushed: a press at the edge would read as a jump.
    input.TouchDown(KeyFingerId, box.Center());
    fingerDown_ = true;
  }
  if (position != lastPosition_) input.TouchMove(KeyFingerId, position);
  lastPosition_ = position;
}

void DesktopTouchEmulator::OnDisabled() { Lift(); }

void DesktopTouchEmulator::Lift() {
  if (!fingerDown_) return;
  fingerDown_ = false;
  engine::Input::Current().TouchUp(KeyFingerId, lastPosition_);
  lastPosition_ = engine::Vec2(0.0f);
}

}  // namespace game
