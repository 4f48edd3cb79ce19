#pragma once
// What a participant's own components, the bots and the tools ask of the authority that
// simulates the match, beyond IGameplayAuthority. Only the simulating authority implements
// it: reached by casting the IGameplayAuthority a command source is bound to, a failed cast
// means the match is not simulated on this device (an online client's forwarder) and there is
// nothing to ask.
#include "game/contracts/ParticipantId.h"

namespace engine {
class Entity;
}

namespace game {

class ISimulatingAuthority {
 public:
  virtual ~ISimulatingAuthority() = default;
  // The registered participant's object, or null.
  virtual engine::Entity* FindParticipantObject(ParticipantId id) const = 0;
  // The participant's fall or zone check found it outside the arena: in SuddenSkorrun it is
  // eliminated, in survival it is marked exposed to the Void when it lies outside.
  virtual void ReportOutside(ParticipantId id) = 0;
  // Whether the participant could rewind now; changes nothing.
  virtual bool HasValidRewind(ParticipantId id) = 0;
};

}  // namespace game
