#pragma once
// Base of every component whose state or calls travel over the network. Its replicated values
// and calls register themselves in declaration order when they are constructed; that order, the
// type name and the call ids are the component's wire table (part of the configuration hash).
// The object it sits on (or an ancestor) carries the NetworkObject.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "netcode/NetTypes.h"

namespace netcode {

class NetworkManager;
class NetworkObject;
class ReplicatedBase;
class RemoteCallBase;

class NetComponent : public engine::Component {
 public:
  // `typeName` is the component's stable name in the wire table ("NetworkMatchHub").
  explicit NetComponent(std::string typeName);
  ~NetComponent() override;

  const std::string& NetTypeName() const { return typeName_; }

  bool IsServer() const;
  bool IsClient() const;
  bool IsHost() const;
  bool IsOwner() const;
  bool IsSpawned() const;
  ClientId OwnerId() const;
  std::uint32_t NetworkObjectId() const;
  NetworkObject* GetNetworkObject() const;
  NetworkManager* Manager() const;

  // Every peer: after the object and its values exist / before it goes.
  virtual void OnNetworkSpawn() {}
  virtual void OnNetworkDespawn() {}
  // Host, once per network tick before anything is sent (pose sampling).
  virtual void OnNetworkTick() {}

  const std::vector<ReplicatedBase*>& Variables() const { return variables_; }
  const std::vector<RemoteCallBase*>& Calls() const { return calls_; }
  RemoteCallBase* FindCall(std::uint32_t id) const;
  // Index of this component within its object's network components (set when spawned).
  std::size_t ComponentIndex() const { return componentIndex_; }

 private:
  friend class ReplicatedBase;
  friend class RemoteCallBase;
  friend class NetworkObject;
  std::size_t AddVariable(ReplicatedBase* variable);
  void AddCall(RemoteCallBase* call);

  std::string typeName_;
  std::vector<ReplicatedBase*> variables_;
  std::vector<RemoteCallBase*> calls_;
  engine::Ref<NetworkObject> object_;  // set by the object when it gathers its components
  std::size_t componentIndex_ = 0;
};

}  // namespace netcode
