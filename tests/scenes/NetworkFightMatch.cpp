/*
 * Runs a host and three clients as separate worlds in one process, joined by one shared in-memory
 * network. The constructor builds every device, starts the host, steps once and then starts the
 * clients; after that, time passes only through Step, which sets the network's clock and then runs
 * a frame on each device. RunFor and RunUntil are loops over Step. Whatever reads or changes a
 * device first enters its world with a scope, since the worlds share one thread.
 */
#include "tests/scenes/NetworkFightMatch.h"

#include <stdexcept>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "netcode/MemoryTransport.h"
#include "netcode/NetworkManager.h"

namespace game::test {

namespace {
constexpr std::uint16_t Port = 7777;
constexpr int Clients = 3;
}  // namespace

NetworkFightMatch::NetworkFightMatch(const netcode::LinkConditions& link, std::uint32_t seed)
    : network_(std::make_shared<netcode::MemoryNetwork>(seed)) {
  network_->SetConditions(link, link);
  // Sized once, before any device is filled. The log handlers below keep pointers into the
  // elements, which a later growth of the vector would leave dangling.
  devices_.resize(Clients + 1);
  for (int i = 0; i <= Clients; ++i) {
    Device& d = devices_[static_cast<std::size_t>(i)];
    engine::WorldOptions options;
    options.logEcho = false;
    options.resourcesDir = ORVELLE_TEST_RESOURCES_DIR;
    d.world = std::make_unique<engine::World>(options);
    d.app = std::make_unique<engine::Application>(*d.world);
    engine::World::Scope scope(*d.world);
    auto* warnings = &d.warnings;
    d.world->GetLog().MessageReceived.Subscribe([warnings](const std::string& text, const std::string&,
                                                           engine::LogType type) {
      // Everything above plain information is kept, so errors land in the list along with
      // warnings.
      if (type != engine::LogType::Info) warnings->push_back(text);
    });
    NetworkPrototypeArenaScene::Options build;
    build.view = false;
    build.autoplay = true;
    // Only the host gets a start count: three clients plus its own seat make four. The clients
    // pass zero.
    build.startAt = i == 0 ? Clients + 1 : 0;
    d.objects = NetworkPrototypeArenaScene::Build(d.world->GetScene(), build);
    // The in-memory link instead of UDP: the peer uses the transport it is given.
    auto& transport = d.objects.network->Add<netcode::MemoryTransport>();
    transport.SetNetwork(network_);
    auto* manager = d.objects.network->Find<netcode::NetworkManager>();
    // Must come before the bootstrap starts, so that the host and the clients start on the
    // in-memory link.
    manager->SetTransport(engine::Ref<netcode::NetworkTransport>(&transport));
    if (i == 0) {
      transport.SetConnectionData("127.0.0.1", Port, "0.0.0.0");
      if (!d.objects.bootstrap->StartHost()) throw std::runtime_error("the host did not start");
    }
  }
  // The clients connect once the host listens.
  Step();
  for (int c = 0; c < Clients; ++c) {
    Device& d = Client(static_cast<std::size_t>(c));
    engine::World::Scope scope(*d.world);
    auto* manager = d.objects.network->Find<netcode::NetworkManager>();
    manager->Transport()->SetConnectionData("127.0.0.1", Port);
    // Throws because a constructor cannot use the test framework's fatal assertions, which return
    // from the function.
    if (!d.objects.bootstrap->StartClient()) throw std::runtime_error("a client did not start");
  }
}

// Takes devices down from the back, so the clients go before the host. Each application is
// destroyed inside its world's scope, and the world only after that scope has closed.
NetworkFightMatch::~NetworkFightMatch() {
  while (!devices_.empty()) {
    Device& d = devices_.back();
    {
      engine::World::Scope scope(*d.world);
      d.app.reset();
    }
    d.world.reset();
    devices_.pop_back();
  }
}

void NetworkFightMatch::Step() {
  constexpr double dt = 1.0 / 60.0;
  now_ += dt;
  // Set before any device runs, so all four see the same link time within a step.
  network_->SetTime(now_);
  for (Device& d : devices_) d.app->Frame(dt);
}

void NetworkFightMatch::RunFor(double seconds) {
  // Adding a half rounds to the nearest frame, so a product just under a whole number does not
  // lose one: 0.5 seconds gives 30.5, cut to 30 frames.
  const int frames = static_cast<int>(seconds * 60.0 + 0.5);
  for (int i = 0; i < frames; ++i) Step();
}

bool NetworkFightMatch::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  const int frames = static_cast<int>(maxSeconds * 60.0 + 0.5);
  // The condition is tested before each step and once more after the last: a limit of 20 seconds
  // allows 1200 steps and 1201 tests. It is called with no world entered here, so it must enter
  // the one it reads.
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    Step();
  }
  return done();
}

NetworkParticipant* NetworkFightMatch::OwnSeat(std::size_t c) {
  Device& d = Client(c);
  engine::World::Scope scope(*d.world);
  for (NetworkParticipant* p : d.world->GetScene().FindAll<NetworkParticipant>()) {
    // The device's scene can hold other players' seats too, so the seat has to be spawned, owned
    // here, not the server's copy and not a bot.
    if (p->IsSpawned() && p->IsOwner() && !p->IsServer() && !p->IsBot()) return p;
  }
  return nullptr;
}

bool NetworkFightMatch::AllSeated() {
  for (std::size_t c = 0; c < Clients; ++c) {
    if (!OwnSeat(c)) return false;
  }
  return true;
}

std::int32_t NetworkFightMatch::HostRound() {
  engine::World::Scope scope(*Host().world);
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  return hub ? hub->CurrentRound() : 0;
}

bool NetworkFightMatch::HostMatchOver() {
  engine::World::Scope scope(*Host().world);
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  return hub && hub->Phase() == RoundState::MatchOver;
}

}  // namespace game::test
