#pragma once
// The touch views of "PrototypeArena", as a scene file would hold them:
//   - every participant's "VisualRoot/ParticipantLabel" anchor (1.82 above the root), and the
//     world's status hook that gives every participant's health its overhead bars when it wakes;
//   - on the HUD canvas ("HUD", made when the scene has none yet) under its "SafeArea": the
//     touch vitals (which hide the old impact read-out "ImpactReadout") and the touch HUD root
//     "TouchHUD" with the movement stick at the bottom-left and four round aim buttons
//     "AimButton0".."AimButton3" at the bottom-right, each with its slot view;
//   - on the human (when it has local input): the aim line "AimIndicator", and the touch input
//     and input switch wired to these views, plus the desktop key finger for --touch.
#include "game/scenes/PrototypeArenaScene.h"

namespace engine {
class Camera;
class Entity;
class Scene;
}  // namespace engine

namespace game {

struct ArenaHudCanvas {
  engine::Entity* canvas = nullptr;
  engine::Entity* safeArea = nullptr;
};

// The scene's "HUD" screen canvas with its "SafeArea" and an event system, made on first call.
ArenaHudCanvas EnsureArenaHudCanvas(engine::Scene& scene);

void BuildTouchHud(engine::Scene& scene, const PrototypeArenaScene::Objects& objects, engine::Camera& camera);

}  // namespace game
