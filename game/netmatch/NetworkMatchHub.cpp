#include "game/netmatch/NetworkMatchHub.h"

#include "engine/core/World.h"

namespace game {

namespace {
struct HubSlot {
  engine::Ref<NetworkMatchHub> hub;
};
}  // namespace

NetworkMatchHub::NetworkMatchHub() : netcode::NetComponent("NetworkMatchHub") {}

NetworkMatchHub* NetworkMatchHub::Instance() { return engine::World::Current().Slot<HubSlot>().hub.Get(); }

void NetworkMatchHub::OnNetworkSpawn() { engine::World::Current().Slot<HubSlot>().hub = engine::Ref<NetworkMatchHub>(this); }

void NetworkMatchHub::OnNetworkDespawn() {
  auto& slot = engine::World::Current().Slot<HubSlot>();
  if (slot.hub.Get() == this) slot.hub = {};
}

}  // namespace game
