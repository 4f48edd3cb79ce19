/*
 * Answers a component's questions about role, ownership and spawning, and registers its replicated
 * values and calls. The answers come from the network object that gathered it, or from one found
 * among its parents, and from the manager. Values and calls add themselves from their
 * constructors, so the owner's base part must already be constructed.
 */
#include "netcode/NetComponent.h"

#include <stdexcept>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"
#include "netcode/RemoteCall.h"
#include "netcode/ReplicatedBase.h"

namespace netcode {

NetComponent::NetComponent(std::string typeName) : typeName_(std::move(typeName)) {}
NetComponent::~NetComponent() {
  // Gathered by an object once: the lists that hold it drop it on their next read.
  if (object_.ControlBlock()) ++Owner().GetScene().GetWorld().Slot<NetworkObject::ComponentLosses>().count;
}

NetworkObject* NetComponent::GetNetworkObject() const {
  if (NetworkObject* o = object_.Get()) return o;
  // The parent search serves components no object has gathered yet; one about to be destroyed gets
  // null instead.
  return IsDestroyPending() ? nullptr : Owner().FindInParents<NetworkObject>();
}

NetworkManager* NetComponent::Manager() const {
  // A spawned object's manager is its world's; asking the object spares a world lookup on every
  // replicated write.
  if (const NetworkObject* o = object_.Get()) {
    if (NetworkManager* m = o->SpawningManager()) return m;
  }
  return NetworkManager::Current();
}

bool NetComponent::IsServer() const {
  NetworkManager* m = Manager();
  return m && m->IsServer();
}
bool NetComponent::IsClient() const {
  NetworkManager* m = Manager();
  return m && m->IsClient();
}
bool NetComponent::IsHost() const {
  NetworkManager* m = Manager();
  return m && m->IsHost();
}
bool NetComponent::IsOwner() const {
  NetworkObject* o = GetNetworkObject();
  return o && o->IsOwner();
}
bool NetComponent::IsSpawned() const {
  NetworkObject* o = GetNetworkObject();
  return o && o->IsSpawned();
}
ClientId NetComponent::OwnerId() const {
  NetworkObject* o = GetNetworkObject();
  // Without an object the answer is the host's id, so it can't be told apart from host ownership;
  // use GetNetworkObject for that.
  return o ? o->OwnerClientId() : ServerClientId;
}
std::uint32_t NetComponent::NetworkObjectId() const {
  NetworkObject* o = GetNetworkObject();
  return o ? o->NetworkObjectId() : 0;
}

RemoteCallBase* NetComponent::FindCall(std::uint32_t id) const {
  for (RemoteCallBase* c : calls_) {
    if (c->Id() == id) return c;
  }
  return nullptr;
}

std::size_t NetComponent::AddVariable(ReplicatedBase* variable) {
  // The index is the place in construction order, so reordering a component's replicated members
  // changes their indices.
  variables_.push_back(variable);
  return variables_.size() - 1;
}

void NetComponent::AddCall(RemoteCallBase* call) {
  // Ids need to be unique only within one component. A duplicate throws out of the call's
  // constructor, since FindCall would only ever find the first.
  if (FindCall(call->Id())) {
    throw std::logic_error("Remote call id " + std::to_string(call->Id()) + " registered twice on " + typeName_);
  }
  calls_.push_back(call);
}

ReplicatedBase::ReplicatedBase(NetComponent* owner, ReadPermission read) : owner_(owner), read_(read) {
  index_ = owner_->AddVariable(this);
}

bool ReplicatedBase::CanWrite() const {
  // Before the spawn any peer may write, which lets initial values be set; afterwards a write off
  // the server is refused with a warning.
  if (owner_->IsSpawned() && !owner_->IsServer()) {
    engine::Log::Warning("[Netcode] Only the host writes replicated values (" + owner_->NetTypeName() + " #" +
                         std::to_string(index_) + ").");
    return false;
  }
  return true;
}

RemoteCallBase::RemoteCallBase(NetComponent* owner, std::uint32_t id, CallDirection direction, Delivery delivery)
    : owner_(owner), id_(id), direction_(direction), delivery_(delivery) {
  owner_->AddCall(this);
}

bool RemoteCallBase::Send(const WireWriter& arguments) {
  NetworkManager* m = owner_->Manager();
  if (!m) {
    engine::Log::Error("[Netcode] Call " + std::to_string(id_) + " not sent: no network manager.");
    return false;
  }
  return m->SendCall(*this, arguments);
}

}  // namespace netcode
