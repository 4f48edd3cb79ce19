/*
 * Follows one finger over the ring and keeps the eased deflection in value_ for others to poll.
 * Press and drag go through UpdateStick, which places the handle and passes the offset to
 * Response, while release, cancel and loss of focus end in ResetStick. ignoreUntilRelease_ holds
 * back presses and drags until a release or, in OnFrame, the clock lifts it.
 */
#include "game/input/VirtualJoystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiRect.h"

namespace game {
namespace {

// Below this the deflection has no direction worth dividing by.
constexpr float NoDeflection = 0.0001f;
constexpr float MinimumIgnoreSeconds = 0.05f;

}  // namespace

void VirtualJoystick::Configure(engine::Ref<engine::UiRect> newBackground, engine::Ref<engine::UiRect> newHandle) {
  background = newBackground;
  handle = newHandle;
  ResetStick();
}

void VirtualJoystick::IgnoreUntilPointerRelease(float timeoutSeconds) {
  ResetStick();
  ignoreUntilRelease_ = true;
  // An infinite or NaN timeout falls back to the minimum; otherwise the deadline might never be
  // reached.
  const float timeout = std::isfinite(timeoutSeconds) ? timeoutSeconds : MinimumIgnoreSeconds;
  ignoreUntilTime_ = Now() + std::max(timeout, MinimumIgnoreSeconds);
}

engine::Vec2 VirtualJoystick::Response(engine::Vec2 v, float deadZone) {
  if (!engine::IsFinite(v)) return engine::Vec2(0.0f);
  const float zone = std::isfinite(deadZone) ? std::clamp(deadZone, 0.0f, 1.0f) : DefaultDeadZone;
  float m = std::sqrt(v.x * v.x + v.y * v.y);
  if (m > 1.0f) {
    v /= m;
    m = 1.0f;
  }
  if (m <= zone || m < NoDeflection) return engine::Vec2(0.0f);
  const float g = zone >= 1.0f ? 0.0f : std::clamp((m - zone) / (1.0f - zone), 0.0f, 1.0f);
  // With dead zone 0.2 and v = (0.6, 0), g is 0.5 and eased is 0.75, so the result is (0.75, 0).
  const float eased = 1.0f - (1.0f - g) * (1.0f - g);
  return (v / m) * eased;
}

void VirtualJoystick::OnFrame() {
  // A finger held down since before the reset still has no effect after the timeout, because its
  // id was dropped; it takes a new press to drive the stick.
  if (ignoreUntilRelease_ && Now() >= ignoreUntilTime_) ignoreUntilRelease_ = false;
}

void VirtualJoystick::OnDisabled() { ResetStick(); }

void VirtualJoystick::OnAppPause(bool paused) {
  if (paused) ResetStick();
}

void VirtualJoystick::OnAppFocus(bool focused) {
  if (!focused) ResetStick();
}

void VirtualJoystick::OnPointerPressed(const engine::PointerEvent& event) {
  if (ignoreUntilRelease_ || activePointerId_ != NoPointer) return;
  activePointerId_ = event.pointerId;
  UpdateStick(event);
}

void VirtualJoystick::OnPointerDragged(const engine::PointerEvent& event) {
  if (ignoreUntilRelease_ || event.pointerId != activePointerId_) return;
  UpdateStick(event);
}

void VirtualJoystick::OnPointerReleased(const engine::PointerEvent& event) {
  if (ignoreUntilRelease_) {
    ignoreUntilRelease_ = false;
    ResetStick();
    return;
  }
  if (event.pointerId == activePointerId_) ResetStick();
}

void VirtualJoystick::ResetStick() {
  activePointerId_ = NoPointer;
  value_ = engine::Vec2(0.0f);
  if (engine::UiRect* h = handle.Get()) h->SetAnchoredPosition(engine::Vec2(0.0f));
}

void VirtualJoystick::UpdateStick(const engine::PointerEvent& event) {
  engine::UiRect* ring = background.Get();
  engine::UiRect* knob = handle.Get();
  // An early return keeps the last value and handle position; on a press the finger has already
  // claimed the stick by then.
  if (!ring || !knob || !engine::IsFinite(event.position)) return;
  engine::Vec2 local;
  if (!ring->ScreenPointToLocal(event.position, event.pressCamera.Get(), local) || !engine::IsFinite(local)) return;
  const engine::UiBox box = ring->LocalBox();
  const float r = std::min(box.width, box.height) * 0.5f;
  // Written as a negation so that a NaN radius is refused too.
  if (!(r > 0.0001f)) return;
  engine::Vec2 v = local / r;
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  if (length > 1.0f) v /= length;
  // The handle gets the offset without dead zone or easing, so it moves visibly even while value_
  // is still (0, 0).
  knob->SetAnchoredPosition(v * r);
  value_ = Response(v, deadZone);
}

// Unscaled time, so the ignore timeout does not depend on the game's time scale.
float VirtualJoystick::Now() const { return GetScene().GetWorld().GetTime().UnscaledTime(); }

}  // namespace game
