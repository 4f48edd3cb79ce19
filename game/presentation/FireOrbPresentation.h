#pragma once
// The fire orb's flame: an orange trail fading to red, and a "FireCore" that points along the
// way the orb travels and flickers in length. The trail colours are set when the projectile
// wakes (M25ProjectilePresentation::Configure keeps them and only reshapes the trail); a core
// that is missing or gone skips its part, and while the orb's position is not finite the core
// is hidden and the trail forgets its points, so nothing is drawn.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"

namespace engine {
class TrailRenderer;
}

namespace game {

class FireOrbPresentation : public engine::Component {
 public:
  static constexpr engine::Color TrailStart{1.0f, 0.6f, 0.12f, 0.8f};
  static constexpr engine::Color TrailEnd{1.0f, 0.18f, 0.035f, 0.0f};
  static constexpr float WakeTrailTime = 0.16f;
  static constexpr float WakeMinVertexDistance = 0.16f;

  engine::Ref<engine::Entity> core;          // the "FireCore" child when unset
  engine::Ref<engine::TrailRenderer> trail;  // the object's own trail when unset
  engine::Vec3 previous{0.0f};

  // The flame's trail colours (a projectile re-dressed back into a fire orb takes them again).
  void ApplyFlameColours();

  void OnWake() override;
  void OnAfterFrame() override;

 private:
  void ShowCore(bool shown);
  bool coreHidden_ = false;
};

}  // namespace game
