#pragma once
// The network layer's answers to the online HUD's reads: the spawned hub's board, the peer's
// view (role, times, round trips, the spawned participants) and each networked participant's
// view, as small components beside what they read. The board is linked by the hub when it
// spawns and unlinked when it despawns; the peer's view links itself when it wakes; a
// participant's view is added to its object the first time the peer lists it.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/contracts/IOnlineBootstrapView.h"
#include "game/contracts/IOnlineMatchBoard.h"
#include "game/contracts/IOnlineParticipantView.h"
#include "game/contracts/IOnlinePeerView.h"

namespace netcode {
class NetworkManager;
}

namespace game {

class NetworkGameBootstrap;
class NetworkMatchHub;
class NetworkParticipant;

class HubBoardRead final : public engine::Component, public IOnlineMatchBoard {
 public:
  engine::Ref<NetworkMatchHub> hub;
  static void Link(NetworkMatchHub& hub);
  static void Unlink(NetworkMatchHub& hub);

  RoundState Phase() const override;
  std::int32_t PhaseValue() const override;
  std::int32_t ConnectedCount() const override;
  std::int32_t MatchRosterMask() const override;
  bool IsSlotOccupied(int participantId) const override;
  bool IsMatchParticipant(int participantId) const override;
  std::int32_t CurrentRound() const override;
  std::int32_t GetScore(int participantId) const override;
  double IntroEndsAt() const override;
  std::int32_t RoundWinner() const override;
  std::int32_t MatchWinner() const override;
  double UpgradeDeadline() const override;
  std::int32_t UpgradeRequiredMask() const override;
  std::int32_t UpgradeChosenMask() const override;
};

class NetworkPeerView final : public engine::Component, public IOnlinePeerView {
 public:
  void OnWake() override;
  bool IsListening() const override;
  bool IsServer() const override;
  bool IsHost() const override;
  bool IsClient() const override;
  std::uint64_t LocalClientId() const override;
  bool HasTransport() const override;
  double ServerTime() const override;
  std::uint64_t ServerTick() const override;
  float RoundTripMilliseconds(std::uint64_t clientId) const override;
  void ConnectedRemoteClients(std::vector<std::uint64_t>& out) const override;
  void SpawnedParticipants(std::vector<IOnlineParticipantView*>& out) const override;
  std::int32_t ActiveNetworkedProjectiles() const override;

 private:
  netcode::NetworkManager* Peer() const;
};

class NetworkParticipantView final : public engine::Component, public IOnlineParticipantView {
 public:
  engine::Ref<NetworkParticipant> participant;

  engine::Entity& ParticipantObject() const override { return Owner(); }
  bool IsOwner() const override;
  bool IsBot() const override;
  bool IsServer() const override;
  std::uint64_t OwnerClientId() const override;
  ParticipantId Id() const override;
  float ReplicatedImpact() const override;
  bool ReplicatedEliminated() const override;
  bool IsActiveInRound() const override;
  bool HasChosenUpgrade() const override;
  bool TryGetCurrentUpgradeOffer(std::span<Upgrade> destination, std::int32_t& offerId,
                                 std::int32_t& round) const override;
  bool ForwardUpgradeChoice(std::int32_t offerId, std::int32_t choiceIndex) override;
  bool RequestRematch() override;
  void CancelTouchInput() override;
  NetworkPredictionReadout Prediction() const override;
};

// On the bootstrap's object.
class NetworkBootstrapView final : public engine::Component, public IOnlineBootstrapView {
 public:
  const char* TransportModeLabel() const override;
  const char* ConnectionStatusName() const override;
};

}  // namespace game
