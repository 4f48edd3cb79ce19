/*
 * Teaches the component registry how to fill the wizard's part references and renderer list from
 * template fields. Register only hands over a callback, which ties each key to one member of the
 * instance it is given.
 */
#include "game/presentation/WizardCharacterBindings.h"

#include "engine/assets/ComponentRegistry.h"

namespace game {

void WizardCharacterBindings::Register(engine::ComponentRegistry& registry) {
  registry.Register<WizardCharacterBindings>(
      "WizardCharacterBindings", [](WizardCharacterBindings& b, engine::ComponentFields& fields) {
        // Captures the member by reference, so the target lands in the component itself and not in
        // a copy.
        const auto part = [&fields](const char* key, engine::Ref<engine::Entity>& out) {
          fields.Reference(key, [&out](engine::Entity& target) { out = engine::RefTo(&target); });
        };
        part("LeftArm", b.LeftArm);
        part("RightArm", b.RightArm);
        part("OrvelleCore", b.OrvelleCore);
        part("LeftShoulder", b.LeftShoulder);
        part("RightShoulder", b.RightShoulder);
        part("LeftLeg", b.LeftLeg);
        part("RightLeg", b.RightLeg);
        part("PlayerCrest", b.PlayerCrest);
        part("RightHandSpellAnchor", b.RightHandSpellAnchor);
        part("LeftHandSpellAnchor", b.LeftHandSpellAnchor);
        part("ChestSpellAnchor", b.ChestSpellAnchor);
        fields.ReferenceList("Renderers", [&b](engine::Entity& target) {
          // A listed object without a renderer is skipped, so this list can be shorter than the
          // template's.
          if (auto* renderer = target.Find<engine::Renderer>()) b.Renderers.push_back(engine::RefTo(renderer));
        });
      });
}

}  // namespace game
