#pragma once
// A host and clients, one World each, in one process: over the in-memory network (virtual
// clock, link conditions) or over ENet on 127.0.0.1 (a free port). Every peer registers the
// same test templates. Step() runs one frame of every world in turn.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "netcode/MemoryNetwork.h"
#include "netcode/NetworkManager.h"
#include "tests/netcode/TestPawn.h"

namespace nettest {

// External: each world's transport comes from NetHarness::makeTransport (real time, like ENet).
enum class TransportKind { Memory, Enet, External };

struct Peer {
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::Application> app;
  engine::Ref<netcode::NetworkManager> manager;
  std::vector<std::string> log;  // callbacks, in order
  std::vector<netcode::ClientId> disconnects;
  bool paused = false;  // a paused world runs no frames (a frozen or vanished device)
  netcode::NetworkManager& M() { return *manager; }
  engine::World::Scope Enter() { return engine::World::Scope(*world); }
};

class NetHarness {
 public:
  explicit NetHarness(TransportKind kind, std::uint32_t seed = 7);
  ~NetHarness();

  TransportKind Kind() const { return kind_; }
  // Resource folder of the worlds AddPeer makes (none when empty).
  std::string resourcesDir;
  const std::shared_ptr<netcode::MemoryNetwork>& Network() const { return network_; }
  // For TransportKind::External: adds the transport of the peer named `name` to its entity.
  std::function<void(engine::Entity&, const std::string& name)> makeTransport;

  // A world with a manager and a transport; `extraTemplates` adds templates after the usual ones.
  Peer& AddPeer(const std::string& name, std::function<void(netcode::NetworkManager&)> setup = {});
  Peer& Host() { return *peers_.front(); }
  Peer& Client(std::size_t i) { return *peers_.at(i + 1); }
  std::size_t PeerCount() const { return peers_.size(); }

  bool StartHost(Peer& host);
  bool StartClient(Peer& client);
  // Host plus `clients` clients, all connected.
  bool StartMatch(int clients);

  void Step(double dt = 1.0 / 60.0);
  void RunFor(double seconds);
  bool RunUntil(const std::function<bool()>& done, double maxSeconds);
  double Now() const { return now_; }
  std::uint16_t Port() const { return port_; }

  // Spawns a pawn on the host owned by `owner`.
  TestPawn* SpawnPawn(netcode::ClientId owner, bool player = false);
  // The copy of a host object on another peer.
  static TestPawn* FindPawn(Peer& peer, std::uint32_t objectId);

 private:
  TransportKind kind_;
  std::shared_ptr<netcode::MemoryNetwork> network_;
  std::vector<std::unique_ptr<Peer>> peers_;
  double now_ = 0;
  std::uint16_t port_ = 7777;
};

std::uint16_t FreeUdpPort();

}  // namespace nettest
