#pragma once
// Placeholder of the replicated match hub: only the reads the networked participant needs.
#include <cstdint>

#include "game/contracts/GameMode.h"
#include "netcode/NetComponent.h"
#include "netcode/Replicated.h"

namespace game {

class NetworkMatchHub final : public netcode::NetComponent {
 public:
  NetworkMatchHub();
  // The spawned hub of this world, or null.
  static NetworkMatchHub* Instance();

  GameMode Mode() const { return gameMode.Value() == 1 ? GameMode::SuddenSkorrun : GameMode::OrvelleSurvival; }
  RoundState Phase() const { return static_cast<RoundState>(networkedPhase.Value()); }
  void SetPhase(RoundState phase) { networkedPhase = static_cast<std::int32_t>(phase); }
  std::int32_t CurrentRound() const { return networkedCurrentRound.Value(); }

  void OnNetworkSpawn() override;
  void OnNetworkDespawn() override;

  netcode::Replicated<std::int32_t> gameMode{this, 0};
  netcode::Replicated<std::int32_t> networkedPhase{this, 0};
  netcode::Replicated<std::int32_t> networkedCurrentRound{this, 1};
};

}  // namespace game
