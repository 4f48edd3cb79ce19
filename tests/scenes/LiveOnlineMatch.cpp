/*
 * Runs a host and its clients as separate worlds in one process and lets a test drive them. The
 * constructor builds the devices, starts the host before the clients, and steps until the host's
 * director counts the expected participants and each device finds its hub and own seat. Step moves
 * the shared clock: it sets the network's time and then runs one frame per device, and the
 * waiting, clicking and key helpers advance through it. Scene lookups happen inside the scope of
 * the device's own world. Requests such as EndRoundFor do not step, so their effects need frames
 * afterwards.
 */
#include "tests/scenes/LiveOnlineMatch.h"

#include <array>
#include <utility>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "game/contracts/GameplayRecords.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkRoundController.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"
#include "netcode/EnetTransport.h"
#include "netcode/MemoryTransport.h"
#include "netcode/NetworkManager.h"

namespace livematch {

namespace {
// MakeDevice gives this port to both the in-memory transport and the bootstrap, so host and
// clients meet at the same number on the virtual network.
constexpr std::uint16_t Port = 7777;
}

LiveOnlineMatch::LiveOnlineMatch(const Options& options)
    : options_(options), network_(std::make_shared<netcode::MemoryNetwork>(11)) {
  network_->SetConditions(options.link, options.link);
  // The bound is inclusive because index 0 is the host: three clients make four devices, 0 to 3.
  for (int i = 0; i <= options.clients; ++i) {
    devices.push_back(MakeDevice(static_cast<std::size_t>(i)));
    // An empty bootstrap means MakeDevice has already added a failure, so this just leaves ready_
    // false.
    if (!devices.back().bootstrap) return;
  }
  {
    auto scope = Host().Enter();
    if (!Host().bootstrap->StartHost()) {
      ADD_FAILURE() << "the host did not start";
      return;
    }
  }
  for (std::size_t i = 1; i < devices.size(); ++i) {
    auto scope = devices[i].Enter();
    if (!devices[i].bootstrap->StartClient()) {
      ADD_FAILURE() << "client " << i << " did not start";
      return;
    }
  }
  // The director's count covers the host's view; the loop then asks each device for its own hub
  // and seat, because replication may reach the clients later. HubOn and LocalSeat enter other
  // worlds while the host's scope is open, so scopes nest here.
  const auto registered = [&] {
    auto scope = Host().Enter();
    auto* director = Host().world->GetScene().FindFirst<game::NetworkMatchDirector>();
    if (!director || director->RegisteredParticipantCount() != options.clients + 1) return false;
    for (std::size_t i = 0; i < devices.size(); ++i) {
      if (!HubOn(i) || !LocalSeat(i)) return false;
    }
    return true;
  };
  // The limit is simulated time: 10 seconds is 640 steps at the default frame of 1/64.
  if (!RunUntil(registered, 10.0)) {
    ADD_FAILURE() << "the peers did not all connect and take their seats";
    return;
  }
  RunFor(0.5);
  ready_ = true;
}

LiveOnlineMatch::~LiveOnlineMatch() {
  // Clients first, each inside its own world; the window closes with its world.
  while (!devices.empty()) {
    Device& d = devices.back();
    {
      // The driver and the platform were built on the app, and the app on the world, so they go in
      // that order while the world is still entered. The block ends the scope before the world
      // itself is destroyed.
      auto scope = d.Enter();
      d.driver.reset();
      if (d.platform) d.platform->Close();
      d.platform.reset();
      d.app.reset();
    }
    d.world.reset();
    devices.pop_back();
  }
}

// Window and load failures return a device whose bootstrap is still empty, which is what the
// constructor tests.
Device LiveOnlineMatch::MakeDevice(std::size_t index) {
  Device d;
  d.world = std::make_unique<engine::World>(
      engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false});
  d.app = std::make_unique<engine::Application>(*d.world);
  auto scope = d.Enter();
  const bool windowed = options_.windowOn == static_cast<int>(index) && options_.window.width > 0;
  if (windowed) {
    d.platform = std::make_unique<engine::Platform>(
        *d.app, engine::PlatformOptions{.headless = false, .width = options_.window.width,
                                        .height = options_.window.height});
    if (!d.platform->Open()) {
      ADD_FAILURE() << "no window under the offscreen driver: " << d.platform->LastError();
      d.platform.reset();
      return d;
    }
    if (options_.window.notch > 0) {
      // With a 1280 wide window and a notch of 80 the third value is 1200, so the area starts at
      // 80 and still ends at the right edge.
      d.world->Slot<engine::Screen>().SetEmulatedSafeArea({options_.window.notch, 0.0f,
                                                           float(options_.window.width) - options_.window.notch,
                                                           float(options_.window.height)});
    }
  }
  d.driver = std::make_unique<testsupport::UiDriver>(*d.app);
  // The game's own scene, with the in-memory transport put in UDP's place before anything starts.
  auto network = network_;
  game::NetworkPrototypeArenaScene::Options scene{.view = windowed};
  // The builder captures the network and the options by value, so it stays valid after this
  // function returns and shares ownership of the network.
  d.world->Scenes().Register(std::string(game::NetworkPrototypeArenaScene::Name), [scene, network](engine::Scene& s) {
    const auto objects = game::NetworkPrototypeArenaScene::Build(s, scene);
    engine::Entity& peer = *objects.network;
    if (auto* udp = peer.Find<netcode::EnetTransport>()) s.Destroy(*udp);
    auto& memory = peer.Add<netcode::MemoryTransport>();
    memory.SetNetwork(network);
    memory.SetConnectionData("127.0.0.1", Port, "0.0.0.0");
    // The manager must be pointed at the new transport, since the one the scene was built with has
    // just been destroyed.
    peer.Find<netcode::NetworkManager>()->SetTransport(engine::Ref<netcode::NetworkTransport>(&memory));
  });
  if (!d.world->Scenes().Load(game::NetworkPrototypeArenaScene::Name)) {
    ADD_FAILURE() << "the network arena did not load";
    return d;
  }
  // This first frame leaves now_ and the network's clock alone; shared time starts with the first
  // Step.
  d.app->Frame(options_.frame);
  engine::Scene& s = d.world->GetScene();
  d.bootstrap = s.FindFirst<game::NetworkGameBootstrap>();
  d.manager = s.FindFirst<netcode::NetworkManager>();
  if (auto* bootstrap = d.bootstrap.Get()) bootstrap->SetPort(Port);
  if (!d.bootstrap || !d.manager) ADD_FAILURE() << "the network arena has no peer";
  return d;
}

void LiveOnlineMatch::Step() {
  now_ += options_.frame;
  // The network's time is set before any device runs, so the frames of one step share the same
  // clock.
  network_->SetTime(now_);
  for (Device& d : devices) {
    auto scope = d.Enter();
    d.app->Frame(options_.frame);
  }
}

void LiveOnlineMatch::RunFor(double seconds) {
  // Rounds to the nearest whole frame: at 1/64, 0.5 seconds gives 32 steps and 0.1 seconds (6.4
  // frames) gives 6.
  const int frames = static_cast<int>(seconds / options_.frame + 0.5);
  for (int i = 0; i < frames; ++i) Step();
}

// The condition is tested before each step and once more after the last, so one that already holds
// costs no time and one met by the final step still counts.
bool LiveOnlineMatch::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  const int frames = static_cast<int>(maxSeconds / options_.frame + 0.5);
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    Step();
  }
  return done();
}

bool LiveOnlineMatch::StartMatch() {
  auto scope = Host().Enter();
  auto* director = Host().world->GetScene().FindFirst<game::NetworkMatchDirector>();
  return director && director->ServerTryStartMatch();
}

bool LiveOnlineMatch::RunUntilAllPhase(game::RoundState phase, double maxSeconds) {
  return RunUntil(
      [&] {
        // The devices must show the phase at the same check; a phase that one leaves before
        // another enters it does not count.
        for (std::size_t i = 0; i < devices.size(); ++i) {
          const game::NetworkMatchHub* hub = HubOn(i);
          if (!hub || hub->Phase() != phase) return false;
        }
        return true;
      },
      maxSeconds);
}

void LiveOnlineMatch::EndRoundFor(int winner) {
  auto scope = Host().Enter();
  auto* authority = Host().world->GetScene().FindFirst<game::LocalGameplayAuthority>();
  if (!authority) return;
  for (int id = 0; id <= options_.clients; ++id) {
    // Seat ids run from 0 to the client count, so with three clients and winner 2 the requests
    // name seats 0, 1 and 3, while -1 matches no seat.
    if (id == winner) continue;
    if (game::NetworkParticipant* seat = HostSeat(id)) {
      authority->SubmitElimination(game::EliminationRequest{game::ParticipantId(id), seat->GetTransform().Position()});
    }
  }
}

void LiveOnlineMatch::EveryoneChoosesExcept(int except) {
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (static_cast<int>(i) == except) continue;
    auto scope = devices[i].Enter();
    game::NetworkParticipant* seat = LocalSeat(i);
    // A seat that has already chosen is passed over, so a repeated call does not forward a second
    // choice for it.
    if (!seat || seat->HasChosenUpgrade()) continue;
    std::array<game::NetworkParticipant::Upgrade, 3> offer{};
    std::int32_t offerId = 0, round = 0;
    if (seat->TryGetCurrentUpgradeOffer(offer, offerId, round)) seat->ForwardUpgradeChoice(offerId, 0);
  }
}

bool LiveOnlineMatch::PlayToMatchOver(int winner) {
  // Nobody looks at the rounds in between: the window draws nothing until the match is over.
  struct Unseen {
    engine::Application* app = nullptr;
    std::function<void()> render;
    // Puts the render callback back on every return path, including the early failures.
    ~Unseen() {
      if (app) app->Render = std::move(render);
    }
  } unseen;
  for (Device& d : devices) {
    if (!d.platform) continue;
    // One saved callback is enough because MakeDevice opens a platform for a single index at most.
    unseen.app = d.app.get();
    unseen.render = std::exchange(d.app->Render, nullptr);
  }
  // Eight rounds is a cap that keeps a match without an end from looping on; running out of rounds
  // returns false.
  for (int round = 0; round < 8; ++round) {
    if (!RunUntilAllPhase(game::RoundState::Playing, 8.0)) return false;
    EndRoundFor(winner);
    const bool over = RunUntil(
        [&] {
          const game::NetworkMatchHub* hub = HubOn(0);
          return hub && (hub->Phase() == game::RoundState::UpgradeSelection || hub->Phase() == game::RoundState::MatchOver);
        },
        6.0);
    if (!over) return false;
    // The host's hub decides that the match is over; the other devices get two more seconds to
    // show it.
    if (HubOn(0)->Phase() == game::RoundState::MatchOver) return RunUntilAllPhase(game::RoundState::MatchOver, 2.0);
    RunFor(0.5);  // the offers reach every seat
    EveryoneChoosesExcept(-1);
  }
  return false;
}

game::NetworkMatchHub* LiveOnlineMatch::HubOn(std::size_t device) {
  auto scope = devices.at(device).Enter();
  return devices[device].world->GetScene().FindFirst<game::NetworkMatchHub>();
}

game::NetworkParticipant* LiveOnlineMatch::LocalSeat(std::size_t device) {
  auto scope = devices.at(device).Enter();
  for (game::NetworkParticipant* p : devices[device].world->GetScene().FindAll<game::NetworkParticipant>()) {
    if (p->IsSpawned() && p->IsOwner() && !p->IsBot()) return p;
  }
  return nullptr;
}

game::NetworkParticipant* LiveOnlineMatch::HostSeat(int id) {
  auto scope = Host().Enter();
  for (game::NetworkParticipant* p : Host().world->GetScene().FindAll<game::NetworkParticipant>()) {
    if (p->IsSpawned() && p->ParticipantId().Value == id) return p;
  }
  return nullptr;
}

double LiveOnlineMatch::ServerTime(std::size_t device) {
  auto scope = devices.at(device).Enter();
  return devices[device].manager ? devices[device].manager->ServerTime() : 0.0;
}

testing::AssertionResult LiveOnlineMatch::Click(std::size_t device, std::string_view path) {
  Device& d = devices.at(device);
  engine::Vec2 centre;
  {
    auto scope = d.Enter();
    if (!d.driver->IsShown(path)) return testing::AssertionFailure() << "\"" << path << "\" is not shown";
    centre = d.driver->CenterOf(path);
    const std::string taker = d.driver->WhatIsAt(centre);
    // The element under the pointer must have a path that begins with the requested one, so a
    // label inside a button still counts as the button.
    if (taker.rfind(path, 0) != 0) {
      return testing::AssertionFailure() << "\"" << path << "\" is covered: the pointer reaches \"" << taker << "\"";
    }
    engine::Input& input = d.world->Slot<engine::Input>();
    input.MoveMouseTo(centre);
    input.Press(engine::MouseButton::Left);
  }
  // The press and the release each get a step of their own, so a frame runs with the button down
  // and another after it is up. The scope is closed first because Step enters each world itself.
  Step();
  {
    auto scope = d.Enter();
    d.world->Slot<engine::Input>().Release(engine::MouseButton::Left);
  }
  Step();
  return testing::AssertionSuccess();
}

void LiveOnlineMatch::PressKey(std::size_t device, engine::Key key) {
  Device& d = devices.at(device);
  {
    auto scope = d.Enter();
    d.world->Slot<engine::Input>().Press(key);
  }
  // As in Click, one step runs with the key held and one after its release.
  Step();
  {
    auto scope = d.Enter();
    d.world->Slot<engine::Input>().Release(key);
  }
  Step();
}

}  // namespace livematch
