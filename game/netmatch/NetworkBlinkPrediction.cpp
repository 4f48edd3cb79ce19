/*
 * Moves the owner's predicted pose straight to a given destination, without blending.
 */
#include "game/netmatch/NetworkBlinkPrediction.h"

#include "game/netmatch/PredictedInputBuffer.h"

namespace game {

void NetworkBlinkPrediction::ApplyAuthoritativeDestination(PredictedInputBuffer* predictedInputs,
                                                           const engine::Vec3& destination,
                                                           const engine::Quat& rotation,
                                                           engine::Vec3& predictedPosition,
                                                           engine::Quat& predictedRotation) {
  // Inputs stored before the jump belong to the old place, so they are dropped; a null buffer
  // skips just this step.
  if (predictedInputs) predictedInputs->Clear();
  predictedPosition = destination;
  predictedRotation = rotation;
}

}  // namespace game
