/*
 * Runs a services server and a relay inside the test process over one shared store, and gives each
 * player a Device with its own world and app. One loop drives them: RunUntil calls Step, which
 * hands the elapsed real time to each device that isn't paused, one after another. Device methods
 * enter their own world's scope before they look up a current instance, so that the lookup lands
 * on the right player. Frame also records messages and phases as they change, which lets a test
 * check afterwards what was shown in between.
 */
#include "tests/online/RelayRoomFixture.h"

#include <algorithm>
#include <thread>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/ui/Button.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/online/OnlineSessionController.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"
#include "netcode/NetworkManager.h"
#include "services/client/ServicesClient.h"

namespace relaytest {

using game::OnlineMenuState;
using game::OnlineSessionController;

double SecondsSince(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

Device::Device(const std::string& url, bool autoplay) {
  engine::World::Scope scope(*world);
  // The handler keeps this, so a Device must stay at one address while its world lives; the
  // fixture holds devices by unique_ptr for that.
  world->GetLog().MessageReceived.Subscribe(
      [this](const std::string& text, const std::string&, engine::LogType) { log.push_back(text); });
  game::NetworkPrototypeArenaScene::Options options;
  options.view = false;
  options.autoplay = autoplay;
  game::NetworkPrototypeArenaScene::Register(world->Scenes(), options);
  // An empty scene is enough here: leaving a room needs a scene of this name to load, and tests
  // only read the name.
  world->Scenes().Register("MainMenu", [](engine::Scene&) {});
  world->Slot<services::ServicesClient>().SetConfiguredUrl(url);
}

// The app goes first, while its world is still current. The scope must close before the world is
// destroyed, because it refers to that world.
Device::~Device() {
  {
    engine::World::Scope scope(*world);
    app.reset();
  }
  world.reset();
}

// The intent is set before the load so that it is in place when the arena scene starts. A failed
// assertion returns from this helper only; the calling test runs on.
void Device::Enter(const std::function<void()>& setIntent) {
  engine::World::Scope scope(*world);
  setIntent();
  ASSERT_TRUE(world->Scenes().Load("NetworkPrototypeArena"));
}

OnlineSessionController* Device::C() {
  engine::World::Scope scope(*world);
  return OnlineSessionController::Instance();
}

void Device::Frame(double dt) {
  engine::World::Scope scope(*world);
  app->Frame(dt);
  if (OnlineSessionController* c = OnlineSessionController::Instance()) {
    const std::string& m = c->UserMessage();
    // Only changes are stored. A message held for many frames counts once, and so does A, blank,
    // A; but A, B, A gives three entries.
    if (!m.empty() && (messages.empty() || messages.back() != m)) messages.push_back(m);
  }
  if (const game::NetworkMatchHub* hub = game::NetworkMatchHub::Instance()) {
    const game::RoundState phase = hub->Phase();
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
  }
}

OnlineMenuState Device::State() {
  OnlineSessionController* c = C();
  // Without a controller this reads Idle, so waiting for Idle can't tell the two cases apart.
  return c ? c->State() : OnlineMenuState::Idle;
}

netcode::NetworkManager* Device::Peer() {
  engine::World::Scope scope(*world);
  return netcode::NetworkManager::Current();
}

bool Device::InMatchNetwork() {
  netcode::NetworkManager* p = Peer();
  return p && p->IsListening() && !p->IsShuttingDown() && (p->IsHost() || p->IsConnectedClient());
}

int Device::SessionPlayers() {
  engine::World::Scope scope(*world);
  OnlineSessionController* c = OnlineSessionController::Instance();
  // -1 covers both a missing controller and an unknown count, and can't be mistaken for a real
  // number of players.
  return c ? c->SessionPlayerCount().value_or(-1) : -1;
}

std::string Device::SessionId() {
  OnlineSessionController* c = C();
  return c && c->Session() ? c->LocalState().SessionId() : std::string();
}

std::string Device::Scene() {
  engine::World::Scope scope(*world);
  return world->Scenes().ActiveSceneName();
}

game::NetworkMatchDirector* Device::Director() {
  engine::World::Scope scope(*world);
  return world->GetScene().FindFirst<game::NetworkMatchDirector>(true);
}

bool Device::SawPhase(game::RoundState phase) const { return std::find(phases.begin(), phases.end(), phase) != phases.end(); }

// Returns false for a missing or disabled button, so it can be polled until the press goes
// through. The scope stays open during the press, so handlers run in this device's world.
bool Device::Press(const std::string& button) {
  engine::World::Scope scope(*world);
  engine::Entity* object = world->GetScene().Find(button);
  engine::Button* b = object ? object->Find<engine::Button>() : nullptr;
  if (!b || !b->IsInteractable()) return false;
  b->Press();
  return true;
}

void RelayRoomFixture::SetUp() {
  // The server is built first because the relay needs its secret. The url comes last, since the
  // port is read from the started server.
  server = std::make_unique<services::ServicesServer>(services::ServerOptions{}, store);
  services::RelayOptions r;
  r.relaySecret = server->RelaySecret();
  relay = std::make_unique<services::RelayServer>(r, store);
  std::string error;
  ASSERT_TRUE(relay->Start(error)) << error;
  ASSERT_TRUE(server->Start(error)) << error;
  url = "http://127.0.0.1:" + std::to_string(server->Port());
}

void RelayRoomFixture::TearDown() {
  // Devices go first, so they shut down while relay and server are still running.
  devices.clear();
  relay->Stop();
  server->Stop();
}

Device& RelayRoomFixture::Add(bool autoplay) {
  // The vector may move its pointers as it grows, but references returned earlier stay valid until
  // Remove or TearDown.
  devices.push_back(std::make_unique<Device>(url, autoplay));
  return *devices.back();
}

void RelayRoomFixture::Remove(Device& device) {
  std::erase_if(devices, [&](const std::unique_ptr<Device>& d) { return d.get() == &device; });
}

void RelayRoomFixture::Step() {
  const auto now = Clock::now();
  // A stall of 200 ms still advances the game by only 50 ms, so game time can fall behind the
  // real-time limits of RunUntil. Time spent paused isn't made up later either, as last moves on
  // regardless.
  const double dt = std::min(0.05, std::chrono::duration<double>(now - last).count());
  last = now;
  for (auto& d : devices) {
    if (!d->paused) d->Frame(dt);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

bool RelayRoomFixture::RunUntil(const std::function<bool()>& done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (done()) return true;
    Step();
  }
  // One more check after the deadline counts a condition met by the final step, and means that a
  // limit of zero still tests once.
  return done();
}

void RelayRoomFixture::RunFor(double seconds) {
  RunUntil([] { return false; }, seconds);
}

double RelayRoomFixture::StoreNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void RelayRoomFixture::SwapRelayInstance() {
  // Port and pin are read before the old relay is stopped and replaced. The new one takes the same
  // port and secret under another instance id.
  const int port = relay->Port();
  const services::RelayPin old = relay->Pin();
  relay->Stop();
  store.RegisterRelay(old, 0, 0.0, StoreNow());  // gone at once, not after its time-to-live
  services::RelayOptions r;
  r.relaySecret = server->RelaySecret();
  r.listenPort = port;
  r.instanceId = "replacement";
  relay = std::make_unique<services::RelayServer>(r, store);
  std::string error;
  ASSERT_TRUE(relay->Start(error)) << error;
}

bool RelayRoomFixture::QuickJoinOffers(const std::string& sessionId) {
  const std::string probe = "passing-player";
  // This is a real join, so the probe must leave again at once or it would keep a place. False
  // also covers the case where a different session was picked.
  const auto found = store.QuickJoin(probe, {}, StoreNow());
  if (!found.Ok()) return false;
  store.Leave(found.value->id, probe, StoreNow());
  return found.value->id == sessionId;
}

}  // namespace relaytest
