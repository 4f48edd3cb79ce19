#pragma once
// What the layers below the network ask of an online match, behind narrow interfaces:
// the spawned match hub's phase, whether the network peer runs, the online session controller's
// leave, and the network bootstrap's stop. The network layer installs the first three for its
// world (they are the hub's, the network manager's and the session controller's instances) and
// its bootstrap carries the fourth; offline every link is empty, which answers "none".
#include "engine/core/Object.h"
#include "game/contracts/GameMode.h"

namespace game {

class INetworkMatchPhaseQuery {
 public:
  virtual ~INetworkMatchPhaseQuery() = default;
  virtual RoundState Phase() const = 0;
};

class INetworkPeerStatusQuery {
 public:
  virtual ~INetworkPeerStatusQuery() = default;
  virtual bool IsListening() const = 0;
  virtual bool IsShuttingDown() const = 0;
};

class IOnlineSessionLeave {
 public:
  virtual ~IOnlineSessionLeave() = default;
  // Tears the session down and returns to the main menu.
  virtual void RequestLeave() = 0;
};

// Found on the scene's network bootstrap.
class INetworkBootstrapStop {
 public:
  virtual ~INetworkBootstrapStop() = default;
  virtual void Stop() = 0;
};

struct OnlineMatchLinks {
  engine::Ref<INetworkMatchPhaseQuery> matchHub;
  engine::Ref<INetworkPeerStatusQuery> networkPeer;
  engine::Ref<IOnlineSessionLeave> sessionController;

  // The current world's links.
  static OnlineMatchLinks& Current();
  // A network peer exists and is listening or shutting down.
  static bool NetworkRunning();
};

}  // namespace game
