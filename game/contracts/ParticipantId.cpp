/*
 * Renders an id as text: 3 gives "3", while -1 or any other negative value gives "Invalid".
 */
#include "game/contracts/ParticipantId.h"

namespace game {

std::string ParticipantId::ToString() const { return IsValid() ? std::to_string(Value) : "Invalid"; }

}  // namespace game
