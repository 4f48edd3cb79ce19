#pragma once
// Names the parts of the wizard model, on the model's root; every field is set by the model's
// template ("Duelist/OrvelleDuelistVisual"). The visual drives these parts and tints the
// renderers listed here.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/render/Renderer.h"

namespace engine {
class ComponentRegistry;
}

namespace game {

class WizardCharacterBindings : public engine::Component {
 public:
  engine::Ref<engine::Entity> LeftArm;
  engine::Ref<engine::Entity> RightArm;
  engine::Ref<engine::Entity> OrvelleCore;
  engine::Ref<engine::Entity> LeftShoulder;
  engine::Ref<engine::Entity> RightShoulder;
  engine::Ref<engine::Entity> LeftLeg;
  engine::Ref<engine::Entity> RightLeg;
  // Shown only for the local human.
  engine::Ref<engine::Entity> PlayerCrest;
  engine::Ref<engine::Entity> RightHandSpellAnchor;
  engine::Ref<engine::Entity> LeftHandSpellAnchor;
  engine::Ref<engine::Entity> ChestSpellAnchor;
  std::vector<engine::Ref<engine::Renderer>> Renderers;

  // Makes the type known to object templates as "WizardCharacterBindings": each part a child
  // path ("@Body/LeftArm"), "Renderers" a list of paths whose objects carry a renderer.
  static void Register(engine::ComponentRegistry& registry);
};

}  // namespace game
