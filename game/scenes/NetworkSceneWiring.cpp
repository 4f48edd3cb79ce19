#include "game/scenes/NetworkSceneWiring.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkPrototypeConfig.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {

void NetworkDirectStart::OnStart() {
  NetworkGameBootstrap* b = bootstrap.Get();
  if (!b) return;
  b->SetPort(port);
  b->SetConnectAddress(address);
  if (NetworkConnectionHud* hud = panel.Get()) {
    hud->SetFields(address, std::to_string(port));
    hud->PressStart(host);
    if (b->Status() == NetworkGameBootstrap::ConnectionStatus::Disconnected) {
      engine::Log::Error(std::string("[NetworkMatch] The direct ") + (host ? "host" : "client") + " did not start.", this);
    }
    return;
  }
  const bool started = host ? b->StartHost() : b->StartClient();
  if (!started) {
    engine::Log::Error(std::string("[NetworkMatch] The direct ") + (host ? "host" : "client") + " did not start.", this);
  }
}

std::string NetworkHubStandIn::WaitingText(std::size_t connected) {
  return "CONNECTED PLAYERS: " + std::to_string(connected) + " / " + std::to_string(NetworkPrototypeConfig::MaxPlayers);
}

void NetworkHubStandIn::OnEnabled() {
  NetworkGameBootstrap* b = bootstrap.Get();
  netcode::NetworkManager* peer = b ? b->NetworkPeer() : nullptr;
  if (!peer || subscribed_) return;
  subscribed_ = true;
  peer_ = peer;
  started_ = peer->OnServerStarted.Subscribe([this] { SpawnHub(); });
  connected_ = peer->OnClientConnected.Subscribe([this](netcode::ClientId) { PublishRoster(); });
  disconnected_ = peer->OnClientDisconnected.Subscribe([this](netcode::ClientId) { PublishRoster(); });
}

void NetworkHubStandIn::OnDisabled() {
  if (!subscribed_) return;
  subscribed_ = false;
  if (netcode::NetworkManager* peer = peer_.Get()) {
    peer->OnServerStarted.Unsubscribe(started_);
    peer->OnClientConnected.Unsubscribe(connected_);
    peer->OnClientDisconnected.Unsubscribe(disconnected_);
  }
}

void NetworkHubStandIn::SpawnHub() {
  netcode::NetworkManager* peer = peer_.Get();
  if (!peer || !peer->IsServer() || NetworkMatchHub::Instance()) return;
  engine::Entity* e = peer->Instantiate(NetworkPrototypeArenaScene::HubTemplate);
  if (!e || !e->Find<netcode::NetworkObject>()->Spawn()) {
    engine::Log::Error("[NetworkMatch] The match hub could not be spawned.", this);
    if (e) GetScene().Destroy(*e);
  }
}

void NetworkHubStandIn::PublishRoster() {
  netcode::NetworkManager* peer = peer_.Get();
  NetworkMatchHub* hub = NetworkMatchHub::Instance();
  if (!peer || !peer->IsServer() || !hub) return;
  const std::size_t count = peer->ConnectedClientsIds().size();
  int mask = 0;
  for (std::size_t i = 0; i < count && i < 4; ++i) mask |= 1 << i;
  hub->ServerSetConnectedRoster(static_cast<std::int32_t>(count), mask);
  hub->BroadcastStatus(WaitingText(count));
}

const char* NetworkStatusView::StatusName(NetworkGameBootstrap::ConnectionStatus status) {
  using S = NetworkGameBootstrap::ConnectionStatus;
  switch (status) {
    case S::Disconnected: return "Disconnected";
    case S::Hosting: return "Hosting";
    case S::Connecting: return "Connecting";
    case S::Connected: return "Connected";
    case S::ConnectionFailed: return "ConnectionFailed";
    case S::HostDisconnected: return "HostDisconnected";
  }
  return "Disconnected";
}

void NetworkStatusView::OnFrame() {
  const NetworkGameBootstrap* b = bootstrap.Get();
  if (!b) return;
  const int status = static_cast<int>(b->Status());
  if (status == shown_) return;
  shown_ = status;
  std::string line = std::string("Status: ") + StatusName(b->Status());
  if (b->Status() == NetworkGameBootstrap::ConnectionStatus::ConnectionFailed && !b->LastFailureReason().empty()) {
    line += " (" + b->LastFailureReason() + ")";
  }
  engine::Log::Info("[NetworkMatch] " + line, this);
  // A text from the host (the waiting text, a round title) stays until the next one.
  if (engine::Label* label = statusLabel.Get()) {
    if (label->Text().empty() || label->Text().rfind("Status:", 0) == 0) label->SetText(line);
  }
}

}  // namespace game
