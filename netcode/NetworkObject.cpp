/*
 * Forwards spawn and despawn requests to the network manager and keeps the object's ordered list
 * of network components. The three spawn calls meet in SpawnInternal, which looks up the current
 * manager, while despawning and ownership checks use the one held in manager_. The component list
 * is gathered once and filtered again when the world's loss count has moved.
 */
#include "netcode/NetworkObject.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "netcode/NetComponent.h"
#include "netcode/NetworkManager.h"

namespace netcode {

// owner_ starts as ServerClientId, so comparing ids alone is not enough: an object not yet spawned
// would count as the host's.
bool NetworkObject::IsOwner() const {
  NetworkManager* m = manager_.Get();
  return spawned_ && m && m->IsListening() && owner_ == m->LocalClientId();
}

bool NetworkObject::Spawn(bool destroyWithScene) { return SpawnInternal(ServerClientId, false, destroyWithScene); }
bool NetworkObject::SpawnWithOwnership(ClientId owner, bool destroyWithScene) {
  return SpawnInternal(owner, false, destroyWithScene);
}
bool NetworkObject::SpawnAsPlayerObject(ClientId owner, bool destroyWithScene) {
  return SpawnInternal(owner, true, destroyWithScene);
}

bool NetworkObject::SpawnInternal(ClientId owner, bool playerObject, bool destroyWithScene) {
  NetworkManager* m = NetworkManager::Current();
  if (!m) {
    engine::Log::Error("[Netcode] Spawn refused: no network manager.");
    return false;
  }
  return m->SpawnObject(*this, owner, playerObject, destroyWithScene);
}

bool NetworkObject::Despawn(bool destroy) {
  NetworkManager* m = manager_.Get();
  if (!m || !spawned_) return false;
  return m->DespawnObject(*this, destroy);
}

void NetworkObject::GatherComponents() {
  componentRefs_.clear();
  std::size_t index = 0;
  for (NetComponent* c : Owner().FindAllInChildren<NetComponent>(true)) {
    c->object_ = engine::Ref<NetworkObject>(this);
    c->componentIndex_ = index++;
    componentRefs_.emplace_back(c);
  }
  gathered_ = true;
  losses_ = &GetScene().GetWorld().Slot<ComponentLosses>();
  KeepLiveComponents();
}

// Refs stay in place, so a loss leaves a gap in componentIndex_ instead of shifting it: of
// components 0, 1 and 2, losing 1 leaves a list of two that still carry 0 and 2.
void NetworkObject::KeepLiveComponents() {
  lossesSeen_ = losses_->count;
  components_.clear();
  for (const auto& r : componentRefs_) {
    if (NetComponent* c = r.Get()) components_.push_back(c);
  }
}

const std::vector<NetComponent*>& NetworkObject::NetComponents() {
  if (!gathered_) {
    GatherComponents();
  } else if (losses_->count != lossesSeen_) {
    KeepLiveComponents();
  }
  return components_;
}

void NetworkObject::OnDestroyed() {
  if (NetworkManager* m = manager_.Get(); m && spawned_) m->ObjectDestroyed(*this);
}

}  // namespace netcode
