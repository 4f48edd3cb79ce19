/*
 * Hooks the plain view and the local input into the prototype arena's scene build. Register hands
 * the scene a decorate callback and two projectile callbacks. When the scene calls Decorate with
 * its finished objects, that adds the stage, the views and the rematch shortcut, and then calls
 * AddLocalInput if a human plays.
 */
#include "game/app/ArenaSceneSetup.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/Camera.h"
#include "game/app/RematchShortcut.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/PlayerElimination.h"
#include "game/gameplay/RoundManager.h"
#include "game/input/InputModeController.h"
#include "game/input/MobileInputController.h"
#include "game/input/PlayerInputController.h"
#include "game/presentation/PlainArenaStage.h"
#include "game/presentation/PlainArenaView.h"
#include "game/presentation/PlainParticipantView.h"
#include "game/presentation/PlainProjectileView.h"
#include "game/scenes/PrototypeArenaScene.h"

namespace game {
namespace {

// The walkable top of every ground box and of the fixed platform.
constexpr float FloorHeight = 0.5f;

// Does nothing without an arena and its controller. Other missing objects only cost their own
// part: a null participant gets no view, and no match or round manager means no shortcut.
void Decorate(const PrototypeArenaScene::Objects& objects, bool autoplay) {
  if (!objects.arena || !objects.arenaController) return;
  engine::Scene& scene = objects.arena->GetScene();
  engine::Camera& camera = PlainArenaStage::Build(scene);

  engine::Entity& fixedVisual = PlainArenaView::CreateFixedPlatformVisual(scene);
  objects.arenaController->fixedVisuals = &fixedVisual;
  objects.arena->Add<PlainArenaView>();

  for (PlayerElimination* participant : objects.participants) {
    if (participant) participant->Owner().Add<PlainParticipantView>();
  }
  if (objects.match && objects.roundManager) {
    objects.match->AddWith<RematchShortcut>([&](RematchShortcut& r) { r.roundManager = objects.roundManager; });
  }
  // Input goes to the first participant alone, and only if it is named "Player".
  if (autoplay || objects.participants.empty() || !objects.participants.front()) return;
  engine::Entity& human = objects.participants.front()->Owner();
  if (human.Name() == "Player") ArenaSceneSetup::AddLocalInput(human, &camera.Owner(), FloorHeight);
}

}  // namespace

// Both input sources are added before the mode controller, whose Configure takes their addresses.
// With a null camera, aimCamera keeps its default.
void ArenaSceneSetup::AddLocalInput(engine::Entity& participant, engine::Entity* camera, float floorHeight) {
  auto& keyboard = participant.AddWith<PlayerInputController>([&](PlayerInputController& input) {
    if (camera) input.aimCamera = camera->Find<engine::Camera>();
    input.aimPlaneHeight = floorHeight;
  });
  auto& touch = participant.Add<MobileInputController>();
  participant.AddWith<InputModeController>([&](InputModeController& mode) {
    mode.Configure(&keyboard, &touch, nullptr);
  });
}

void ArenaSceneSetup::Register(engine::SceneLoader& scenes, Options options) {
  PrototypeArenaScene::Options scene;
  scene.autoplay = options.autoplay;
  // autoplay is captured by value because the callback is kept by the scene options and can run
  // after this function has returned.
  scene.decorate = [autoplay = options.autoplay](const PrototypeArenaScene::Objects& objects) {
    Decorate(objects, autoplay);
  };
  scene.dressProjectile = PlainProjectileView::Dress;
  scene.styleProjectile = PlainProjectileView::Style;
  PrototypeArenaScene::Register(scenes, std::move(scene));
}

}  // namespace game
