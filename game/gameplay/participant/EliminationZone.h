#pragma once
// A trigger volume around the arena (scene content): a participant whose collider enters it is
// reported as outside the arena; anything else is ignored.
#include "engine/core/Component.h"

namespace game {

class EliminationZone : public engine::Component {
 public:
  // Makes the collider on this object a trigger (zones never block).
  void OnWake() override;
  void OnOverlapBegin(engine::Collider& other) override;
};

}  // namespace game
