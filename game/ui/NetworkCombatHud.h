#pragma once
// Placeholder of the online match HUD, which is not built yet: the developer panel adds it to
// its own object when it is enabled.
#include "engine/core/Component.h"

namespace game {

class NetworkCombatHud : public engine::Component {};

}  // namespace game
