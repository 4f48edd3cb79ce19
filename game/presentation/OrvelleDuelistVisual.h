#pragma once
// The wizard visual on a participant's visual object (stand-in: the parts the identity
// presentation uses; the model, its motion and its anchors come with the wizard itself).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"
#include "game/gameplay/participant/PlayerElimination.h"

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

 private:
  std::vector<engine::Ref<engine::Renderer>> presentationRenderers_;
  engine::Ref<engine::Entity> nameplate_;
  bool localIdentity_ = false;
};

}  // namespace game
