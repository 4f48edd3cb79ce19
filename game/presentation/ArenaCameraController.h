#pragma once
// The arena camera: after every frame it follows its target from behind and above at a fixed
// offset, smoothed by a critically damped spring on game time (it stops while the match is
// paused), looks at a point above the target and adds the camera shake's offset. The look point
// jumps with an offline target; for a networked one (a networked participant among the target's
// ancestors) it is eased on unscaled time, which hides snapshot corrections.
//
// Without a target the camera keeps its place and orientation. SetTarget re-seeds the smoothing
// from where the camera is, so a change of target glides instead of jumping. When it wakes it
// takes the object's shake controller and adds the spectator flow to its object when missing.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"

namespace game {

class CameraShakeController;

class ArenaCameraController : public engine::Component {
 public:
  // The object followed (its transform is used).
  engine::Ref<engine::Entity> target;
  engine::Vec3 offset{0.0f, 12.0f, -10.0f};
  engine::Vec3 lookAtOffset{0.0f, 1.0f, 0.0f};
  float followSmoothTime = 0.15f;
  // The object's shake controller when not set.
  engine::Ref<CameraShakeController> shakeController;

  engine::Entity* Target() const { return target.Get(); }
  // Follows a new target; null holds the camera still where it is.
  void SetTarget(engine::Entity* newTarget);

  void OnWake() override;
  void OnAfterFrame() override;

  engine::Vec3 SmoothedPosition() const { return smoothedPosition_; }
  engine::Vec3 FollowVelocity() const { return followVelocity_; }
  engine::Vec3 SmoothedLookTarget() const { return smoothedLookTarget_; }

 private:
  engine::Vec3 LookPointWithoutTarget() const;

  engine::Vec3 smoothedPosition_{0.0f};
  engine::Vec3 followVelocity_{0.0f};
  engine::Vec3 smoothedLookTarget_{0.0f};
};

}  // namespace game
