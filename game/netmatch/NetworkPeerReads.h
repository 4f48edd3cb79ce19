#pragma once
// The network peer's answers to the reads of the layers below, on the network object beside the
// peer: whether it listens or shuts down (OnlineMatchLinks) and who plays a participant object
// (INetworkOwnershipQuery): this device owns it and it is no bot, or a bot plays it. It links
// itself into its world when it wakes; the links read empty once its object is gone.
#include <optional>

#include "engine/core/Component.h"
#include "game/contracts/INetworkOwnershipQuery.h"
#include "game/contracts/INetworkedObject.h"
#include "game/contracts/OnlineMatchLinks.h"

namespace netcode {
class NetworkManager;
}

namespace game {

class NetworkPeerReads final : public engine::Component,
                               public INetworkPeerStatusQuery,
                               public INetworkOwnershipQuery {
 public:
  bool IsListening() const override;
  bool IsShuttingDown() const override;
  // None for an object without a networked participant, or one not spawned.
  std::optional<ParticipantOwnership> OwnershipOf(const engine::Entity& participant) const override;

  void OnWake() override;

 private:
  netcode::NetworkManager* Peer() const;
};

// On each networked object: whether it is spawned and owned by this device.
class NetworkedObjectStatus final : public engine::Component, public INetworkedObject {
 public:
  bool IsSpawnedAndOwnedHere() const override;
};

}  // namespace game
