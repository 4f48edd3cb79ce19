#pragma once
// The owner's prediction jumps to where the host put the wizard by a teleport.
#include "engine/core/Math.h"

namespace game {

class PredictedInputBuffer;

struct NetworkBlinkPrediction {
  // Clears the ring when one is given and sets the predicted pose to the destination.
  static void ApplyAuthoritativeDestination(PredictedInputBuffer* predictedInputs, const engine::Vec3& destination,
                                            const engine::Quat& rotation, engine::Vec3& predictedPosition,
                                            engine::Quat& predictedRotation);
};

}  // namespace game
