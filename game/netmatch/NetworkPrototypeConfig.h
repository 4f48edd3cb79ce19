#pragma once
// The network and online-match constants every part of the networked match takes its numbers
// from, and the four spawn points with their facings (each looks at the arena centre).
#include <cstdint>
#include <string_view>

#include <cmath>

#include "engine/core/Math.h"

namespace game {

class NetworkPrototypeConfig {
 public:
  static constexpr std::uint16_t DefaultPort = 7777;
  static constexpr std::string_view DefaultListenAddress = "0.0.0.0";
  static constexpr std::string_view DefaultConnectAddress = "127.0.0.1";
  static constexpr int MinPlayers = 2;
  static constexpr int MaxPlayers = 4;
  static constexpr int ForceOrbSpellSlot = 0;
  static constexpr int RepulseWaveSpellSlot = 1;
  static constexpr int BlinkStepSpellSlot = 2;
  static constexpr int LockedSpellSlot = 3;
  static constexpr float BlinkSafeArenaExtent = 9.0f;
  static constexpr engine::Vec3 ArenaCenter{0.0f, 0.0f, 0.0f};
  static constexpr double RoundResetDelaySeconds = 2.0;
  static constexpr int RoundWinsToWinMatch = 5;
  static constexpr double UpgradeSelectionTimeoutSeconds = 15.0;
  static constexpr float MatchStartCountdownStepSeconds = 0.75f;
  static constexpr float RoundIntroDurationSeconds = 0.85f;
  static constexpr float MovementSendIntervalSeconds = 1.0f / 30.0f;
  static constexpr float AuthoritativeSnapshotIntervalSeconds = 0.05f;
  static constexpr float MovementInputTimeoutSeconds = 0.25f;
  static constexpr int PredictedInputHistoryCapacity = 128;
  static constexpr float MaximumPredictionDeltaSeconds = 0.1f;
  static constexpr float PositionErrorIgnoreThreshold = 0.25f;
  static constexpr float PositionErrorHardThreshold = 1.5f;
  static constexpr float SmoothVisualCorrectionSpeed = 12.0f;
  static constexpr float HardVisualCorrectionSpeed = 24.0f;
  static constexpr float VisualCorrectionCompleteDistance = 0.005f;
  static constexpr float NetworkTransformPositionThreshold = 0.02f;
  static constexpr float NetworkTransformRotationThresholdDegrees = 1.0f;
  static constexpr int ServerTickRate = 30;
  static constexpr std::uint32_t ProtocolVersion = 12;

  static constexpr engine::Vec3 SpawnPositions[4] = {
      {-6.0f, 1.2f, -6.0f}, {6.0f, 1.2f, -6.0f}, {-6.0f, 1.2f, 6.0f}, {6.0f, 1.2f, 6.0f}};
  static constexpr engine::Vec3 HostSpawnPosition = SpawnPositions[0];
  static constexpr engine::Vec3 ClientSpawnPosition = SpawnPositions[1];

  // Ids 0..3 get their point; any other id (negative ones too) gets entry 0.
  static engine::Vec3 GetSpawnPosition(int participantId);
  // Facing the arena centre on the ground plane; identity when the point is (almost) the centre.
  static engine::Quat GetSpawnRotation(int participantId);
};

}  // namespace game
