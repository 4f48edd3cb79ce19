#pragma once
// Recognises the relay's refusal of this member's binding in the engine log: the allocation is
// no longer this device's, so the session is lost and a fresh one is needed.
#include <string_view>

#include "engine/core/Log.h"

namespace game::RelayRecoveryRules {

inline constexpr std::string_view AllocationMismatchMessage =
    "Received error message from Relay: allocation ID client mismatch.";

// Error entries only; an exact, case-sensitive match inside the text.
inline bool RequiresFreshAllocation(std::string_view condition, engine::LogType type) {
  if (type != engine::LogType::Error || condition.empty()) return false;
  return condition.find(AllocationMismatchMessage) != std::string_view::npos;
}

}  // namespace game::RelayRecoveryRules
