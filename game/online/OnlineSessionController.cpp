#include "game/online/OnlineSessionController.h"

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/shell/PendingOnlineRequest.h"

namespace game {

OnlineSessionController* OnlineSessionController::Instance() {
  return engine::World::Current().GetScene().FindFirst<OnlineSessionController>(true);
}

bool OnlineSessionController::HasPendingServiceRequest() { return PendingOnlineRequest::IsPending(); }

void OnlineSessionController::RetryLastRequest() {}
void OnlineSessionController::RequestLeave() {}
void OnlineSessionController::ReturnToMenuAfterHostLoss() {}

}  // namespace game
