#include "game/netmatch/NetworkMatchDirector.h"

namespace game {

std::int32_t NetworkMatchDirector::GameplayRosterCount() const { return 0; }
bool NetworkMatchDirector::ServerTryStartMatch() { return false; }

}  // namespace game
