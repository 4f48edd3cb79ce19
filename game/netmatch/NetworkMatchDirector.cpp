#include "game/netmatch/NetworkMatchDirector.h"

namespace game {

bool NetworkMatchDirector::ServerTryStartMatch() { return false; }
bool NetworkMatchDirector::ServerFillQuickPlayRosterWithBots() { return false; }

}  // namespace game
