#pragma once
// What the online HUD and diagnostics read of this device's network peer: whether it listens,
// its role and client id, the network server time, the transport's round trips, the spawned
// networked participants and the host's active networked projectiles. The network layer links
// its view into its world; without one the peer reads as not running.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace game {

class IOnlineParticipantView;

class IOnlinePeerView {
 public:
  virtual ~IOnlinePeerView() = default;
  virtual bool IsListening() const = 0;
  virtual bool IsServer() const = 0;
  virtual bool IsHost() const = 0;
  virtual bool IsClient() const = 0;
  virtual std::uint64_t LocalClientId() const = 0;
  virtual bool HasTransport() const = 0;
  // Seconds, and the tick it falls in.
  virtual double ServerTime() const = 0;
  virtual std::uint64_t ServerTick() const = 0;
  // Milliseconds to one client (0 for the server), 0 when unknown.
  virtual float RoundTripMilliseconds(std::uint64_t clientId) const = 0;
  // The connected client ids other than the server's.
  virtual void ConnectedRemoteClients(std::vector<std::uint64_t>& out) const = 0;
  // Every spawned networked participant, in the engine's order (`out` is cleared first).
  virtual void SpawnedParticipants(std::vector<IOnlineParticipantView*>& out) const = 0;
  virtual std::int32_t ActiveNetworkedProjectiles() const = 0;
};

// The per-world link; empty once the peer's object is gone.
struct OnlinePeerLink {
  engine::Ref<IOnlinePeerView> peer;

  static IOnlinePeerView* Current() {
    engine::World* world = engine::World::CurrentOrNull();
    const OnlinePeerLink* link = world ? world->FindSlot<OnlinePeerLink>() : nullptr;
    return link ? link->peer.Get() : nullptr;
  }
  static void Set(engine::Ref<IOnlinePeerView> peer) {
    engine::World::Current().Slot<OnlinePeerLink>().peer = std::move(peer);
  }
};

}  // namespace game
