#pragma once
// Placeholder of the match director (approval, spawning, disconnects), which is not built yet:
// its presence on the network object is read, by the bootstrap, to switch approval on; the room
// screen and the developer panel read its roster and ask it to start the match.
#include <cstdint>

#include "engine/core/Component.h"

namespace game {

class NetworkMatchDirector : public engine::Component {
 public:
  virtual std::int32_t GameplayRosterCount() const;
  virtual bool ServerTryStartMatch();
};

}  // namespace game
