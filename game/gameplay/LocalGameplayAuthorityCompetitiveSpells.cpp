// Shield, electric shock and time rewind.
#include "game/gameplay/LocalGameplayAuthority.h"

namespace game {

void LocalGameplayAuthority::TickCompetitiveEffects() {}

bool LocalGameplayAuthority::IsRewindDestinationSafe(ParticipantId id, const engine::Vec3& destination) { return true; }

}  // namespace game
