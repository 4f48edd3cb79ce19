#pragma once
// Whether an online-services request or the teardown of an earlier session is still running,
// per world. The menus consult it before they start anything online. The online layer, which
// owns the request fence and counts the teardowns, installs the answer; until it does (and in
// scenes without online play) nothing is pending.
#include <functional>

namespace game {

class PendingOnlineRequest {
 public:
  static bool IsPending();
  // Replaces the current source; an empty function means nothing is pending.
  static void SetSource(std::function<bool()> source);
  static void ClearSource();
};

}  // namespace game
