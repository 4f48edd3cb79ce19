#pragma once
// The wizard visual on a participant's visual object (stand-in until the wizard lands: the
// parts the identity presentation and the feedback hub use).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/spells/SpellEnums.h"

namespace engine {
class Entity;
class Transform;
}  // namespace engine

namespace game {

class OrvelleDuelistVisual : public engine::Component, public IDuelistVisual {
 public:
  const std::vector<engine::Ref<engine::Renderer>>& PresentationRenderers() const { return presentationRenderers_; }
  void ConfigureIdentity(bool isHumanPlayer, engine::Transform* configuredNameplate);
  void ConfigureHierarchy(engine::Transform* model, engine::Transform* leftArm, engine::Transform* rightArm,
                          engine::Transform* focusOrb, engine::Transform* core, engine::Transform* leftShoulder,
                          engine::Transform* rightShoulder, engine::Entity* crest,
                          std::vector<engine::Ref<engine::Renderer>> renderers);
  void ResetForRound() override {}

  // Null without a wizard.
  virtual engine::Transform* RightHandSpellAnchor() const;
  virtual void PlayCast(SpellId spell);
  virtual void PlayForceOrbCast();
  virtual void PlayRepulseCast();
  virtual void PlayBlinkArrival();
  virtual void PlayHit(const engine::Vec3& direction, float magnitude);
  virtual void PlayElimination();

 private:
  std::vector<engine::Ref<engine::Renderer>> presentationRenderers_;
  engine::Ref<engine::Entity> nameplate_;
  bool localIdentity_ = false;
};

}  // namespace game
