#pragma once
// The simulating authority's events beyond IGameplayAuthority's six: every health change and
// every applied knockback (the knocked-back target's id, also for a knockback of 0). Raised
// inside the call that caused them, after the change. The HUD, the presentation, the online
// host and the tools read them; an online client's forwarder does not implement this.
#include "engine/core/Event.h"
#include "game/contracts/GameplayRecords.h"

namespace game {

class IAuthorityEvents {
 public:
  virtual ~IAuthorityEvents() = default;
  virtual engine::Event<const HealthChangedResult&>& HealthChanged() = 0;
  virtual engine::Event<ParticipantId>& AuthoritativeKnockbackApplied() = 0;
};

}  // namespace game
