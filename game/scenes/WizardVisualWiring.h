#pragma once
// The wizard look of "PrototypeArena", as a scene file would hold it: on every participant a
// "VisualRoot" carrying the wizard visual over a placeholder model (with the local human's crest
// on the human's seat), the status anchor, and the nameplate anchor "ParticipantLabel" that
// faces the camera. The visual installs the authored wizard in place of the placeholder when it
// wakes.
#include "game/scenes/PrototypeArenaScene.h"

namespace engine {
class Scene;
}

namespace game {

// Height of the nameplate and status anchor above the participant's centre.
inline constexpr float WizardNameplateHeight = 1.82f;

void WireWizardVisuals(engine::Scene& scene, const PrototypeArenaScene::Objects& objects, bool humanSeat);

}  // namespace game
