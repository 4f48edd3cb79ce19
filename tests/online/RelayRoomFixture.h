#pragma once
// Online play end to end in one process: devices, one world each with the real network arena
// scene, against an in-process services server and its relay, in real time. The session
// controller asks the real client; the client's relay option starts each peer over the relay.
// A device's frames follow the wall clock (at most 50 ms each), as a phone's would.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/World.h"
#include "game/contracts/GameMode.h"
#include "game/online/OnlineMenuStateMachine.h"
#include "services/server/MemorySessionStore.h"
#include "services/server/RelayServer.h"
#include "services/server/ServicesServer.h"

namespace game {
class NetworkMatchDirector;
class OnlineSessionController;
}  // namespace game
namespace netcode {
class NetworkManager;
}

namespace relaytest {

using Clock = std::chrono::steady_clock;

struct Device {
  std::unique_ptr<engine::World> world = std::make_unique<engine::World>(engine::WorldOptions{.logEcho = false});
  std::unique_ptr<engine::Application> app = std::make_unique<engine::Application>(*world);
  std::vector<std::string> messages;  // the controller's player messages, in order, no repeats
  std::vector<std::string> log;
  // Phases of the world's match hub, in order, no repeats.
  std::vector<game::RoundState> phases;
  // A paused device runs no frames (a phone in the background, or one slower to notice).
  bool paused = false;

  // `autoplay`: a bot plays this device's seat and picks its upgrades.
  Device(const std::string& url, bool autoplay);
  ~Device();
  void Enter(const std::function<void()>& setIntent);
  game::OnlineSessionController* C();
  void Frame(double dt);
  game::OnlineMenuState State();
  netcode::NetworkManager* Peer();
  // Whether the peer runs as host or as a connected client.
  bool InMatchNetwork();
  int SessionPlayers();
  std::string SessionId();
  std::string Scene();
  game::NetworkMatchDirector* Director();
  bool SawPhase(game::RoundState phase) const;
  // Presses a button of the active scene by its object's name; false when it cannot be used.
  bool Press(const std::string& button);
};

struct RelayRoomFixture : ::testing::Test {
  services::MemorySessionStore store;
  std::unique_ptr<services::ServicesServer> server;
  std::unique_ptr<services::RelayServer> relay;
  std::string url;
  std::vector<std::unique_ptr<Device>> devices;
  Clock::time_point last = Clock::now();

  void SetUp() override;
  void TearDown() override;
  Device& Add(bool autoplay = false);
  void Remove(Device& device);
  void Step();
  bool RunUntil(const std::function<bool()>& done, double seconds);
  void RunFor(double seconds);
  // The store's clock, as the server reads it.
  static double StoreNow();
  // Replaces the relay by another instance on the same port that serves none of the sessions
  // pinned to the old one: every binding of those is refused from then on.
  void SwapRelayInstance();
  // Whether a quick-join by a passing player still finds `sessionId`; the probe leaves at once.
  bool QuickJoinOffers(const std::string& sessionId);
};

// Seconds since `since`.
double SecondsSince(Clock::time_point since);

}  // namespace relaytest
