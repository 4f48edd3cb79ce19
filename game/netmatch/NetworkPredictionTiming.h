#pragma once
// Each frame lends the owner's prediction its time step once: later moves of the same frame get 0.
#include <cstdint>

namespace game {

struct NetworkPredictionTiming {
  // The value a reset leaves, so the next frame always consumes its step.
  static constexpr std::int32_t NoFrame = INT32_MIN;

  // 0 when `frame` was already consumed; else marks it and returns the delta limited to
  // 0 .. maximum (a negative delta or maximum counts as 0).
  static float ConsumeFrameDelta(std::int32_t frame, std::int32_t& lastConsumedFrame, float deltaTime,
                                 float maximumDelta);
};

}  // namespace game
