/*
 * Turns one finger's press, drag and release into aim events for a slot. A press records the
 * finger and its starting point, drags go through Sample, which maps the screen offset onto the
 * ground and smooths it, and a release or a cancel ends the gesture. activePointerId_ tells
 * whether a gesture runs and hasValidAim_ whether it has aimed yet. Both are cleared before the
 * closing event is raised, so a listener that calls back finds the control idle.
 */
#include "game/input/SpellAimControl.h"

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/contracts/PlanarDirection.h"

namespace game {
namespace {

// Yaw runs from +z toward +x: (0, 0, 1) gives 0 and (1, 0, 0) gives π/2. Sample turns it back into
// a vector with sin for x and cos for z.
float YawOf(const engine::Vec3& v) { return std::atan2(v.x, v.z); }

// The shortest signed angle from a to b, radians.
float DeltaAngle(float a, float b) {
  constexpr float Pi = 3.14159265f;
  float d = std::fmod(b - a + Pi, 2.0f * Pi);
  // fmod keeps the sign of its input, so a negative remainder is lifted into 0..2π. From 3.0 to
  // −3.0 the remainder is −2.858, lifted to 3.425, and the result is 0.283: the short way across
  // ±π instead of −6.
  if (d < 0.0f) d += 2.0f * Pi;
  return d - Pi;
}

}  // namespace

void SpellAimControl::Configure(engine::Ref<engine::Camera> camera, int slot, SpellInputMode mode) {
  aimCamera = camera;
  slotIndex = slot;
  inputMode = mode;
}

void SpellAimControl::SetInputProfile(SpellInputMode profile) {
  if (profile == inputMode) return;
  // Without this, a switch to Instant would leave the gesture running: drag and release return
  // early in that mode, and a running gesture blocks new presses.
  CancelInteraction();
  inputMode = profile;
}

void SpellAimControl::SetInteractionEnabled(bool isEnabled) {
  if (isEnabled == interactionEnabled_) return;
  interactionEnabled_ = isEnabled;
  if (!isEnabled) CancelInteraction();
}

void SpellAimControl::CancelInteraction() {
  // Read before the reset clears it; cancelling an idle control therefore raises no event.
  const bool active = GestureActive();
  ResetAimState();
  if (active) AimCanceled.Invoke(slotIndex);
}

void SpellAimControl::ResetAimState() {
  activePointerId_ = NoPointer;
  hasValidAim_ = false;
}

bool SpellAimControl::GroundAxes(const engine::Camera& camera, engine::Vec3& forward, engine::Vec3& right) {
  const engine::Transform& t = camera.GetTransform();
  const engine::Quat rotation = t.Rotation();
  // Straight down, the forward has no ground part: the screen's up is then the camera's up.
  if (!TryPlanarDirection(rotation * engine::Forward, forward) &&
      !TryPlanarDirection(rotation * engine::Up, forward)) {
    return false;
  }
  // For a camera rolled until its right axis is vertical, right is derived from forward: (0, 0, 1)
  // gives (1, 0, 0).
  if (!TryPlanarDirection(rotation * engine::Right, right)) right = engine::Vec3(forward.z, 0.0f, -forward.x);
  return true;
}

void SpellAimControl::OnDisabled() { CancelInteraction(); }

void SpellAimControl::OnAppPause(bool paused) {
  if (paused) CancelInteraction();
}

void SpellAimControl::OnAppFocus(bool focused) {
  if (!focused) CancelInteraction();
}

void SpellAimControl::OnPointerPressed(const engine::PointerEvent& event) {
  if (!interactionEnabled_ || GestureActive() || !engine::IsFinite(event.position)) return;
  PointerPressed.Invoke(slotIndex);
  if (inputMode == SpellInputMode::Instant) {
    // No pointer is recorded in this mode, so the next press is not blocked by a gesture.
    InstantCastRequested.Invoke(slotIndex);
    return;
  }
  activePointerId_ = event.pointerId;
  aimOrigin_ = event.position;
  hasValidAim_ = false;
  lastAimSampleTime_ = Now();
  AimStarted.Invoke(slotIndex);
}

void SpellAimControl::OnPointerDragged(const engine::PointerEvent& event) {
  if (inputMode != SpellInputMode::DirectionalDrag || !GestureActive() || event.pointerId != activePointerId_) return;
  Sample(event.position);
}

void SpellAimControl::OnPointerReleased(const engine::PointerEvent& event) {
  if (inputMode != SpellInputMode::DirectionalDrag || !GestureActive() || event.pointerId != activePointerId_) return;
  // The release position is not sampled; the direction is the one left by the last accepted drag.
  const bool valid = hasValidAim_;
  const engine::Vec3 direction = smoothedAimDirection_;
  ResetAimState();
  if (valid) {
    AimReleased.Invoke(slotIndex, direction);
  } else {
    AimCanceled.Invoke(slotIndex);
  }
}

void SpellAimControl::Sample(engine::Vec2 position) {
  if (!engine::IsFinite(position)) return;
  const engine::Vec2 d = position - aimOrigin_;
  // A finger pulled back inside this distance keeps its earlier aim, so releasing there still
  // counts as a valid release.
  if (std::sqrt(d.x * d.x + d.y * d.y) < minimumAimDrag) return;
  engine::Camera* camera = AimCamera();
  if (!camera) return;
  engine::Vec3 forward;
  engine::Vec3 right;
  if (!GroundAxes(*camera, forward, right)) return;
  engine::Vec3 raw;
  if (!TryPlanarDirection(forward * d.y + right * d.x, raw)) return;
  rawAimDirection_ = raw;

  const float now = Now();
  // Two drags in one frame can read the same clock time, which would give a step of 0 and no turn;
  // the frame time is the lower bound.
  const float dt = std::max(FrameTime(), now - lastAimSampleTime_);
  lastAimSampleTime_ = now;

  if (!hasValidAim_) {
    smoothedAimDirection_ = raw;
  } else {
    const float from = YawOf(smoothedAimDirection_);
    const float delta = DeltaAngle(from, YawOf(raw));
    if (std::abs(delta) * engine::Rad2Deg >= directionalStabilityDegrees) {
      // With smoothing 24 and dt 1/60, h is 1 − e^(−0.4), about 0.33, so a 90° difference turns
      // the aim about 30°. Zero or negative smoothing jumps straight to the raw yaw.
      const float h = aimDirectionSmoothing > 0.0f ? 1.0f - std::exp(-aimDirectionSmoothing * dt) : 1.0f;
      const float yaw = from + delta * h;
      smoothedAimDirection_ = engine::Vec3(std::sin(yaw), 0.0f, std::cos(yaw));
    }
  }
  hasValidAim_ = true;
  AimUpdated.Invoke(slotIndex, smoothedAimDirection_);
}

engine::Camera* SpellAimControl::AimCamera() {
  if (!aimCamera) aimCamera = engine::Camera::MainOf(GetScene());
  return aimCamera.Get();
}

float SpellAimControl::Now() const { return GetScene().GetWorld().GetTime().UnscaledTime(); }

float SpellAimControl::FrameTime() const { return GetScene().GetWorld().GetTime().UnscaledDeltaTime(); }

}  // namespace game
