#pragma once
// The wizard look of "PrototypeArena", as a scene file would hold it: on every participant a
// "VisualRoot" carrying the wizard visual over a placeholder model (with the local human's crest
// on the human's seat), the status anchor, and the nameplate anchor "ParticipantLabel" that
// faces the camera. The visual installs the authored wizard in place of the placeholder when it
// wakes.
#include "game/scenes/PrototypeArenaScene.h"

namespace engine {
class Entity;
class Scene;
}  // namespace engine

namespace game {

// Height of the nameplate and status anchor above the participant's centre.
inline constexpr float WizardNameplateHeight = 1.82f;

// The wizard authoring bindings the visual installs from (once per world is enough).
void RegisterWizardBindings(engine::Scene& scene);
// One seat's look; `localHuman` shows the crest.
void WireWizardSeat(engine::Scene& scene, engine::Entity& participant, bool localHuman);
void WireWizardVisuals(engine::Scene& scene, const PrototypeArenaScene::Objects& objects, bool humanSeat);

}  // namespace game
