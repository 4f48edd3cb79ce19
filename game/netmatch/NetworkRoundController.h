#pragma once
// The round flow of an online match, run on the host: match start and rematch, the round intro
// on network server time, round resolution one physics step after an elimination, the pause
// after a round on game time, the upgrade phase between rounds (deadline on server time), match
// over, and the fall back to waiting when fewer than two roster participants remain. It sits on
// the gameplay authority's object on every device but acts only where the peer is the server;
// for the authority it is the match command gate, the upgrade selection gate and the simulation
// role (only the server simulates), and for the online bots their round driver.
//
//   Waiting          --accepted start-->                         Resetting (intro of round 1)
//   Resetting        --intro end time reached-->                 Playing
//   Playing          --elimination or leave, a step later, resolved--> RoundOver
//   RoundOver        --match resolved with a winner-->           MatchOver
//   RoundOver        --reset delay over, 2+ in the roster-->     UpgradeSelection
//   UpgradeSelection --all chosen or deadline, 2+ in the roster--> Resetting (next round)
//   MatchOver        --accepted rematch-->                       Resetting (intro of round 1)
//   any but Waiting/MatchOver --fewer than 2 in the roster, or no upgrades--> Waiting
//   any              --session reset-->                          Waiting
//
// Status texts go to every device through the spawned hub's broadcast; without one they go to
// this controller's label and the log with "[NetworkRound] ". Only the match roster (fixed at
// the start, shrinking with leaves) plays, scores and gets upgrades.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Label.h"
#include "game/contracts/GameMode.h"
#include "game/contracts/GameplayRecords.h"
#include "game/contracts/IMatchCommandGate.h"
#include "game/contracts/ISimulationRole.h"
#include "game/gameplay/bots/IOnlineRoundDriver.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/netmatch/NetworkUpgradePhase.h"

namespace game {

class LocalGameplayAuthority;
class NetworkMatchHub;
class NetworkParticipant;
class SpellUpgradeDefinition;

class NetworkRoundController : public engine::Component,
                               public IMatchCommandGate,
                               public IUpgradeSelectionGate,
                               public ISimulationRole,
                               public IOnlineRoundDriver {
 public:
  using Upgrade = std::shared_ptr<const SpellUpgradeDefinition>;
  using RandomRange = NetworkUpgradePhase::RandomRange;

  static constexpr const char* NotEnoughPlayersText = "Not enough players. Waiting for players...";
  static constexpr const char* UpgradeConfigurationErrorText = "Upgrade configuration error";
  static constexpr const char* ChooseUpgradeText = "CHOOSE AN UPGRADE";
  static constexpr const char* UpgradeGenerationError = "Unable to generate three authoritative upgrades per participant.";
  static constexpr const char* LogPrefix = "[NetworkRound] ";
  static constexpr int RoundWinsToWinMatch = 5;
  static constexpr double CountdownSeconds = 3 * 0.75;

  // ---- Configured (scene or Configure) --------------------------------------------------------
  engine::Ref<LocalGameplayAuthority> gameplayAuthority;  // found in the scene on wake when unset
  engine::Ref<engine::Label> statusLabel;
  float resetDelaySeconds = 2.0f;                 // game time
  float upgradeSelectionTimeoutSeconds = 15.0f;   // server time; below 0.1 counts as 0.1
  std::vector<Upgrade> upgradePool;               // the shipped upgrade catalog when empty on wake
  // The random source of offers and automatic picks; empty uses the world's.
  RandomRange random;

  NetworkRoundController();
  ~NetworkRoundController() override;

  void OnWake() override;

  // ---- Reads ----------------------------------------------------------------------------------
  RoundState State() const override { return state_; }
  bool CanAcceptGameplayCommands() const override { return state_ == RoundState::Playing; }
  void NotifyAuthoritativeParticipantEliminated(const ParticipantEliminatedResult& result) override;
  bool CanAcceptUpgradeChoices() const override;
  // Only the server simulates.
  bool HasSimulationAuthority() const override { return IsServer(); }
  LocalGameplayAuthority* GameplayAuthority() const;
  std::int32_t CurrentRound() const { return currentRound_; }
  // Drops destroyed entries and counts the registered participants.
  int ConnectedParticipantCount();
  bool IsInMatchRoster(ParticipantId id) const;
  const NetworkUpgradePhase& UpgradePhase() const { return upgradePhase_; }
  std::int32_t NextUpgradeOfferId() const { return nextUpgradeOfferId_; }

  // ---- Set-up ---------------------------------------------------------------------------------
  // Sets the authority, the label and the hub (the pool only when given), becomes the
  // authority's match gate and gives the hub the label.
  void Configure(engine::Ref<LocalGameplayAuthority> configuredAuthority, engine::Ref<engine::Label> configuredStatusLabel,
                 engine::Ref<NetworkMatchHub> configuredMatchHub,
                 std::optional<std::vector<Upgrade>> configuredUpgradePool = std::nullopt);

  // ---- Host operations (nothing on a peer that is not the server) ----------------------------
  virtual void ServerRegisterParticipant(NetworkParticipant* participant, const engine::Vec3& spawnPosition);
  virtual void ServerUnregisterParticipant(NetworkParticipant* participant);
  virtual void ServerUnregisterParticipant(ParticipantId participantId);
  virtual bool ServerTryStartMatch();
  // The rematch of the host's own client: only in MatchOver.
  virtual bool ServerTryRestartMatch();
  virtual void ServerResetSession();
  // The participant's upgrade-choice call, with the sender's registered id.
  virtual UpgradeAppliedResult ServerSubmitUpgradeChoice(ParticipantId senderParticipantId,
                                                         const UpgradeChoiceCommand& command);
  void ServerBeginUpgradeSelection();
  void ServerAutoSelectRemaining();
  static UpgradeAppliedResult RejectUpgrade(const UpgradeChoiceCommand& command, GameplayRejectionReason reason);

  // Stores the phase, publishes it to the hub on the server and re-applies every participant's
  // combat gate. Internal to the flow; tests set it to stage a phase.
  void SetState(RoundState state);

 private:
  bool IsServer() const;
  double ServerTime() const;
  NetworkMatchHub* Hub() const;
  RandomRange Random();
  void BroadcastStatus(const std::string& text);
  void BroadcastWaitingText();
  void DropDestroyed();
  NetworkParticipant* FindParticipant(ParticipantId id) const;
  int RosterParticipantCount() const;
  void FillRosterBuffer();
  void PublishRoster();
  void PublishScores();
  void PublishUpgradeMasks();
  bool TryBeginMatch();
  void ServerBeginRound(bool resetMatch);
  void ResetToSpawn(NetworkParticipant& participant);
  void SetActions(bool enabled, bool rosterOnly);
  void ReturnToWaiting(const std::string& message);
  void StopSequences();
  void StopSequence(engine::SequenceId& id);
  UpgradeAppliedResult ApplyUpgradeChoice(ParticipantId senderParticipantId, const UpgradeChoiceCommand& command);
  void ApplyAutomaticChoice(ParticipantId participantId);

  engine::Sequence IntroSequence();
  engine::Sequence ResolutionSequence();
  engine::Sequence UpgradeSequence();

  std::vector<engine::Ref<NetworkParticipant>> participants_;
  std::vector<std::pair<ParticipantId, engine::Vec3>> spawnPositions_;
  std::vector<engine::Ref<PlayerElimination>> eliminationBuffer_;
  std::vector<ParticipantId> rosterBuffer_;
  std::vector<ParticipantId> matchRoster_;
  std::vector<ParticipantId> spawnOrderBuffer_;
  NetworkUpgradePhase upgradePhase_;
  engine::Ref<NetworkMatchHub> matchHub_;
  engine::SequenceId resolutionSequence_ = 0;
  engine::SequenceId introSequence_ = 0;
  engine::SequenceId upgradeSequence_ = 0;
  RoundState state_ = RoundState::Waiting;
  std::int32_t currentRound_ = 1;
  std::int32_t nextUpgradeOfferId_ = 1;
};

}  // namespace game
