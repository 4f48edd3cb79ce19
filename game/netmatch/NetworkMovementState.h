#pragma once
// The movement loop's state of one networked participant: the owner's prediction (its input
// ring, timing, predicted and rendered pose, correction offset) and the host's intake of that
// owner's moves (sequence tracker, epoch, acknowledgement, silent-owner switch, snapshot time).
#include <cstdint>

#include "engine/core/Math.h"
#include "game/netmatch/MovementSequenceTracker.h"
#include "game/netmatch/NetworkMovementCorrection.h"
#include "game/netmatch/NetworkMovementMetrics.h"
#include "game/netmatch/NetworkPredictionTiming.h"
#include "game/netmatch/NetworkPrototypeConfig.h"
#include "game/netmatch/PredictedInputBuffer.h"

namespace game {

struct NetworkMovementState {
  // ---- Owner ----
  PredictedInputBuffer predictedInputs{NetworkPrototypeConfig::PredictedInputHistoryCapacity};
  NetworkMovementMetrics movementMetrics;
  // The same figures classified before the steering adjustment (what steering hides).
  NetworkMovementMetrics unadjustedMetrics;
  double nextMoveSendTime = 0.0;
  float unsentPredictionDelta = 0.0f;
  std::int32_t lastPredictionFrame = NetworkPredictionTiming::NoFrame;
  engine::Vec2 lastSentMovement{0.0f};
  // On the host: the last aim accepted from the owner.
  engine::Vec3 lastSentAim{0.0f, 0.0f, 1.0f};
  engine::Vec2 currentPredictedMovement{0.0f};
  engine::Vec3 currentPredictedAim{0.0f, 0.0f, 1.0f};
  bool currentPredictedAiming = false;
  bool predictionInitialized = false;
  bool predictionBlockedByAuthority = false;
  bool interrupted = false;
  engine::Vec3 predictedPosition{0.0f};
  engine::Quat predictedRotation = engine::IdentityRotation();
  engine::Vec3 renderedPosition{0.0f};
  engine::Quat renderedRotation = engine::IdentityRotation();
  engine::Vec3 visualCorrectionOffset{0.0f};
  std::uint32_t latestSentInputSequence = 0;
  std::uint32_t lastAcknowledgedInputSequence = 0;
  std::uint32_t lastReceivedMovementEpoch = 0;
  std::uint32_t lastReceivedServerTick = 0;
  float lastPositionError = 0.0f;
  NetworkMovementCorrection lastCorrection = NetworkMovementCorrection::None;

  // ---- Host ----
  MovementSequenceTracker serverMoveSequence;
  std::uint32_t serverSnapshotAcknowledgedSequence = 0;
  bool serverRemoteInputActive = false;
  double serverLastMoveReceiveTime = 0.0;
  double nextServerSnapshotTime = 0.0;
};

}  // namespace game
