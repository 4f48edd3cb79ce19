#pragma once
// What the authority asks of its round driver.
#include "game/contracts/GameplayRecords.h"

namespace game {

class IMatchCommandGate {
 public:
  virtual ~IMatchCommandGate() = default;
  // Whether moves, casts, hits, impact changes and eliminations are accepted now.
  virtual bool CanAcceptGameplayCommands() const = 0;
  // Once per accepted elimination, after the authority's own event.
  virtual void NotifyAuthoritativeParticipantEliminated(const ParticipantEliminatedResult& result) = 0;
};

// A gate that also implements this (and answers true) lets upgrade choices through.
class IUpgradeSelectionGate {
 public:
  virtual ~IUpgradeSelectionGate() = default;
  virtual bool CanAcceptUpgradeChoices() const = 0;
};

}  // namespace game
