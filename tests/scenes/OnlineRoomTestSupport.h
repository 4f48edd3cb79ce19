#pragma once
// Stand-ins for the online session controller and the match director, as the room screen and
// the developer panel see them, and a host and clients (a world each, in-memory network) with
// the room screen and the developer panel built in each world.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/online/OnlineSessionView.h"
#include "tests/netmatch/NetmatchPeers.h"
#include "tests/support/UiDriver.h"

namespace game {
class NetworkConnectionHud;
class OnlineRoomHud;
}  // namespace game

namespace roomtest {

class FakeSession final : public game::OnlineSessionView {
 public:
  bool present = true;
  game::OnlineMenuState state = game::OnlineMenuState::Idle;
  bool quick = false;
  std::string code;
  bool sessionHost = false;
  std::optional<std::int32_t> playerCount;
  std::map<std::string, std::string> properties;
  std::string message;
  bool admissionClosed = false;
  bool canRetry = false;
  bool handlingHostLoss = false;
  bool tookRelay = false;
  int retries = 0, leaves = 0, returns = 0;
  engine::Event<> changed;

  bool Present() const override { return present; }
  game::OnlineMenuState State() const override { return state; }
  bool IsQuickPlay() const override { return quick; }
  bool HasSession() const override { return !code.empty() || quick; }
  std::string SessionCode() const override { return code; }
  bool IsSessionHost() const override { return sessionHost; }
  std::optional<std::int32_t> SessionPlayerCount() const override { return playerCount; }
  std::optional<std::string> SessionProperty(std::string_view key) const override {
    const auto found = properties.find(std::string(key));
    if (found == properties.end()) return std::nullopt;
    return found->second;
  }
  std::string UserMessage() const override { return message; }
  bool QuickPlayAdmissionClosed() const override { return admissionClosed; }
  bool CanRetryRequest() const override { return canRetry; }
  bool IsHandlingHostLoss() const override { return handlingHostLoss; }
  bool TookRelayIntent() const override { return tookRelay; }
  void RetryLastRequest() override { ++retries; }
  void RequestLeave() override { ++leaves; }
  void ReturnToMenuAfterHostLoss() override { ++returns; }
  engine::Event<>* StateChanged() override { return &changed; }
};

class FakeDirector final : public game::NetworkMatchDirector {
 public:
  std::int32_t roster = 0;
  bool answer = true;
  int starts = 0;
  std::int32_t GameplayRosterCount() const override { return roster; }
  bool ServerTryStartMatch() override {
    ++starts;
    return answer;
  }
};

// One device: its peer, its screens and its stand-ins, driven by the harness's frames.
struct Device {
  nettest::GamePeer game;
  engine::Ref<FakeSession> session;
  engine::Ref<FakeDirector> director;
  engine::Ref<game::OnlineRoomHud> room;
  engine::Ref<game::NetworkConnectionHud> panel;
  std::unique_ptr<testsupport::UiDriver> driver;

  game::OnlineRoomHud& Room() { return *room; }
  FakeSession& Session() { return *session; }
  std::string Text(std::string_view child);
  bool Shown(std::string_view child);
  bool Interactable(std::string_view child);
};

// Takes the scene's real session controller and its screen link away, so a stand-in session
// added after it is the one the screens read.
void RemoveRealSession(engine::Scene& scene);

struct DeviceOptions {
  bool session = true;   // a stand-in session controller
  bool director = false;  // a stand-in director (host)
  bool panel = false;     // the developer panel too
};

struct Room {
  nettest::NetHarness net{nettest::TransportKind::Memory};
  std::vector<std::unique_ptr<Device>> devices;

  Room();
  Device& Add(const std::string& name, DeviceOptions options);
  Device& Host() { return *devices.front(); }
  Device& Client(std::size_t i) { return *devices.at(i + 1); }
  // Starts the host, spawns the hub, connects the clients.
  bool Start(std::size_t clients);
  void Run(double seconds) { net.RunFor(seconds); }
};

}  // namespace roomtest
