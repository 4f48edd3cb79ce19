// Bytes per second per client, down (host to client) and up, UDP payload with ENet's headers,
// for a match of four moving wizards at tick rate 30 over ENet on 127.0.0.1, paced in real time:
// every wizard's pose through the transform sync, a movement snapshot to each remote owner
// every 0.05 s (unreliable), 30 moves a second from each client (reliable), and per-step writes
// of the survival and spell-effect values (most of them unchanged, as in play).
// Goal: at most 4 KB/s down and 2.5 KB/s up per client.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "netcode/EnetTransport.h"
#include "netcode/NetComponent.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"
#include "netcode/NetworkTransform.h"
#include "netcode/RemoteCall.h"
#include "netcode/Replicated.h"

namespace {

using netcode::CallDirection;
using netcode::Delivery;

// Carries the traffic of a networked wizard without its gameplay. The host writes the replicated
// values and sends snapshots, and each owning client sends moves. Both handlers only note what
// arrived, so receiving costs little beyond the network layer's own work.
class BenchWizard final : public netcode::NetComponent {
 public:
  // Both handlers capture this, so a wizard has to stay at its address while calls can still reach
  // it. They touch lastMove and snapshots only when a call arrives, long after those later members
  // have been initialized.
  BenchWizard()
      : netcode::NetComponent("BenchWizard"),
        move(this, 212533448, CallDirection::OwnerToServer, Delivery::Reliable,
             [this](const netcode::CallContext&, const glm::vec2&, const glm::vec3&, const bool&, const std::uint32_t& seq,
                    const std::uint32_t&) { lastMove = seq; }),
        snapshot(this, 1110771532, CallDirection::ServerToOwner, Delivery::Unreliable,
                 [this](const netcode::CallContext&, const glm::vec3&, const glm::quat&, const glm::vec3&,
                        const std::int32_t&, const std::uint32_t&, const std::uint32_t&, const bool&,
                        const std::uint32_t&) { ++snapshots; }) {}

  // The host's step loop lowers x from 100 and keeps y at 0. This value and shieldExpiry change
  // during the run, while the other five are rewritten with the value they already hold.
  netcode::Replicated<glm::vec2> survival{this, glm::vec2(100, 0)};
  netcode::Replicated<double> shieldExpiry{this, 0.0};
  netcode::Replicated<double> reflectionExpiry{this, 0.0};
  netcode::Replicated<glm::vec4> gravity{this};
  netcode::Replicated<double> gravityExpiry{this, 0.0};
  netcode::Replicated<glm::vec4> meteor{this};
  netcode::Replicated<double> meteorImpactAt{this, 0.0};
  // The type list fixes the argument order for the handler in the constructor and for the Invoke
  // in the frame loop, so a change here has to be made in all three places.
  netcode::RemoteCall<glm::vec2, glm::vec3, bool, std::uint32_t, std::uint32_t> move;
  netcode::RemoteCall<glm::vec3, glm::quat, glm::vec3, std::int32_t, std::uint32_t, std::uint32_t, bool, std::uint32_t>
      snapshot;
  std::uint32_t lastMove = 0;
  std::uint64_t snapshots = 0;
};

// The app is built on a reference to the world and is declared after it, so it is destroyed first.
// The two raw pointers refer to components owned by the world's scene and are valid only while
// that world lives.
struct Peer {
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::Application> app;
  netcode::NetworkManager* manager = nullptr;
  netcode::EnetTransport* transport = nullptr;
};

// The scope makes this peer's world current while its components are added. Every peer registers
// the same template under the same name, so host and clients build a wizard from identical
// components.
void MakePeer(Peer& p) {
  p.world = std::make_unique<engine::World>(engine::WorldOptions{.logEcho = false});
  p.app = std::make_unique<engine::Application>(*p.world);
  engine::World::Scope scope(*p.world);
  engine::Entity& e = p.world->GetScene().CreateEntity("Network");
  p.transport = &e.Add<netcode::EnetTransport>();
  p.manager = &e.Add<netcode::NetworkManager>();
  p.manager->RegisterTemplate("Wizard", [](engine::Scene& s, engine::Transform* parent) {
    engine::Entity& w = s.CreateEntity("Wizard", parent);
    w.Add<netcode::NetworkObject>();
    w.Add<BenchWizard>();
    auto& t = w.Add<netcode::NetworkTransform>();
    // At 1.5 rad/s on a radius of 4, a wizard moves about 0.1 units and turns about 1.4 degrees
    // per 1/60 s frame. Both exceed these thresholds, so the pose counts as changed on every tick
    // and the transform sync stays under full load.
    t.PositionThreshold = 0.02f;
    t.RotationThresholdDegrees = 1.0f;
    return &w;
  });
}

// Searches the peer's own spawned objects, so on a client it yields that client's copy and not the
// host's. The result is null when no object of that owner has been spawned there yet, which the
// caller checks before sending moves.
BenchWizard* FindWizard(Peer& p, netcode::ClientId owner) {
  engine::World::Scope scope(*p.world);
  for (netcode::NetworkObject* o : p.manager->SpawnedObjects()) {
    if (o->OwnerClientId() == owner) return o->Owner().Find<BenchWizard>();
  }
  return nullptr;
}

void FourMovingWizards(benchmark::State& state) {
  const double seconds = 10.0;
  double down = 0, up = 0;
  for (auto _ : state) {
    std::vector<Peer> peers(4);
    for (Peer& p : peers) MakePeer(p);
    {
      engine::World::Scope scope(*peers[0].world);
      // Port 0 lets the system pick a free port, so the bench cannot collide with a running
      // server. The real number is known only after StartHost, so BoundPort is read after it and
      // before the clients connect.
      peers[0].transport->SetConnectionData("127.0.0.1", 0, "127.0.0.1");
      peers[0].manager->StartHost();
    }
    const std::uint16_t port = peers[0].transport->BoundPort();
    for (int i = 1; i < 4; ++i) {
      engine::World::Scope scope(*peers[i].world);
      peers[i].transport->SetConnectionData("127.0.0.1", port);
      peers[i].manager->StartClient();
    }
    const double dt = 1.0 / 60.0;
    // All four peers run on this one thread, the host first and then the clients.
    auto frame = [&] {
      for (Peer& p : peers) p.app->Frame(dt);
    };
    // The host's own id counts as one of the four. The short sleep gives the sockets real time to
    // deliver, since frames alone advance only simulated time. The wait ends after 600 rounds at
    // the latest.
    for (int f = 0; f < 600 && peers[0].manager->ConnectedClientsIds().size() < 4; ++f) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::vector<BenchWizard*> hostWizards;
    {
      engine::World::Scope scope(*peers[0].world);
      for (netcode::ClientId id : peers[0].manager->ConnectedClientsIds()) {
        // Spreads the wizards along x: ids 0 to 3 give -6, -2, 2 and 6.
        engine::Entity* e = peers[0].manager->Instantiate("Wizard", engine::Vec3(-6.0f + 4.0f * id, 1.2f, -6.0f));
        e->Find<netcode::NetworkObject>()->SpawnAsPlayerObject(id);
        hostWizards.push_back(e->Find<BenchWizard>());
      }
    }
    // Half a simulated second for the spawns to reach the clients, which must hold their wizards
    // before FindWizard looks for them.
    for (int f = 0; f < 30; ++f) frame();
    // Slot 0 stays null because the host's moves would not cross the network.
    std::vector<BenchWizard*> own(4, nullptr);
    for (int i = 1; i < 4; ++i) own[i] = FindWizard(peers[i], peers[i].manager->LocalClientId());
    // The transport counters are running totals. Subtracting these readings keeps the connection
    // and spawn traffic out of the rates.
    std::vector<std::uint64_t> sent0(4), received0(4);
    for (int i = 1; i < 4; ++i) {
      sent0[i] = peers[i].transport->Counters().bytesSent;
      received0[i] = peers[i].transport->Counters().bytesReceived;
    }

    const auto start = std::chrono::steady_clock::now();
    // All three schedules start at 0 and are therefore due in the first frame. Each advances by
    // its fixed interval rather than from the current time, so frame rounding does not lower the
    // average rate.
    double t = 0, nextSnapshot = 0, nextMove = 0, nextStep = 0;
    std::uint32_t sequence = 0;
    const int frames = static_cast<int>(seconds / dt);
    for (int f = 0; f < frames; ++f) {
      t += dt;
      {
        engine::World::Scope scope(*peers[0].world);
        for (std::size_t w = 0; w < hostWizards.size(); ++w) {
          // Circles of 4 m at about walking speed, facing along the path.
          const float a = static_cast<float>(t * 1.5 + w);
          hostWizards[w]->GetTransform().SetPositionAndRotation(
              engine::Vec3(std::cos(a) * 4.0f, 1.2f, std::sin(a) * 4.0f), glm::angleAxis(-a, engine::Vec3(0, 1, 0)));
        }
        // A 1/60 s frame is shorter than a 0.02 s step, so some frames contain no step: on average
        // five steps fall in six frames.
        while (t >= nextStep) {  // physics steps at 50 Hz
          nextStep += 0.02;
          for (BenchWizard* w : hostWizards) {
            // Counts whole two-second periods, so the values change only when a new one begins. At
            // t = 4.5, hit is 2, survival is 100 - 14 = 86 and the shield expires at 5.5.
            const double hit = std::floor(t / 2.0);
            w->survival = glm::vec2(100.0f - static_cast<float>(std::fmod(hit * 7, 100)), 0);
            w->shieldExpiry = hit * 2.0 + 1.5;
            w->reflectionExpiry = 0.0;
            w->gravity = glm::vec4(0);
            w->gravityExpiry = 0.0;
            w->meteor = glm::vec4(0);
            w->meteorImpactAt = 0.0;
          }
        }
        if (t >= nextSnapshot) {
          nextSnapshot += 0.05;
          // Starts at 1 to skip the host's own wizard, whose owner is not remote.
          for (std::size_t w = 1; w < hostWizards.size(); ++w) {
            auto& tr = hostWizards[w]->GetTransform();
            hostWizards[w]->snapshot.Invoke(tr.Position(), tr.Rotation(), engine::Vec3(3, 0, 0), static_cast<std::int32_t>(w),
                                            sequence, 1u, false, peers[0].manager->ServerTick());
          }
        }
      }
      if (t >= nextMove) {
        nextMove += 1.0 / 30.0;
        ++sequence;
        for (int i = 1; i < 4; ++i) {
          engine::World::Scope scope(*peers[i].world);
          if (own[i]) own[i]->move.Invoke(glm::vec2(0.7f, 0.7f), engine::Vec3(0.7f, 0, 0.7f), true, sequence, 1u);
        }
      }
      frame();
      // Each deadline is computed from the start, so one late frame does not push back the rest:
      // frame 59 is due at 1.0 s. Without this pacing the loop would finish early and the bytes
      // per second would come out too high.
      std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<long long>((f + 1) * dt * 1e6)));
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    down = up = 0;
    // What a client receives is its down traffic and what it sends is its up traffic. Dividing by
    // the measured time, not the planned ten seconds, keeps the rate right if the loop overruns.
    for (int i = 1; i < 4; ++i) {
      down += (peers[i].transport->Counters().bytesReceived - received0[i]) / elapsed;
      up += (peers[i].transport->Counters().bytesSent - sent0[i]) / elapsed;
    }
    down /= 3;
    up /= 3;
    // Each app is torn down with its own world current, before the vector releases the worlds.
    for (Peer& p : peers) {
      engine::World::Scope scope(*p.world);
      p.app.reset();
    }
  }
  state.counters["down_B_per_s_per_client"] = down;
  state.counters["up_B_per_s_per_client"] = up;
}
// One iteration already runs ten seconds in real time. The result lies in the two counters, not in
// the reported duration.
BENCHMARK(FourMovingWizards)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
