/*
 * Carries out one launch request from inside the menu scene. Attach stores the request on a new
 * object, and OnFrame then waits, frame by frame, until it can pass the request to the menu's
 * panel.
 */
#include "game/scenes/OnlineLaunchAction.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/ui/TextField.h"
#include "game/online/OnlineMenuController.h"
#include "game/shell/PendingOnlineRequest.h"

namespace game {

void OnlineLaunchAction::Attach(engine::Scene& scene, const OnlineLaunchRequest& request) {
  if (request.kind == OnlineLaunchRequest::Kind::None) return;
  scene.CreateEntity(ObjectName).AddWith<OnlineLaunchAction>([&](OnlineLaunchAction& a) { a.request = request; });
}

void OnlineLaunchAction::OnFrame() {
  // Both early returns leave `performed_` false, so a pending request or an absent panel only
  // delays the action to a later frame.
  if (performed_ || PendingOnlineRequest::IsPending()) return;
  OnlineMenuController* panel = Owner().GetScene().FindFirst<OnlineMenuController>(true);
  if (!panel) return;
  // Set before the panel is called, so the request is made once whatever its outcome.
  performed_ = true;
  switch (request.kind) {
    case OnlineLaunchRequest::Kind::Create:
      panel->CreateWithSavedLoadout(request.mode, request.arenaId);
      break;
    case OnlineLaunchRequest::Kind::Join:
      // Through the page and its field, as a player types the code and confirms.
      panel->Show();
      panel->ShowJoinPage();
      if (engine::TextField* field = panel->CodeField()) field->SetText(request.code);
      panel->Join();
      break;
    case OnlineLaunchRequest::Kind::Quick:
      panel->BeginQuickPlay();
      break;
    case OnlineLaunchRequest::Kind::None:
      break;
  }
}

}  // namespace game
