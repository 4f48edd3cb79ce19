/*
 * Builds one engine world per peer in a single process and runs them in lockstep for the network
 * tests. AddPeer gives each world a transport, a manager and the shared templates, and records the
 * manager's callbacks in the peer's log. The first peer added is the host and the rest are clients
 * by index, so the order of AddPeer calls matters. StartMatch fills up the peers, starts the host
 * before the clients and steps until both sides agree that they are connected. All waiting goes
 * through Step, which moves one clock for everyone.
 */
#include "tests/netcode/NetHarness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "netcode/EnetTransport.h"
#include "netcode/MemoryTransport.h"
#include "netcode/NetworkObject.h"
#include "netcode/NetworkTransform.h"

namespace nettest {

std::uint16_t FreeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  // Binding to port 0 makes the system choose an unused port, and getsockname reads back which
  // one. The socket is then closed so that the host can bind that port itself.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

NetHarness::NetHarness(TransportKind kind, std::uint32_t seed)
    : kind_(kind), network_(std::make_shared<netcode::MemoryNetwork>(seed)) {
  // The memory network is created for every kind, so Step can set its time without checking. Only
  // ENet asks the system for a port.
  port_ = kind == TransportKind::Enet ? FreeUdpPort() : 7777;
}

NetHarness::~NetHarness() {
  // Worlds go in reverse, each inside its own scope.
  while (!peers_.empty()) {
    auto& p = peers_.back();
    {
      engine::World::Scope scope(*p->world);
      // The application was built on the world, so it goes first, while that world is current. The
      // scope must close before the world it refers to is destroyed.
      p->app.reset();
    }
    p->world.reset();
    peers_.pop_back();
  }
}

Peer& NetHarness::AddPeer(const std::string& name, std::function<void(netcode::NetworkManager&)> setup) {
  auto peer = std::make_unique<Peer>();
  engine::WorldOptions options;
  options.logEcho = false;
  options.resourcesDir = resourcesDir;
  peer->world = std::make_unique<engine::World>(options);
  peer->app = std::make_unique<engine::Application>(*peer->world);
  engine::World::Scope scope(*peer->world);
  engine::Scene& scene = peer->world->GetScene();
  engine::Entity& e = scene.CreateEntity("Network " + name);
  if (kind_ == TransportKind::Memory) {
    e.Add<netcode::MemoryTransport>().SetNetwork(network_);
  } else if (kind_ == TransportKind::External) {
    // The test must set makeTransport before adding a peer of this kind; calling an empty
    // std::function throws.
    makeTransport(e, name);
  } else {
    e.Add<netcode::EnetTransport>();
  }
  auto& m = e.Add<netcode::NetworkManager>();
  peer->manager = engine::Ref<netcode::NetworkManager>(&m);
  m.RegisterTemplate("Pawn", [](engine::Scene& s, engine::Transform* parent) {
    engine::Entity& p = s.CreateEntity("Pawn", parent);
    p.Add<netcode::NetworkObject>();
    p.Add<TestPawn>();
    p.Add<netcode::NetworkTransform>();
    return &p;
  });
  m.RegisterTemplate("Hub", [](engine::Scene& s, engine::Transform* parent) {
    engine::Entity& p = s.CreateEntity("Hub", parent);
    p.Add<netcode::NetworkObject>();
    p.Add<TestHub>();
    return &p;
  });
  if (setup) setup(m);
  // Peers are held by unique_ptr, so this pointer, and the reference returned below, stay valid
  // when the vector grows.
  Peer* raw = peer.get();
  m.OnServerStarted.Subscribe([raw] { raw->log.push_back("server started"); });
  m.OnClientConnected.Subscribe([raw](netcode::ClientId id) { raw->log.push_back("connected " + std::to_string(id)); });
  m.OnClientDisconnected.Subscribe([raw](netcode::ClientId id) {
    // The suffix records whether the manager was still listening during the callback, so tests can
    // tell a disconnect reported before the stop from one after it.
    raw->log.push_back("disconnected " + std::to_string(id) + (raw->manager->IsListening() ? " listening" : ""));
    raw->disconnects.push_back(id);
  });
  m.OnClientStopped.Subscribe([raw](bool host) { raw->log.push_back(std::string("client stopped ") + (host ? "host" : "client")); });
  m.OnServerStopped.Subscribe([raw](bool) { raw->log.push_back("server stopped"); });
  m.OnJoinFailed.Subscribe([raw](const netcode::JoinFailure& f) {
    raw->log.push_back("join failed " + std::to_string(static_cast<int>(f.kind)) + " " + f.reason);
  });
  peers_.push_back(std::move(peer));
  return *peers_.back();
}

bool NetHarness::StartHost(Peer& host) {
  auto scope = host.Enter();
  auto* t = host.M().Transport();
  // The real-time kinds listen on loopback, the same address FreeUdpPort probed.
  t->SetConnectionData("127.0.0.1", port_, kind_ != TransportKind::Memory ? "127.0.0.1" : "0.0.0.0");
  return host.M().StartHost();
}

bool NetHarness::StartClient(Peer& client) {
  auto scope = client.Enter();
  client.M().Transport()->SetConnectionData("127.0.0.1", port_);
  return client.M().StartClient();
}

bool NetHarness::StartMatch(int clients) {
  // Without this the loop below would name the first peer, which acts as host, "client0".
  if (peers_.empty()) AddPeer("host");
  while (static_cast<int>(peers_.size()) < clients + 1) AddPeer("client" + std::to_string(peers_.size()));
  if (!StartHost(Host())) return false;
  for (int i = 0; i < clients; ++i) {
    if (!StartClient(Client(static_cast<std::size_t>(i)))) return false;
  }
  return RunUntil(
      [&] {
        for (int i = 0; i < clients; ++i) {
          if (!Client(static_cast<std::size_t>(i)).M().IsConnectedClient()) return false;
        }
        // The host counts itself, so two clients make three ids. Both sides are checked because
        // they may learn of the connection in different frames.
        return Host().M().ConnectedClientsIds().size() == static_cast<std::size_t>(clients + 1);
      },
      15.0);
}

void NetHarness::Step(double dt) {
  now_ += dt;
  // The time is set before any frame runs, so all peers see the same moment within a step. A
  // paused peer misses its frame while the clock moves on, which is how silence builds up.
  network_->SetTime(now_);
  for (auto& p : peers_) {
    if (!p->paused) p->app->Frame(dt);
  }
  // Real sockets need wall time to deliver. Each step simulates about 16.7 ms but sleeps only
  // about 1.5 ms.
  if (kind_ != TransportKind::Memory) std::this_thread::sleep_for(std::chrono::microseconds(1500));
}

void NetHarness::RunFor(double seconds) {
  // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not lose
  // one: 0.3 s gives 18.5, cut to 18.
  const int frames = static_cast<int>(seconds * 60.0 + 0.5);
  for (int i = 0; i < frames; ++i) Step();
}

bool NetHarness::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  const int frames = static_cast<int>(maxSeconds * 60.0 + 0.5);
  for (int i = 0; i < frames; ++i) {
    // Tested before stepping, so a condition that already holds costs no frame; the check after
    // the loop covers the last step.
    if (done()) return true;
    Step();
  }
  return done();
}

TestPawn* NetHarness::SpawnPawn(netcode::ClientId owner, bool player) {
  auto scope = Host().Enter();
  engine::Entity* e = Host().M().Instantiate("Pawn", engine::Vec3(1, 0, 2));
  if (!e) return nullptr;
  auto* object = e->Find<netcode::NetworkObject>();
  const bool ok = player ? object->SpawnAsPlayerObject(owner) : object->SpawnWithOwnership(owner);
  // Null means that either the template or the spawn was refused.
  return ok ? e->Find<TestPawn>() : nullptr;
}

TestPawn* NetHarness::FindPawn(Peer& peer, std::uint32_t objectId) {
  auto scope = peer.Enter();
  // Object ids are shared by all peers, so the host's id finds the local copy. The scope ends on
  // return, so callers enter the peer again before invoking anything on the pawn.
  netcode::NetworkObject* o = peer.M().FindSpawned(objectId);
  return o ? o->Owner().Find<TestPawn>() : nullptr;
}

}  // namespace nettest
