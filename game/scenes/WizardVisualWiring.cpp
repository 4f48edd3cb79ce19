/*
 * Gives each participant the entity tree that the wizard visual expects, then adds the visual with
 * references into that tree. WireWizardVisuals registers the bindings first and then wires the
 * seats in order; the visual uses both when it wakes, so all of this has to happen before then.
 */
#include "game/scenes/WizardVisualWiring.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/BillboardLabel.h"
#include "game/presentation/OrvelleDuelistVisual.h"
#include "game/presentation/ParticipantVisualFeedback.h"
#include "game/presentation/WizardCharacterBindings.h"

namespace game {
namespace {

// Finds or creates a named child. The position applies only to a new child; an existing one keeps
// its own, such as a label anchor placed by the touch HUD builder.
engine::Entity& ChildOf(engine::Scene& scene, engine::Entity& parent, const char* name, const engine::Vec3& at) {
  if (engine::Entity* existing = parent.FindChild(name)) return *existing;
  engine::Entity& child = scene.CreateEntity(name, &parent.GetTransform());
  child.GetTransform().SetLocalPosition(at);
  return child;
}

}  // namespace

void WireWizardSeat(engine::Scene& scene, engine::Entity& participant, bool localHuman) {
  // The tint of the wizard's accent parts in the seat's colour.
  if (!participant.Find<ParticipantVisualFeedback>()) participant.Add<ParticipantVisualFeedback>();
  engine::Entity& root = ChildOf(scene, participant, "VisualRoot", engine::Vec3(0.0f));
  // Replaced by the authored wizard when the visual wakes; the crest says whose seat it is.
  engine::Entity& placeholder = ChildOf(scene, root, "CharacterModel", engine::Vec3(0.0f));
  engine::Entity& crest = ChildOf(scene, placeholder, "PlayerCrest", engine::Vec3(0.0f));
  // The crest is created on every seat and merely switched off for the others, so the visual's
  // playerCrest reference is always set.
  crest.SetActive(localHuman);
  ChildOf(scene, root, "StatusAnchor", {0.0f, WizardNameplateHeight, 0.0f});
  engine::Entity& label = ChildOf(scene, root, "ParticipantLabel", {0.0f, WizardNameplateHeight, 0.0f});
  if (!label.Find<BillboardLabel>()) {
    label.AddWith<BillboardLabel>([](BillboardLabel& billboard) { billboard.labelHeight = WizardNameplateHeight; });
  }
  // Unlike the components above, the visual is added without looking for an existing one, so wire
  // each participant once.
  root.AddWith<OrvelleDuelistVisual>([&](OrvelleDuelistVisual& visual) {
    visual.characterModel = engine::RefTo(&placeholder);
    visual.playerCrest = engine::RefTo(&crest);
    visual.nameplate = engine::RefTo(&label);
  });
}

void RegisterWizardBindings(engine::Scene& scene) {
  WizardCharacterBindings::Register(scene.GetWorld().Slot<engine::ComponentRegistry>());
}

void WireWizardVisuals(engine::Scene& scene, const PrototypeArenaScene::Objects& objects, bool humanSeat) {
  RegisterWizardBindings(scene);
  for (std::size_t seat = 0; seat < objects.participants.size(); ++seat) {
    if (PlayerElimination* participant = objects.participants[seat]) {
      // A null entry is skipped but still uses up its index, so the crest can only go to seat 0
      // and never slides to the next participant. With humanSeat false, no seat shows it.
      WireWizardSeat(scene, participant->Owner(), humanSeat && seat == 0);
    }
  }
}

}  // namespace game
