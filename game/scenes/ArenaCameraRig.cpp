#include "game/scenes/ArenaCameraRig.h"

#include "engine/core/Entity.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/presentation/CameraShakeController.h"
#include "game/presentation/EliminationSpectatorController.h"
#include "game/ui/EliminationSpectatorScreen.h"

namespace game {
namespace {

// Higher and steeper than the component's default: with the stage's 45° view it shows about 7
// units behind the wizard, 13 ahead and 14 to either side at 16:9 (more on wider phones), so an
// opponent at casting range is on screen from every side, and the wizard still stands tall.
constexpr engine::Vec3 FollowOffset{0.0f, 13.0f, -8.0f};

}  // namespace

void WireArenaCamera(const PrototypeArenaScene::Objects& objects, engine::Entity& camera) {
  engine::Entity* start = nullptr;
  if (!objects.participants.empty() && objects.participants.front()) {
    start = &EliminationSpectatorController::PresentationTarget(*objects.participants.front());
  }
  camera.Add<CameraShakeController>();
  camera.Add<EliminationSpectatorScreen>();
  auto& follow = camera.AddWith<ArenaCameraController>([&](ArenaCameraController& c) {
    c.target = start;
    c.offset = FollowOffset;
  });
  camera.Add<EliminationSpectatorController>();
  if (!start) return;
  const engine::Vec3 focus = start->GetTransform().Position();
  const engine::Vec3 eye = focus + follow.offset;
  camera.GetTransform().SetPositionAndRotation(eye, engine::LookRotation(focus + follow.lookAtOffset - eye));
}

}  // namespace game
