#pragma once
// The network identity of an object built from a registered template
// (NetworkManager::Instantiate). The host spawns it (owned by the host, by a client, or as a
// client's player object), which creates it with its current values on every peer; despawning
// removes it everywhere and, by default, destroys it. An object spawned "with the scene" is
// destroyed by the next scene load; otherwise it is kept across loads.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "netcode/NetTypes.h"

namespace netcode {

class NetComponent;
class NetworkManager;

class NetworkObject final : public engine::Component {
 public:
  std::uint32_t NetworkObjectId() const { return id_; }
  ClientId OwnerClientId() const { return owner_; }
  bool IsSpawned() const { return spawned_; }
  bool IsPlayerObject() const { return playerObject_; }
  bool IsOwner() const;
  bool IsOwnedByServer() const { return owner_ == ServerClientId; }
  // The registered template it was built from; empty for objects the layer did not build.
  const std::string& TemplateName() const { return templateName_; }
  std::int32_t TemplateIndex() const { return templateIndex_; }

  // Host only; false (logged) on a client, when not listening, already spawned, or not built from
  // a template.
  bool Spawn(bool destroyWithScene = true);
  bool SpawnWithOwnership(ClientId owner, bool destroyWithScene = true);
  bool SpawnAsPlayerObject(ClientId owner, bool destroyWithScene = true);
  bool Despawn(bool destroy = true);

  // The network components of this object and its children, in wire order: gathered when the
  // object spawns (or is first asked), less those destroyed since. Kept between reads, so that
  // the send stage may ask every tick; a caller running callbacks over it indexes the returned
  // list afresh at each step, since a callback may respawn the object (which gathers again).
  const std::vector<NetComponent*>& NetComponents();
  // The manager that spawned this object (null while not spawned).
  NetworkManager* SpawningManager() const { return manager_.Get(); }

  void OnDestroyed() override;

 private:
  friend class NetworkManager;
  friend class NetComponent;
  // Per world: how many gathered network components have been destroyed. One object's gathered
  // component may sit under another's too (a nested object), so a loss tells every list.
  struct ComponentLosses {
    std::uint64_t count = 0;
  };
  bool SpawnInternal(ClientId owner, bool playerObject, bool destroyWithScene);
  void GatherComponents();
  void KeepLiveComponents();

  std::uint32_t id_ = 0;
  ClientId owner_ = ServerClientId;
  bool spawned_ = false;
  bool playerObject_ = false;
  bool gathered_ = false;
  std::string templateName_;
  std::int32_t templateIndex_ = -1;
  std::vector<NetComponent*> components_;  // the live ones of componentRefs_, as of losses seen
  std::vector<engine::Ref<NetComponent>> componentRefs_;
  const ComponentLosses* losses_ = nullptr;  // this world's (its stores outlive the scene)
  std::uint64_t lossesSeen_ = 0;
  engine::Ref<NetworkManager> manager_;  // the manager of this object's world while spawned
};

}  // namespace netcode
