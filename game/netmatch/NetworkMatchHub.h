#pragma once
// The one replicated object that carries an online match's state to every device: the arena
// snapshot, the mode, the round phase, the roster, the round, the four scores, the intro end, the
// round and match winners, the upgrade deadline and masks, and the quick-play countdown. Only the
// host writes (every Server... call does nothing elsewhere); every device reads through
// Instance(), the spawned hub of its world. The values, their order and the status call are a
// wire format: never reorder them.
//
// BroadcastStatus sends a text from the host to every device, the host included, reliably: each
// shows it on its status label and logs it with "[NetworkMatch] ". When the phase turns to
// Playing, a label still showing a waiting or status text becomes "FIGHT"; any other text (a
// round title, an elimination, a winner) is left.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/ui/Label.h"
#include "game/arena/ArenaSnapshot.h"
#include "game/arena/IArenaStateChannel.h"
#include "game/contracts/GameMode.h"
#include "game/contracts/OnlineMatchLinks.h"
#include "netcode/NetComponent.h"
#include "netcode/RemoteCall.h"
#include "netcode/Replicated.h"

namespace game {

class NetworkMatchHub final : public netcode::NetComponent,
                              public IArenaStateChannel,
                              public INetworkMatchPhaseQuery {
 public:
  static constexpr std::uint32_t BroadcastStatusClientRpcId = 3979727650u;
  static constexpr const char* TypeName = "NetworkMatchHub";
  static constexpr const char* FightText = "FIGHT";

  NetworkMatchHub();

  // The spawned hub of the current world, or null.
  static NetworkMatchHub* Instance();

  // Reading, every device.
  ArenaSnapshot ArenaState() const override { return arenaState.Value(); }
  GameMode Mode() const;
  RoundState Phase() const override;
  std::int32_t ConnectedCount() const { return networkedConnectedCount; }
  std::int32_t OccupiedMask() const { return networkedOccupiedMask; }
  std::int32_t MatchRosterMask() const { return networkedMatchRosterMask; }
  std::int32_t CurrentRound() const { return networkedCurrentRound; }
  double IntroEndsAt() const { return introEndsAt; }
  std::int32_t RoundWinner() const { return roundWinner; }
  std::int32_t MatchWinner() const { return matchWinner; }
  double UpgradeDeadline() const { return upgradeDeadline; }
  std::int32_t UpgradeRequiredMask() const { return upgradeRequiredMask; }
  std::int32_t UpgradeChosenMask() const { return upgradeChosenMask; }
  std::int32_t QuickPlaySeconds() const { return quickPlaySeconds; }
  std::int32_t GetScore(int participantId) const;
  bool IsSlotOccupied(int participantId) const;
  bool IsMatchParticipant(int participantId) const;

  // Writing, the host only.
  void ServerSetArena(const ArenaSnapshot& state) override;
  void ServerBeginIntro(double endsAt);
  void ServerBeginUpgradeSelection(double deadline, std::int32_t requiredMask);
  void ServerSetUpgradeChosenMask(std::int32_t chosenMask);
  void ServerClearUpgradeSelection();
  void ServerPublishMatchResult(std::int32_t winner);
  void ServerClearMatchResult();
  void ServerPublishRoundResult(std::int32_t winner);
  void ServerSetQuickPlaySeconds(std::int32_t seconds);
  void SetPhase(RoundState phase);
  void ServerSetConnectedRoster(std::int32_t connectedCount, std::int32_t occupiedMask);
  void ServerSetMatchRoster(std::int32_t matchRosterMask);
  void ServerSetRound(std::int32_t round);
  void ServerSetScore(int participantId, std::int32_t score);
  void ServerClearScores();
  // The host sends it to every device; an absent text clears the labels.
  void BroadcastStatus(const std::optional<std::string>& message);

  void Configure(engine::Label* configuredStatusLabel);
  engine::Label* StatusLabel() const { return statusLabel.Get(); }

  void OnNetworkSpawn() override;
  void OnNetworkDespawn() override;

  // The replicated values, in wire order.
  netcode::Replicated<ArenaSnapshot> arenaState{this};
  netcode::Replicated<std::int32_t> gameMode{this, 0};
  netcode::Replicated<double> introEndsAt{this, 0.0};
  netcode::Replicated<std::int32_t> roundWinner{this, -2};
  netcode::Replicated<std::int32_t> matchWinner{this, -1};
  netcode::Replicated<double> upgradeDeadline{this, 0.0};
  netcode::Replicated<std::int32_t> upgradeRequiredMask{this, 0};
  netcode::Replicated<std::int32_t> upgradeChosenMask{this, 0};
  netcode::Replicated<std::int32_t> quickPlaySeconds{this, -1};
  netcode::Replicated<std::int32_t> networkedPhase{this, 0};
  netcode::Replicated<std::int32_t> networkedConnectedCount{this, 0};
  netcode::Replicated<std::int32_t> networkedOccupiedMask{this, 0};
  netcode::Replicated<std::int32_t> networkedMatchRosterMask{this, 0};
  netcode::Replicated<std::int32_t> networkedCurrentRound{this, 1};
  netcode::Replicated<std::int32_t> networkedScore0{this, 0};
  netcode::Replicated<std::int32_t> networkedScore1{this, 0};
  netcode::Replicated<std::int32_t> networkedScore2{this, 0};
  netcode::Replicated<std::int32_t> networkedScore3{this, 0};

  engine::Ref<engine::Label> statusLabel;

 private:
  netcode::Replicated<std::int32_t>* ScoreOf(int participantId);
  const netcode::Replicated<std::int32_t>* ScoreOf(int participantId) const;
  engine::Label* ResolveStatusLabel();
  void ReceiveStatus(const std::optional<std::u16string>& message);
  void HandlePhaseChanged(std::int32_t current);

  netcode::RemoteCall<std::optional<std::u16string>> broadcastStatusClientRpc;
  engine::EventToken phaseToken_{};
  bool phaseSubscribed_ = false;
};

}  // namespace game
