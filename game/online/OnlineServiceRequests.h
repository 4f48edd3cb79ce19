#pragma once
// The world's one request fence, its count of session leave and delete operations still
// running, and the session controller of the loaded online arena scene; all outlive that scene.
// HasPendingServiceRequest is what the menus and the direct network start consult before
// starting anything online.
#include <cstdint>

#include "engine/core/Object.h"
#include "game/online/OnlineRequestFence.h"

namespace game {

class OnlineSessionController;

struct OnlineServiceRequests {
  OnlineRequestFence requestFence;
  std::int32_t pendingTeardowns = 0;
  // The controller of the loaded online arena scene, or none.
  engine::Ref<OnlineSessionController> instance;

  static OnlineServiceRequests& Current();
  static bool HasPendingServiceRequest();
  // Makes the shell's pending-request seam answer from this world's fence and teardown count.
  static void InstallPendingRequestSource();
};

}  // namespace game
