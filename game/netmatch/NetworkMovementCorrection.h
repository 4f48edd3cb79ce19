#pragma once
// How the owner's predicted pose was corrected against the host's snapshot.
#include <cstdint>

namespace game {

enum class NetworkMovementCorrection : std::uint8_t { None = 0, Smooth = 1, Hard = 2 };

}  // namespace game
