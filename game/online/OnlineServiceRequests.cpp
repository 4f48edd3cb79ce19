/*
 * Keeps the online bookkeeping in a slot of the current world and reports a request as pending
 * while the fence is busy or a session teardown is still counted.
 */
#include "game/online/OnlineServiceRequests.h"

#include "engine/core/World.h"
#include "game/shell/PendingOnlineRequest.h"

namespace game {

OnlineServiceRequests& OnlineServiceRequests::Current() { return engine::World::Current().Slot<OnlineServiceRequests>(); }

bool OnlineServiceRequests::HasPendingServiceRequest() {
  const OnlineServiceRequests& r = Current();
  return r.requestFence.IsBusy() || r.pendingTeardowns > 0;
}

void OnlineServiceRequests::InstallPendingRequestSource() { PendingOnlineRequest::SetSource(&HasPendingServiceRequest); }

}  // namespace game
