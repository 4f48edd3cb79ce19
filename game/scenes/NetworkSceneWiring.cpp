/*
 * Turns launch options into a connection attempt and reports how the connection fares. The direct
 * start acts once, from OnStart, either through the developer panel or on the bootstrap itself.
 * The status view polls the bootstrap each frame and writes to the log and the label only when the
 * status differs from the last one shown.
 */
#include "game/scenes/NetworkSceneWiring.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "netcode/NetworkManager.h"

namespace game {

void NetworkDirectStart::OnStart() {
  NetworkGameBootstrap* b = bootstrap.Get();
  if (!b) return;
  b->SetPort(port);
  b->SetConnectAddress(address);
  if (NetworkConnectionHud* hud = panel.Get()) {
    hud->SetFields(address, std::to_string(port));
    // The press yields no result here, so success is read from the status: still Disconnected
    // afterwards counts as not started, while Connecting counts as started.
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
  // `shown_` starts at -1, so the first status is reported too. A new failure reason under an
  // unchanged status is not.
  if (status == shown_) return;
  shown_ = status;
  std::string line = std::string("Status: ") + StatusName(b->Status());
  if (b->Status() == NetworkGameBootstrap::ConnectionStatus::ConnectionFailed && !b->LastFailureReason().empty()) {
    line += " (" + b->LastFailureReason() + ")";
  }
  engine::Log::Info("[NetworkMatch] " + line, this);
  // A text from the host (the waiting text, a round title) stays until the next one.
  if (engine::Label* label = statusLabel.Get()) {
    // Only an empty label or one beginning with "Status:" is overwritten: "Status: Connecting"
    // gives way to "Status: Connected", a round title does not.
    if (label->Text().empty() || label->Text().rfind("Status:", 0) == 0) label->SetText(line);
  }
}

}  // namespace game
