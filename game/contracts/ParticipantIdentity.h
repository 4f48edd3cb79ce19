#pragma once
// Carries a participant object's id. Set when the scene is built or by Configure.
#include <cstdint>

#include "engine/core/Component.h"
#include "game/contracts/ParticipantId.h"

namespace game {

class ParticipantIdentity : public engine::Component {
 public:
  std::int32_t participantId = 0;

  ParticipantId Id() const { return ParticipantId(participantId); }
  // Stores the id; a negative id is stored as 0.
  void Configure(ParticipantId id) { participantId = id.Value < 0 ? 0 : id.Value; }
};

}  // namespace game
