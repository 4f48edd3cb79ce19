#pragma once
// Placeholder of the match director (approval, spawning, disconnects), which is not built yet:
// only its presence on the network object is read, by the bootstrap, to switch approval on.
#include "engine/core/Component.h"

namespace game {

class NetworkMatchDirector : public engine::Component {};

}  // namespace game
