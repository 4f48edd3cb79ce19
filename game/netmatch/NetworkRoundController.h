#pragma once
// Placeholder of the online round controller: only what the networked participant calls.
#include "engine/core/Component.h"
#include "game/contracts/GameMode.h"
#include "game/contracts/GameplayRecords.h"

namespace game {

class NetworkRoundController : public engine::Component {
 public:
  RoundState State() const { return state_; }
  void SetState(RoundState state) { state_ = state; }
  virtual UpgradeAppliedResult ServerSubmitUpgradeChoice(ParticipantId senderParticipantId,
                                                         const UpgradeChoiceCommand& command);
  virtual bool ServerTryRestartMatch();

 private:
  RoundState state_ = RoundState::Waiting;
};

}  // namespace game
