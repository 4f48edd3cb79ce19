#pragma once
// A real online match in one process: the host and its clients each load the game's own
// "NetworkPrototypeArena" into a World of their own, with the in-memory transport on the shared
// virtual network (link conditions both ways) in place of UDP, and run on the manual clock in
// lockstep. One device may carry a window (SDL's offscreen driver) for screenshots; the others
// run headless. Every device has a UI driver; clicks and keys go through the device's input and
// every world steps, so no world runs ahead of the network's clock.
//
// The seats are humans only (client c is participant c, the host's own seat 0), so nothing
// moves, casts or falls unless a test makes it; rounds end by the host's authority eliminating
// every seat but the winner's.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/World.h"
#include "engine/input/Key.h"
#include "engine/platform/Platform.h"
#include "game/contracts/GameMode.h"
#include "netcode/MemoryNetwork.h"
#include "tests/support/UiDriver.h"

namespace netcode {
class NetworkManager;
}

namespace game {
class NetworkGameBootstrap;
class NetworkMatchHub;
class NetworkParticipant;
}  // namespace game

namespace livematch {

struct Window {
  int width = 0, height = 0;  // 0: no window anywhere
  float notch = 0.0f;         // left inset of the safe area, in pixels
};

struct Device {
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::Application> app;
  std::unique_ptr<engine::Platform> platform;  // only on the device with the window
  std::unique_ptr<testsupport::UiDriver> driver;
  engine::Ref<netcode::NetworkManager> manager;
  engine::Ref<game::NetworkGameBootstrap> bootstrap;
  engine::World::Scope Enter() { return engine::World::Scope(*world); }
};

struct Options {
  int clients = 3;
  int windowOn = -1;  // the device with the window: 0 the host, c client c; -1 none
  Window window;
  netcode::LinkConditions link;  // each way
  double frame = 1.0 / 64.0;     // exact in binary, so four samples a second land on frames
};

class LiveOnlineMatch {
 public:
  explicit LiveOnlineMatch(const Options& options);
  ~LiveOnlineMatch();
  LiveOnlineMatch(const LiveOnlineMatch&) = delete;
  LiveOnlineMatch& operator=(const LiveOnlineMatch&) = delete;

  // False (with a failure added) when a window was asked for and none opened, or the peers did
  // not all connect and register.
  bool Ready() const { return ready_; }

  std::vector<Device> devices;  // the host first
  Device& Host() { return devices.front(); }
  Device& Shown() { return devices.at(static_cast<std::size_t>(options_.windowOn)); }
  const std::shared_ptr<netcode::MemoryNetwork>& Network() const { return network_; }
  const Options& Settings() const { return options_; }

  void Step();
  void RunFor(double seconds);
  bool RunUntil(const std::function<bool()>& done, double maxSeconds);
  double Now() const { return now_; }

  // The host's round controller starts the match (every seat registered).
  bool StartMatch();
  bool RunUntilAllPhase(game::RoundState phase, double maxSeconds);
  // The host's authority eliminates every seat but `winner` (-1: every seat, a draw).
  void EndRoundFor(int winner);
  // Each device's own seat takes the first choice of its current offer, except `except`.
  void EveryoneChoosesExcept(int except);
  // Plays rounds (all won by `winner`) until the match is over, drawing nothing meanwhile;
  // false when it never is.
  bool PlayToMatchOver(int winner);

  game::NetworkMatchHub* HubOn(std::size_t device);
  // This device's own seat (owned here, not a bot), or null.
  game::NetworkParticipant* LocalSeat(std::size_t device);
  // The host's copy of seat `id`.
  game::NetworkParticipant* HostSeat(int id);
  double ServerTime(std::size_t device);

  // A click on a device through its input, every world stepping meanwhile.
  testing::AssertionResult Click(std::size_t device, std::string_view path);
  void PressKey(std::size_t device, engine::Key key);

 private:
  Device MakeDevice(std::size_t index);

  Options options_;
  std::shared_ptr<netcode::MemoryNetwork> network_;
  double now_ = 0.0;
  bool ready_ = false;
};

}  // namespace livematch
