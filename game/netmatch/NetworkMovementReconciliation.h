#pragma once
// How far the owner's prediction is from the host's replayed pose and what correction that earns.
#include <cstdint>

#include "engine/core/Math.h"
#include "game/netmatch/NetworkMovementCorrection.h"

namespace game {

struct NetworkMovementReconciliation {
  // Distance on the ground; the height is ignored.
  static float PlanarDistance(const engine::Vec3& left, const engine::Vec3& right);
  // Below `ignoreThreshold` None, at or above `hardThreshold` Hard, else Smooth. A non-finite
  // error counts as the largest float, a negative one as 0; a negative ignore threshold as 0;
  // the hard threshold is at least the ignore threshold.
  static NetworkMovementCorrection Classify(float positionError, float ignoreThreshold, float hardThreshold);
  // While the player holds a move and no reset is required, one step softer: Smooth becomes
  // None, Hard becomes Smooth.
  static NetworkMovementCorrection AdjustWhileSteering(NetworkMovementCorrection correction, bool holdingMove,
                                                       bool requireAuthoritativeReset);
  static bool RequiresAuthoritativeBaselineReset(std::uint32_t previousEpoch, std::uint32_t receivedEpoch,
                                                 bool movementControlLocked, bool eliminated);
};

}  // namespace game
