#include "game/ui/NetworkMatchPauseController.h"

namespace game {

bool NetworkMatchPauseController::BlocksLocalInput() { return false; }

}  // namespace game
