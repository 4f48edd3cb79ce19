/*
 * Moves a camera after its target in two separately smoothed parts, the position and the point
 * looked at. Once per frame the position is damped, the shake is added, the look point is advanced
 * and the transform is written last. The smoothed values persist between frames, and both OnWake
 * and SetTarget seed them from the camera's current place.
 */
#include "game/presentation/ArenaCameraController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/contracts/INetworkedParticipantQuery.h"
#include "game/presentation/CameraShakeController.h"
#include "game/presentation/EliminationSpectatorController.h"

namespace game {
namespace {

// Closer than this the look direction is meaningless and the orientation is kept.
constexpr float MinimumLookDistanceSquared = 1e-8f;

}  // namespace

void ArenaCameraController::OnWake() {
  if (!shakeController) shakeController = Find<CameraShakeController>();
  smoothedPosition_ = GetTransform().Position();
  followVelocity_ = engine::Vec3(0.0f);
  const engine::Entity* followed = target.Get();
  smoothedLookTarget_ = followed ? followed->GetTransform().Position() + lookAtOffset : LookPointWithoutTarget();
  if (!Find<EliminationSpectatorController>()) Owner().Add<EliminationSpectatorController>();
}

engine::Vec3 ArenaCameraController::LookPointWithoutTarget() const {
  // A point straight ahead, so the seeded look target agrees with the way the camera already
  // faces.
  return GetTransform().Position() + GetTransform().Forward();
}

void ArenaCameraController::SetTarget(engine::Entity* newTarget) {
  target = newTarget;
  // Without this reset the speed gained following the old target would carry into the glide toward
  // the new one.
  followVelocity_ = engine::Vec3(0.0f);
  smoothedPosition_ = GetTransform().Position();
  smoothedLookTarget_ = newTarget ? newTarget->GetTransform().Position() + lookAtOffset : LookPointWithoutTarget();
}

void ArenaCameraController::OnAfterFrame() {
  const engine::Entity* followed = target.Get();
  if (!followed) return;
  const engine::Vec3 targetPosition = followed->GetTransform().Position();
  // A target flung to a broken position is not followed there.
  if (!engine::IsFinite(targetPosition)) return;

  const engine::Time& time = GetScene().GetWorld().GetTime();
  // followVelocity_ is the spring's memory: it is read and updated here, so this should run once
  // per frame.
  smoothedPosition_ =
      engine::SmoothDamp(smoothedPosition_, targetPosition + offset, followVelocity_, followSmoothTime, time.DeltaTime());

  engine::Vec3 shake(0.0f);
  if (CameraShakeController* shaker = shakeController.Get()) shake = shaker->EvaluateOffset();
  // The shake goes into a separate position, not into smoothedPosition_, so the spring does not
  // try to damp it on the next frame.
  const engine::Vec3 position = smoothedPosition_ + shake;

  const engine::Vec3 desiredLook = targetPosition + lookAtOffset;
  if (followed->FindInParents<INetworkedParticipantQuery>()) {
    // The exponential makes the easing independent of frame rate: with a smooth time of 0.15 s, a
    // 0.015 s frame covers 1 - exp(-0.1), about 9.5 percent of the remaining distance.
    const float blend = std::clamp(1.0f - std::exp(-time.UnscaledDeltaTime() / followSmoothTime), 0.0f, 1.0f);
    // A smooth time and frame time that are both zero give 0 / 0, and std::clamp passes the NaN
    // through. The look point then jumps to its goal, which also replaces a stored value that is
    // no longer finite.
    if (std::isfinite(blend) && engine::IsFinite(smoothedLookTarget_)) {
      smoothedLookTarget_ += (desiredLook - smoothedLookTarget_) * blend;
    } else {
      smoothedLookTarget_ = desiredLook;
    }
  } else {
    smoothedLookTarget_ = desiredLook;
  }

  const engine::Vec3 look = smoothedLookTarget_ - position;
  if (engine::IsFinite(look) && engine::SqrMagnitude(look) > MinimumLookDistanceSquared) {
    GetTransform().SetPositionAndRotation(position, engine::LookRotation(look, engine::Up));
  } else {
    GetTransform().SetPosition(position);
  }
}

}  // namespace game
