// Private rooms end to end: a host and clients, one world each with the real network arena
// scene, through an in-process services server and its relay, in real time. The session
// controller asks the real client; the client's relay option starts each peer over the relay.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/online/OnlineSessionController.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"
#include "game/shell/OnlineSessionIntent.h"
#include "netcode/NetworkManager.h"
#include "services/client/ServicesClient.h"
#include "services/server/MemorySessionStore.h"
#include "services/server/RelayServer.h"
#include "services/server/ServicesServer.h"

namespace {

using game::OnlineMenuState;
using game::OnlineSessionController;
using Clock = std::chrono::steady_clock;

struct Device {
  std::unique_ptr<engine::World> world = std::make_unique<engine::World>(engine::WorldOptions{.logEcho = false});
  std::unique_ptr<engine::Application> app = std::make_unique<engine::Application>(*world);
  std::vector<std::string> messages;  // the controller's player messages, in order, no repeats
  std::vector<std::string> log;

  explicit Device(const std::string& url) {
    engine::World::Scope scope(*world);
    world->GetLog().MessageReceived.Subscribe(
        [this](const std::string& text, const std::string&, engine::LogType) { log.push_back(text); });
    game::NetworkPrototypeArenaScene::Options options;
    options.view = false;
    game::NetworkPrototypeArenaScene::Register(world->Scenes(), options);
    world->Scenes().Register("MainMenu", [](engine::Scene&) {});
    world->Slot<services::ServicesClient>().SetConfiguredUrl(url);
  }
  ~Device() {
    {
      engine::World::Scope scope(*world);
      app.reset();
    }
    world.reset();
  }
  void Enter(const std::function<void()>& setIntent) {
    engine::World::Scope scope(*world);
    setIntent();
    ASSERT_TRUE(world->Scenes().Load("NetworkPrototypeArena"));
  }
  OnlineSessionController* C() {
    engine::World::Scope scope(*world);
    return OnlineSessionController::Instance();
  }
  void Frame(double dt) {
    engine::World::Scope scope(*world);
    app->Frame(dt);
    if (OnlineSessionController* c = OnlineSessionController::Instance()) {
      const std::string& m = c->UserMessage();
      if (!m.empty() && (messages.empty() || messages.back() != m)) messages.push_back(m);
    }
  }
  OnlineMenuState State() {
    OnlineSessionController* c = C();
    return c ? c->State() : OnlineMenuState::Idle;
  }
  netcode::NetworkManager* Peer() {
    engine::World::Scope scope(*world);
    return netcode::NetworkManager::Current();
  }
  int SessionPlayers() {
    engine::World::Scope scope(*world);
    OnlineSessionController* c = OnlineSessionController::Instance();
    return c ? c->SessionPlayerCount().value_or(-1) : -1;
  }
  std::string Scene() {
    engine::World::Scope scope(*world);
    return world->Scenes().ActiveSceneName();
  }
};

struct RelayRoomFixture : ::testing::Test {
  services::MemorySessionStore store;
  std::unique_ptr<services::ServicesServer> server;
  std::unique_ptr<services::RelayServer> relay;
  std::string url;
  std::vector<std::unique_ptr<Device>> devices;
  Clock::time_point last = Clock::now();

  void SetUp() override {
    server = std::make_unique<services::ServicesServer>(services::ServerOptions{}, store);
    services::RelayOptions r;
    r.relaySecret = server->RelaySecret();
    relay = std::make_unique<services::RelayServer>(r, store);
    std::string error;
    ASSERT_TRUE(relay->Start(error)) << error;
    ASSERT_TRUE(server->Start(error)) << error;
    url = "http://127.0.0.1:" + std::to_string(server->Port());
  }
  void TearDown() override {
    devices.clear();
    relay->Stop();
    server->Stop();
  }
  Device& Add() {
    devices.push_back(std::make_unique<Device>(url));
    return *devices.back();
  }
  void Step() {
    const auto now = Clock::now();
    const double dt = std::min(0.05, std::chrono::duration<double>(now - last).count());
    last = now;
    for (auto& d : devices) d->Frame(dt);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  void RunFor(double seconds) {
    RunUntil([] { return false; }, seconds);
  }
};

TEST_F(RelayRoomFixture, CreateJoinByCodeOverTheRelayThenFullThenLeaves) {
  Device& host = Add();
  host.Enter([] { game::OnlineSessionIntent::SetCreate(game::GameMode::OrvelleSurvival); });
  ASSERT_TRUE(RunUntil([&] { return host.State() == OnlineMenuState::Connected; }, 10.0)) << static_cast<int>(host.State());
  ASSERT_TRUE(host.Peer()->IsHost());
  std::string code = host.C()->LocalState().SessionCode();
  ASSERT_EQ(code.size(), 6u);
  // Typed in lower case with a blank inside.
  std::string typed = code.substr(0, 3) + " " + code.substr(3);
  std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });

  std::vector<Device*> clients;
  for (int i = 0; i < 3; ++i) {
    Device& c = Add();
    c.Enter([&] { game::OnlineSessionIntent::SetJoin(typed); });
    clients.push_back(&c);
  }
  ASSERT_TRUE(RunUntil(
      [&] {
        return std::all_of(clients.begin(), clients.end(), [](Device* c) {
          return c->State() == OnlineMenuState::Connected && c->Peer()->IsConnectedClient();
        });
      },
      20.0));
  EXPECT_TRUE(RunUntil([&] { return host.Peer()->ConnectedClientsIds().size() == 4u; }, 5.0));
  EXPECT_TRUE(RunUntil([&] { return host.SessionPlayers() == 4; }, 5.0));

  Device& fifth = Add();
  fifth.Enter([&] { game::OnlineSessionIntent::SetJoin(code); });
  ASSERT_TRUE(RunUntil([&] { return fifth.State() == OnlineMenuState::Error; }, 10.0));
  EXPECT_EQ(fifth.C()->UserMessage(), "ROOM IS FULL");

  // A client's leave lowers every count and takes it back to the Play screen.
  {
    engine::World::Scope scope(*clients[2]->world);
    clients[2]->C()->RequestLeave();
  }
  ASSERT_TRUE(RunUntil([&] { return clients[2]->Scene() == "MainMenu"; }, 5.0));
  EXPECT_TRUE(RunUntil([&] { return host.SessionPlayers() == 3 && clients[0]->SessionPlayers() == 3; }, 6.0));
  EXPECT_TRUE(RunUntil([&] { return host.Peer()->ConnectedClientsIds().size() == 3u; }, 6.0));

  // The host's leave ends the room: each remaining client shows one loss message.
  {
    engine::World::Scope scope(*host.world);
    host.C()->RequestLeave();
  }
  ASSERT_TRUE(RunUntil([&] { return clients[0]->State() == OnlineMenuState::Error && clients[1]->State() == OnlineMenuState::Error; },
                       10.0));
  RunFor(1.0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(clients[i]->messages.size(), 1u) << i;
    // Which signal comes first decides the text: the session's end, the host's goodbye, or (on a
    // loaded machine) the relay ending the binding of the ended session as a transport failure.
    const std::string& m = clients[i]->messages[0];
    EXPECT_TRUE(m == "SESSION ENDED" || m == "HOST DISCONNECTED" || m == "COULD NOT CONNECT") << m;
    EXPECT_FALSE(clients[i]->Peer()->IsListening());
  }
  EXPECT_EQ(host.Scene(), "MainMenu");
  // No relay or bearer token in any log.
  for (auto& d : devices) {
    for (const auto& line : d->log) EXPECT_EQ(line.find("token\":\""), std::string::npos) << line;
  }
}

TEST_F(RelayRoomFixture, QuickPlayFindsTheOpenSessionAndAQuittingHostLeavesNothingToFind) {
  Device& first = Add();
  first.Enter([] { game::OnlineSessionIntent::SetQuickPlay(); });
  // Three empty searches, then its own session.
  ASSERT_TRUE(RunUntil([&] { return first.State() == OnlineMenuState::WaitingForQuickPlayPlayers && first.Peer()->IsHost(); }, 10.0))
      << static_cast<int>(first.State());
  const std::string firstSession = first.C()->LocalState().SessionId();
  Device& second = Add();
  second.Enter([] { game::OnlineSessionIntent::SetQuickPlay(); });
  ASSERT_TRUE(RunUntil([&] { return second.State() == OnlineMenuState::WaitingForQuickPlayPlayers && second.Peer()->IsConnectedClient(); }, 10.0))
      << static_cast<int>(second.State());
  EXPECT_EQ(second.C()->LocalState().SessionId(), firstSession);
  EXPECT_FALSE(second.C()->LocalState().IsSessionHost());
  EXPECT_TRUE(RunUntil([&] { return first.SessionPlayers() == 2; }, 5.0));

  // The host's application quits: the network stops, the session is not left.
  {
    engine::World::Scope scope(*first.world);
    first.app->NotifyQuit();
  }
  Step();
  EXPECT_FALSE(first.Peer()->IsListening() && !first.Peer()->IsShuttingDown() && first.Peer()->IsHost());
  EXPECT_EQ(first.C()->Session(), nullptr);
  const auto quitAt = Clock::now();
  // The others see the host go.
  ASSERT_TRUE(RunUntil([&] { return !second.messages.empty(); }, 8.0));
  EXPECT_TRUE(second.messages[0] == "SESSION ENDED" || second.messages[0] == "HOST DISCONNECTED") << second.messages[0];
  devices.erase(devices.begin());  // that device is gone

  // Once the host has stopped heartbeating its session is no longer offered.
  RunUntil([] { return false; }, std::max(0.0, 5.0 - std::chrono::duration<double>(Clock::now() - quitAt).count()));
  Device& third = Add();
  third.Enter([] { game::OnlineSessionIntent::SetQuickPlay(); });
  ASSERT_TRUE(RunUntil([&] { return third.C() && third.C()->Session() && third.Peer()->IsListening(); }, 10.0));
  EXPECT_NE(third.C()->LocalState().SessionId(), firstSession);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - quitAt).count(), 15.0);
  // The player the host left is in a new session too, never back in the dead one.
  ASSERT_TRUE(RunUntil([&] { return second.C()->Session() && second.Peer()->IsListening() &&
                                    (second.Peer()->IsHost() || second.Peer()->IsConnectedClient()); },
                       std::max(0.5, 15.0 - std::chrono::duration<double>(Clock::now() - quitAt).count())));
  EXPECT_NE(second.C()->LocalState().SessionId(), firstSession);
  ASSERT_GE(second.messages.size(), 2u);
  EXPECT_EQ(second.messages[1], OnlineSessionController::HostLeftRequeueText);
}

}  // namespace
