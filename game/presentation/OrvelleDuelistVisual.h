#pragma once
// Placeholder of the wizard visual: only what the feedback hub calls.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/spells/SpellEnums.h"

namespace engine {
class Transform;
}

namespace game {

class OrvelleDuelistVisual : public engine::Component {
 public:
  // Null without a wizard.
  virtual engine::Transform* RightHandSpellAnchor() const;

  virtual void PlayCast(SpellId spell);
  virtual void PlayForceOrbCast();
  virtual void PlayRepulseCast();
  virtual void PlayBlinkArrival();
  virtual void PlayHit(const engine::Vec3& direction, float magnitude);
  virtual void PlayElimination();
};

}  // namespace game
