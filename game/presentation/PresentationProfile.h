#pragma once
// Presentation tables shared by the presentation components. Only the entries the wizard
// visual reads live here for now: the cast pose of a spell and a wizard's shown velocity.
#include "engine/core/Math.h"
#include "game/presentation/DuelistState.h"
#include "game/spells/SpellEnums.h"

namespace game {

class PresentationProfile {
 public:
  static CastPose Pose(SpellId spell);
  // The planar velocity shown for a position change over one frame: zero for dt <= 0.0001 or
  // a jump of 1.5 units or more; else the change without its up part over dt, at most 18 long.
  static engine::Vec3 VisualVelocity(const engine::Vec3& delta, float dt);
};

}  // namespace game
