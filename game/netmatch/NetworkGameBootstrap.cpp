/*
 * Starts, watches and stops the network peer for a match, over a direct LAN connection or a relay
 * session. Waking writes the shared settings into the peer, and enabling subscribes to its events;
 * from then on the start methods set a provisional status and the handlers move it on. Two flags
 * steer the handlers: one marks a stop the user asked for, the other keeps a transport failure
 * from being overwritten. Spell time follows the server's clock from the moment of connection
 * until a stop, and leaving the network scene ends the session and destroys this object.
 */
#include "game/netmatch/NetworkGameBootstrap.h"

#include <cctype>

#include "engine/core/BuildInfo.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/contracts/SimulationClock.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkPrototypeConfig.h"
#include "game/shell/PendingOnlineRequest.h"
#include "game/spells/LoadoutPreference.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkTransport.h"

namespace game {
namespace {

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// The cast to unsigned char is needed because std::isspace is undefined for negative values, which
// plain char can hold for non-ASCII text.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

void NetworkGameBootstrap::Configure(netcode::NetworkManager* configuredManager) {
  networkPeer = configuredManager;
}

netcode::NetworkManager* NetworkGameBootstrap::NetworkPeer() const { return networkPeer.Get(); }

void NetworkGameBootstrap::SetConnectAddress(std::string_view address) {
  const std::string_view trimmed = Trim(address);
  // Text made of spaces alone trims to nothing and so selects the default address too.
  connectAddress = trimmed.empty() ? std::string(NetworkPrototypeConfig::DefaultConnectAddress) : std::string(trimmed);
}

void NetworkGameBootstrap::SetPort(std::uint16_t value) {
  port = value == 0 ? NetworkPrototypeConfig::DefaultPort : value;
}

void NetworkGameBootstrap::OnWake() {
  if (!networkPeer) networkPeer = Find<netcode::NetworkManager>();
  ApplyNetworkDefaults();
}

void NetworkGameBootstrap::ApplyNetworkDefaults() {
  netcode::NetworkManager* peer = NetworkPeer();
  if (!peer) return;
  netcode::NetworkConfig& config = peer->Config();
  config.tickRate = NetworkPrototypeConfig::ServerTickRate;
  config.protocolVersion = NetworkPrototypeConfig::ProtocolVersion;
  config.connectionData = LoadoutPreference::ConnectionPayload();
  config.playerTemplate.clear();
  config.autoSpawnPlayerObjects = false;
  // Approval is switched on just where a match director sits on the same object, so that component
  // must be present before this runs.
  config.connectionApproval = Find<NetworkMatchDirector>() != nullptr;
}

void NetworkGameBootstrap::OnEnabled() {
  netcode::NetworkManager* peer = NetworkPeer();
  if (subscribed_) return;
  // Set before the peer check, so the scene subscription is made and later undone even without a
  // peer. A peer must be configured before enabling to have its events followed.
  subscribed_ = true;
  sceneToken_ = GetScene().GetWorld().Scenes().ActiveSceneChanged().Subscribe(
      [this](const std::string&, const std::string& to) { HandleActiveSceneChanged(to); });
  if (!peer) return;
  // Kept apart from networkPeer, which Configure can replace: the tokens below must be given back
  // to the peer that issued them.
  subscribedPeer_ = peer;
  connectedToken_ = peer->OnClientConnected.Subscribe([this](netcode::ClientId id) { HandleClientConnected(id); });
  disconnectedToken_ =
      peer->OnClientDisconnected.Subscribe([this](netcode::ClientId id) { HandleClientDisconnected(id); });
  clientStoppedToken_ = peer->OnClientStopped.Subscribe([this](bool wasHost) { HandleClientStopped(wasHost); });
  serverStoppedToken_ = peer->OnServerStopped.Subscribe([this](bool) { HandleServerStopped(); });
  transportFailureToken_ = peer->OnTransportFailure.Subscribe([this] { HandleTransportFailure(); });
  joinFailedToken_ = peer->OnJoinFailed.Subscribe([this](const netcode::JoinFailure& f) { HandleJoinFailed(f); });
}

void NetworkGameBootstrap::OnDisabled() {
  if (!subscribed_) return;
  subscribed_ = false;
  GetScene().GetWorld().Scenes().ActiveSceneChanged().Unsubscribe(sceneToken_);
  if (netcode::NetworkManager* peer = subscribedPeer_.Get()) {
    peer->OnClientConnected.Unsubscribe(connectedToken_);
    peer->OnClientDisconnected.Unsubscribe(disconnectedToken_);
    peer->OnClientStopped.Unsubscribe(clientStoppedToken_);
    peer->OnServerStopped.Unsubscribe(serverStoppedToken_);
    peer->OnTransportFailure.Unsubscribe(transportFailureToken_);
    peer->OnJoinFailed.Unsubscribe(joinFailedToken_);
  }
  subscribedPeer_.Reset();
}

void NetworkGameBootstrap::OnDestroyed() {
  // Safe to repeat after a normal disable, since the subscribed flag makes the second call return
  // at once.
  OnDisabled();
  ClearSpellClock();
}

bool NetworkGameBootstrap::RefusesStart() const {
  if (PendingOnlineRequest::IsPending()) return true;
  const netcode::NetworkManager* peer = NetworkPeer();
  // A peer still saying goodbye counts as running: a start now would only be refused by it.
  if (!peer || peer->IsListening() || peer->IsShuttingDown()) return true;
  // A relay session holds this mode until Stop resets it, so a LAN start is refused even before
  // the relay's peer is listening.
  return transportMode_ == NetworkTransportMode::RelaySession;
}

bool NetworkGameBootstrap::StartHost() {
  if (RefusesStart()) return false;
  netcode::NetworkManager& peer = *NetworkPeer();
  // Traces of the previous session go first; a stop flag left from it would make a lost connection
  // look like one the user asked for.
  userRequestedStop_ = false;
  failureLatched_ = false;
  lastFailureReason_.clear();
  transportMode_ = NetworkTransportMode::LanDirectIp;
  if (netcode::NetworkTransport* transport = peer.Owner().Find<netcode::NetworkTransport>()) {
    transport->SetConnectionData(std::string(NetworkPrototypeConfig::DefaultConnectAddress), port,
                                 std::string(NetworkPrototypeConfig::DefaultListenAddress));
  }
  WriteConfigurationLine("lan-host");
  // Written before the call, so a handler that runs during the start already sees Hosting and its
  // own update is not overwritten on success.
  status_ = ConnectionStatus::Hosting;
  if (!peer.StartHost()) {
    status_ = ConnectionStatus::ConnectionFailed;
    lastFailureReason_ = "The host could not start.";
    engine::Log::Warning("[NetworkMatch] Could not start hosting on port " + std::to_string(port) + ".");
    return false;
  }
  return true;
}

bool NetworkGameBootstrap::StartClient() {
  if (RefusesStart()) return false;
  netcode::NetworkManager& peer = *NetworkPeer();
  userRequestedStop_ = false;
  failureLatched_ = false;
  lastFailureReason_.clear();
  transportMode_ = NetworkTransportMode::LanDirectIp;
  if (netcode::NetworkTransport* transport = peer.Owner().Find<netcode::NetworkTransport>()) {
    // A client passes the address to reach and the port, with no listen address, unlike the host.
    transport->SetConnectionData(connectAddress, port);
  }
  WriteConfigurationLine("lan-client");
  status_ = ConnectionStatus::Connecting;
  if (!peer.StartClient()) {
    status_ = ConnectionStatus::ConnectionFailed;
    lastFailureReason_ = "The client could not start.";
    engine::Log::Warning("[NetworkMatch] Could not connect to " + connectAddress + ":" + std::to_string(port) + ".");
    return false;
  }
  return true;
}

void NetworkGameBootstrap::BeginRelaySession() {
  const netcode::NetworkManager* peer = NetworkPeer();
  // A running LAN session is left untouched. Otherwise this just prepares the state and does not
  // start the peer; the connected handler later moves the status on from Connecting.
  if (transportMode_ == NetworkTransportMode::LanDirectIp && peer && peer->IsListening()) return;
  userRequestedStop_ = false;
  failureLatched_ = false;
  lastFailureReason_.clear();
  transportMode_ = NetworkTransportMode::RelaySession;
  WriteConfigurationLine("relay");
  status_ = ConnectionStatus::Connecting;
}

void NetworkGameBootstrap::Stop() {
  // Must precede Shutdown, so that handlers it triggers report Disconnected and not a lost host.
  // It stays set until the next start clears it.
  userRequestedStop_ = true;
  netcode::NetworkManager* peer = NetworkPeer();
  // Queued messages still go out: the peer flushes and says goodbye before it closes.
  if (peer && peer->IsListening()) peer->Shutdown();
  status_ = ConnectionStatus::Disconnected;
  // Leaving the relay mode is what lets StartHost and StartClient be used again.
  transportMode_ = NetworkTransportMode::Unspecified;
  failureLatched_ = false;
  ClearSpellClock();
}

std::string NetworkGameBootstrap::ConfigurationLine(netcode::NetworkManager& peer, std::string_view context) {
  const netcode::NetworkConfig& config = peer.Config();
  std::string line = "[NetworkConfig] context=" + std::string(context) + "; hash=" + std::to_string(peer.ConfigHash()) +
                     "; protocol=" + std::to_string(config.protocolVersion) +
                     "; tick=" + std::to_string(config.tickRate) + "; ";
  line += std::string("connectionApproval=") + TrueFalse(config.connectionApproval) + "; ";
  line += std::string("sameTemplates=") + TrueFalse(netcode::NetworkConfig::EnsureSameTemplates) + "; ";
  line += std::string("sceneManagement=") + TrueFalse(netcode::NetworkConfig::SceneManagement) + "; ";
  line += std::string("guardedValueLengths=") + TrueFalse(netcode::NetworkConfig::GuardsVariableLengths) + "; ";
  line += "callIdBits=" + std::to_string(netcode::NetworkConfig::CallIdBits);
  return line;
}

void NetworkGameBootstrap::WriteConfigurationLine(std::string_view context) {
  if (!engine::IsDevelopmentBuild()) return;
  if (netcode::NetworkManager* peer = NetworkPeer()) engine::Log::Info(ConfigurationLine(*peer, context), this);
}

void NetworkGameBootstrap::InstallSpellClock() {
  // The source captures its own reference to the peer and not this object, so it reads 0.0 once
  // the peer is gone.
  engine::Ref<netcode::NetworkManager> peer = networkPeer;
  SimulationClock::SetNetworkSource([peer]() -> double {
    netcode::NetworkManager* p = peer.Get();
    return p ? p->ServerTime() : 0.0;
  });
  clockInstalled_ = true;
}

void NetworkGameBootstrap::ClearSpellClock() {
  // Just the bootstrap that installed the source removes it, so one that never connected cannot
  // clear another's clock.
  if (!clockInstalled_) return;
  clockInstalled_ = false;
  // At teardown there may be no current world left, and the clock is then not touched.
  if (engine::World::CurrentOrNull()) SimulationClock::ClearNetworkSource();
}

void NetworkGameBootstrap::HandleClientConnected(netcode::ClientId clientId) {
  netcode::NetworkManager* peer = NetworkPeer();
  if (!peer) return;
  if (clientId == netcode::ServerClientId && peer->IsServer()) {
    status_ = ConnectionStatus::Hosting;
  } else if (peer->IsClient() && clientId == peer->LocalClientId()) {
    status_ = peer->IsHost() ? ConnectionStatus::Hosting : ConnectionStatus::Connected;
  } else {
    // On a host, a guest's connection ends here: its id is neither the server's nor the local one,
    // so status and clock stay as they are.
    return;
  }
  InstallSpellClock();
}

void NetworkGameBootstrap::HandleClientDisconnected(netcode::ClientId clientId) {
  netcode::NetworkManager* peer = NetworkPeer();
  if (!peer) return;
  if (!peer->IsListening()) {
    // With the peer already closed, a latched transport failure stays visible as ConnectionFailed
    // instead of turning into a plain disconnect.
    if (!failureLatched_) status_ = ConnectionStatus::Disconnected;
    return;
  }
  // While still listening, just a pure client losing its own connection counts; a guest leaving a
  // host changes nothing.
  if (peer->IsClient() && !peer->IsServer() && clientId == peer->LocalClientId()) {
    status_ = userRequestedStop_ ? ConnectionStatus::Disconnected : ConnectionStatus::HostDisconnected;
    if (!userRequestedStop_) {
      engine::Log::Warning("[NetworkMatch] Lost the host: " +
                           (peer->DisconnectReason().empty() ? std::string("connection closed.") : peer->DisconnectReason()));
    }
  }
}

void NetworkGameBootstrap::HandleClientStopped(bool wasHost) {
  ClearSpellClock();
  if (userRequestedStop_) {
    status_ = ConnectionStatus::Disconnected;
    return;
  }
  // Just a client that was joining or joined becomes HostDisconnected; a ConnectionFailed set
  // earlier by a failed join or transport is kept.
  if (!wasHost && (status_ == ConnectionStatus::Connecting || status_ == ConnectionStatus::Connected)) {
    status_ = ConnectionStatus::HostDisconnected;
  }
}

void NetworkGameBootstrap::HandleServerStopped() {
  ClearSpellClock();
  if (userRequestedStop_) status_ = ConnectionStatus::Disconnected;
}

void NetworkGameBootstrap::HandleTransportFailure() {
  status_ = ConnectionStatus::ConnectionFailed;
  // The latch holds until the next start or Stop, so the disconnect that follows cannot hide the
  // failure.
  failureLatched_ = true;
  lastFailureReason_ = "The network transport failed.";
  engine::Log::Warning("[NetworkMatch] " + lastFailureReason_);
}

void NetworkGameBootstrap::HandleJoinFailed(const netcode::JoinFailure& failure) {
  lastFailureReason_ = failure.reason;
  engine::Log::Warning("[NetworkMatch] Could not join: " + failure.reason);
  // The reason is recorded in any case, but the status changes just from Connecting, so a state
  // already settled by another handler stands.
  if (status_ == ConnectionStatus::Connecting) status_ = ConnectionStatus::ConnectionFailed;
}

void NetworkGameBootstrap::HandleActiveSceneChanged(const std::string& to) {
  if (to == NetworkSceneName) return;
  // The session is stopped while this object and its subscriptions still exist; the check below
  // avoids asking twice for the destruction of an object already on its way out.
  Stop();
  if (!Owner().IsDestroyPending()) GetScene().Destroy(Owner());
}

}  // namespace game
