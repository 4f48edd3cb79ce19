#pragma once
// Sits beside the network peer (and its transport) on the network arena's network object. When
// it wakes it applies the game's network defaults to the peer (tick rate 30, protocol 12, the
// saved loadout as the connection payload, no player template, approval exactly when a match
// director sits on the same object). It starts a direct host or client, records the hand-over to
// a relay session, stops the peer on request and keeps a connection status for the screens.
//
// Status follows the peer's callbacks (subscribed while enabled). A join that fails while still
// Connecting (refused, unreachable, timed out) ends in ConnectionFailed with the reason kept in
// LastFailureReason(), never in HostDisconnected; a transport failure stays ConnectionFailed
// through the teardown that follows it. While the peer is connected (host or client) the spell
// clock reads the network server time; every stop clears it.
//
// Leaving the network arena (the active scene changes to any other) stops the peer and destroys
// this object, peer included; the peer's own shutdown on destroy still says goodbye to the
// other side within half a second.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/contracts/OnlineMatchLinks.h"
#include "netcode/NetTypes.h"

namespace netcode {
class NetworkManager;
struct JoinFailure;
}  // namespace netcode

namespace game {

class NetworkGameBootstrap final : public engine::Component, public INetworkBootstrapStop {
 public:
  enum class ConnectionStatus : std::int32_t {
    Disconnected = 0,
    Hosting = 1,
    Connecting = 2,
    Connected = 3,
    ConnectionFailed = 4,
    HostDisconnected = 5,
  };
  enum class NetworkTransportMode : std::int32_t { Unspecified = 0, LanDirectIp = 1, RelaySession = 2 };

  static constexpr std::string_view NetworkSceneName = "NetworkPrototypeArena";

  // Fields, as the scene sets them.
  engine::Ref<netcode::NetworkManager> networkPeer;  // else the peer on this object
  std::string connectAddress = "127.0.0.1";
  std::uint16_t port = 7777;

  void Configure(netcode::NetworkManager* configuredManager);

  netcode::NetworkManager* NetworkPeer() const;
  ConnectionStatus Status() const { return status_; }
  NetworkTransportMode TransportMode() const { return transportMode_; }
  bool UserRequestedStop() const { return userRequestedStop_; }
  // Why the last start failed (the host's refusal, unreachable, timed out); empty when none.
  const std::string& LastFailureReason() const { return lastFailureReason_; }

  const std::string& ConnectAddress() const { return connectAddress; }
  // Trimmed; empty or blank gives "127.0.0.1".
  void SetConnectAddress(std::string_view address);
  std::uint16_t Port() const { return port; }
  // 0 gives 7777.
  void SetPort(std::uint16_t value);

  bool StartHost();
  bool StartClient();
  void BeginRelaySession();
  void Stop() override;

  // The "[NetworkConfig] " line (development builds, with a peer).
  static std::string ConfigurationLine(netcode::NetworkManager& peer, std::string_view context);

  void OnWake() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  void ApplyNetworkDefaults();
  bool RefusesStart() const;
  void WriteConfigurationLine(std::string_view context);
  void InstallSpellClock();
  void ClearSpellClock();

  void HandleClientConnected(netcode::ClientId clientId);
  void HandleClientDisconnected(netcode::ClientId clientId);
  void HandleClientStopped(bool wasHost);
  void HandleServerStopped();
  void HandleTransportFailure();
  void HandleJoinFailed(const netcode::JoinFailure& failure);
  void HandleActiveSceneChanged(const std::string& to);

  ConnectionStatus status_ = ConnectionStatus::Disconnected;
  bool userRequestedStop_ = false;
  NetworkTransportMode transportMode_ = NetworkTransportMode::Unspecified;
  std::string lastFailureReason_;
  bool failureLatched_ = false;  // a transport failure's teardown keeps ConnectionFailed
  bool clockInstalled_ = false;

  engine::Ref<netcode::NetworkManager> subscribedPeer_;
  engine::EventToken connectedToken_{}, disconnectedToken_{}, clientStoppedToken_{}, serverStoppedToken_{},
      transportFailureToken_{}, joinFailedToken_{}, sceneToken_{};
  bool subscribed_ = false;
};

}  // namespace game
