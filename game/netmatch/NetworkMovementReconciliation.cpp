/*
 * Measures how far two positions lie apart on the ground, turns such an error into a correction
 * strength and tells when a prediction baseline has to be dropped. The functions hold no state, so
 * a result depends on the arguments alone. Classify gives the raw verdict and AdjustWhileSteering
 * may then soften it, so classification comes first.
 */
#include "game/netmatch/NetworkMovementReconciliation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {

float NetworkMovementReconciliation::PlanarDistance(const engine::Vec3& left, const engine::Vec3& right) {
  // Widening to double keeps the squares of large coordinates from overflowing; (0, 7, 0) and (3,
  // 1, 4) give 5.
  const double dx = static_cast<double>(left.x) - right.x;
  const double dz = static_cast<double>(left.z) - right.z;
  return static_cast<float>(std::sqrt(dx * dx + dz * dz));
}

NetworkMovementCorrection NetworkMovementReconciliation::Classify(float positionError, float ignoreThreshold,
                                                                  float hardThreshold) {
  float error = positionError;
  // A NaN would fail both comparisons below and come out as Smooth.
  if (!std::isfinite(error)) error = std::numeric_limits<float>::max();
  if (error < 0.0f) error = 0.0f;
  const float ignore = ignoreThreshold > 0.0f ? ignoreThreshold : 0.0f;
  // A NaN hard threshold leaves no Smooth band: with ignore at 0.5, an error of 0.5 is already
  // Hard.
  const float hard = std::isnan(hardThreshold) ? ignore : std::max(hardThreshold, ignore);
  if (error < ignore) return NetworkMovementCorrection::None;
  if (error >= hard) return NetworkMovementCorrection::Hard;
  return NetworkMovementCorrection::Smooth;
}

NetworkMovementCorrection NetworkMovementReconciliation::AdjustWhileSteering(NetworkMovementCorrection correction,
                                                                             bool holdingMove,
                                                                             bool requireAuthoritativeReset) {
  if (!holdingMove || requireAuthoritativeReset) return correction;
  switch (correction) {
    case NetworkMovementCorrection::Hard: return NetworkMovementCorrection::Smooth;
    case NetworkMovementCorrection::Smooth: return NetworkMovementCorrection::None;
    default: return correction;
  }
}

bool NetworkMovementReconciliation::RequiresAuthoritativeBaselineReset(std::uint32_t previousEpoch,
                                                                       std::uint32_t receivedEpoch,
                                                                       bool movementControlLocked, bool eliminated) {
  // Testing for inequality, not order, also catches an epoch that wrapped to 0.
  return movementControlLocked || eliminated || previousEpoch != receivedEpoch;
}

}  // namespace game
