/*
 * Answers come straight from the netcode components found on or above an object, so no copy of
 * their state can go stale here. OnWake publishes the component under its two contracts, and the
 * reads arrive through those.
 */
#include "game/netmatch/NetworkPeerReads.h"

#include "engine/core/Entity.h"
#include "game/contracts/INetworkedParticipantQuery.h"
#include "game/netmatch/OnlineHudReads.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {

netcode::NetworkManager* NetworkPeerReads::Peer() const { return Find<netcode::NetworkManager>(); }

bool NetworkPeerReads::IsListening() const {
  const netcode::NetworkManager* peer = Peer();
  return peer && peer->IsListening();
}

bool NetworkPeerReads::IsShuttingDown() const {
  const netcode::NetworkManager* peer = Peer();
  return peer && peer->IsShuttingDown();
}

std::optional<ParticipantOwnership> NetworkPeerReads::OwnershipOf(const engine::Entity& participant) const {
  const auto* networked = participant.Find<INetworkedParticipantQuery>();
  const auto* object = participant.FindInParents<netcode::NetworkObject>();
  if (!networked || !object || !object->IsSpawned()) return std::nullopt;
  ParticipantOwnership ownership;
  ownership.isBot = networked->IsBot();
  // A bot's object owned by this device gives isBot true and isLocalOwner false, so it does not
  // pass for the local player's.
  ownership.isLocalOwner = object->IsOwner() && !ownership.isBot;
  return ownership;
}

void NetworkPeerReads::OnWake() {
  OnlineMatchLinks::Current().networkPeer = engine::MakeRef<INetworkPeerStatusQuery>(this);
  INetworkOwnershipQuery::Register(engine::MakeRef<INetworkOwnershipQuery>(this));
  // FindOrAdd keeps a view already on the object instead of adding a second.
  Owner().FindOrAdd<NetworkPeerView>();
}

bool NetworkedObjectStatus::IsSpawnedAndOwnedHere() const {
  const auto* object = Owner().FindInParents<netcode::NetworkObject>();
  return object && object->IsSpawned() && object->IsOwner();
}

}  // namespace game
