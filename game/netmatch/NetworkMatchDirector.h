#pragma once
// Placeholder of the match director (approval, spawning, disconnects), which is not built yet:
// its presence on the network object is read, by the bootstrap, to switch approval on; the
// quick-play close calls its bot fill and its match start.
#include "engine/core/Component.h"

namespace game {

class NetworkMatchDirector : public engine::Component {
 public:
  virtual bool ServerTryStartMatch();
  virtual bool ServerFillQuickPlayRosterWithBots();
};

}  // namespace game
