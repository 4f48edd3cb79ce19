#pragma once
// Placeholder of the online round controller: only what the networked participant and the match
// director call. It keeps the registered participants (so the director can count them) and shows
// the waiting text while waiting; it starts no match.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/contracts/GameMode.h"
#include "game/contracts/GameplayRecords.h"
#include "game/contracts/ParticipantId.h"
#include "game/gameplay/bots/IOnlineRoundDriver.h"

namespace engine {
class Label;
}

namespace game {

class LocalGameplayAuthority;
class NetworkMatchHub;
class NetworkParticipant;
class SpellUpgradeDefinition;

class NetworkRoundController : public engine::Component, public IOnlineRoundDriver {
 public:
  using Upgrade = std::shared_ptr<const SpellUpgradeDefinition>;

  engine::Ref<LocalGameplayAuthority> gameplayAuthority;
  engine::Ref<engine::Label> statusLabel;
  std::vector<Upgrade> upgradePool;

  RoundState State() const override { return state_; }
  void SetState(RoundState state) { state_ = state; }
  virtual UpgradeAppliedResult ServerSubmitUpgradeChoice(ParticipantId senderParticipantId,
                                                         const UpgradeChoiceCommand& command);
  virtual bool ServerTryRestartMatch();

  virtual void Configure(LocalGameplayAuthority* configuredAuthority, engine::Label* configuredStatusLabel,
                         NetworkMatchHub* configuredMatchHub,
                         std::optional<std::vector<Upgrade>> configuredUpgradePool = std::nullopt);
  virtual int ConnectedParticipantCount();
  virtual void ServerRegisterParticipant(NetworkParticipant* participant, const engine::Vec3& spawnPosition);
  virtual void ServerUnregisterParticipant(ParticipantId participantId);
  void ServerUnregisterParticipant(NetworkParticipant* participant);
  virtual bool ServerTryStartMatch();
  virtual void ServerResetSession();

 protected:
  std::vector<engine::Ref<NetworkParticipant>> participants_;
  engine::Ref<NetworkMatchHub> matchHub_;

 private:
  void PublishWaitingText();
  RoundState state_ = RoundState::Waiting;
};

}  // namespace game
