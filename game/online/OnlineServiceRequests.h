#pragma once
// The world's one request fence and its count of session leave and delete operations still
// running; both outlive the online arena scene. HasPendingServiceRequest is what the menus and
// the direct network start consult before starting anything online.
#include <cstdint>

#include "game/online/OnlineRequestFence.h"

namespace game {

struct OnlineServiceRequests {
  OnlineRequestFence requestFence;
  std::int32_t pendingTeardowns = 0;

  static OnlineServiceRequests& Current();
  static bool HasPendingServiceRequest();
  // Makes the shell's pending-request seam answer from this world's fence and teardown count.
  static void InstallPendingRequestSource();
};

}  // namespace game
