#pragma once
// Placeholder of the connection quality label, which is not built yet: the room screen adds one
// without a label to its own object.
#include "engine/core/Component.h"

namespace game {

class NetworkQualityHud : public engine::Component {};

}  // namespace game
