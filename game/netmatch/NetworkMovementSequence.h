#pragma once
// Wrap-safe ordering of 32-bit move sequence numbers and server ticks.
#include <cstdint>

namespace game {

struct NetworkMovementSequence {
  // The signed difference candidate - reference is positive.
  static constexpr bool IsNewer(std::uint32_t candidate, std::uint32_t reference) {
    return static_cast<std::int32_t>(candidate - reference) > 0;
  }
};

}  // namespace game
