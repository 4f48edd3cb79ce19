#pragma once
// The wizard's animation state on its visual object (stand-in: the timed cast action only).
#include "engine/core/Component.h"
#include "game/spells/SpellEnums.h"

namespace game {

class DuelistAnimation : public engine::Component {
 public:
  int ExecutionOrder() const override { return 200; }
  void PlayCast(SpellId spell);
  // The running action is a time rewind that has not ended.
  bool IsRewinding() const;

 private:
  float actionUntil_ = 0.0f;
  bool rewinding_ = false;
};

}  // namespace game
