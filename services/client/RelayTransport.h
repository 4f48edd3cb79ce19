#pragma once
// The netcode transport over the services relay: ENet, with all its guarantees (reliable
// ordered and unreliable channels, connect and close, the 5 s silent-peer rule), runs on
// 127.0.0.1 and a bridge carries its datagrams through one RelayClientSocket. ENet's MTU is the
// relay's payload cap, so every message is cut to fit 1,200 bytes. On a host each member's slot
// gets its own loopback socket, so ENet sees one peer per member; on a member the one peer is the
// host. Set the relay credentials (numeric address) before starting.
//
// The relay itself failing is a transport failure (the transport stops running and the manager
// reports it): a binding not confirmed within 10 s, a refused binding (logged once, as the
// relay's error), a relay silent for 3 s while keepalives go out every second, or the relay
// ending the binding. A silent host is left to ENet's 5 s rule. When the relay ends the binding
// because the session ended or this member is no longer in it, SessionEndedAtRelay() says so
// until the next start: the player hears the session's end, not a failed connection.
#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "netcode/EnetTransport.h"
#include "netcode/NetworkTransport.h"
#include "services/client/RelayClientSocket.h"

namespace services {

class RelayTransport final : public netcode::NetworkTransport {
 public:
  static constexpr double BindTimeoutSeconds = 10.0;
  static constexpr double RelaySilentSeconds = 3.0;
  static constexpr const char* RefusedMessage = "Received error message from Relay: allocation ID client mismatch.";

  RelayTransport();
  ~RelayTransport() override;

  // The token stays in this process; it is wiped when the transport stops.
  void SetRelay(RelayCredentials credentials) { credentials_ = std::move(credentials); }
  // Seconds for the relay's timers (bind, silence, keepalives); steady real time by default.
  void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }

  bool StartServer() override;
  bool StartClient() override;
  bool IsServer() const override { return running_ && server_; }
  bool IsRunning() const override { return running_; }
  bool Poll(netcode::TransportEvent& out) override;
  bool Send(netcode::PeerId peer, netcode::Channel channel, std::span<const std::uint8_t> bytes) override;
  void DisconnectPeer(netcode::PeerId peer) override;
  void Flush() override;
  void Shutdown(double graceSeconds) override;
  const netcode::TransportCounters& Counters() const override;

  RelayClientSocket::State RelayState() const { return relay_.GetState(); }
  // On the transport's clock: when the relay last answered.
  double RelayLastHeard() const { return relay_.LastHeard(); }
  bool SessionEndedAtRelay() const { return sessionEndedAtRelay_; }
  // Datagrams the bridge could not pass (over the relay's cap, or sent before the binding).
  std::uint64_t BridgeDropped() const { return bridgeDropped_; }

  // The manager beside it says goodbye first, then the closes get up to half a second.
  void OnDestroyed() override;

 private:
  bool OpenRelay(bool server);
  double Now() const;
  // Moves datagrams both ways and applies the relay's failure rules.
  void Pump();
  void FromRelay(std::uint8_t peer, std::span<const std::uint8_t> payload);
  void FromEnet();
  void MemberGone(std::uint8_t slot);
  void Fail(const std::string& why);
  void CloseBridge();

  netcode::EnetTransport enet_;
  RelayClientSocket relay_;
  RelayCredentials credentials_;
  std::function<double()> clock_;
  std::chrono::steady_clock::time_point epoch_;
  bool running_ = false;
  bool server_ = false;
  bool refusalLogged_ = false;
  bool sessionEndedAtRelay_ = false;
  std::uint16_t enetPort_ = 0;  // host: the ENet server's loopback port
  int memberBridge_ = -1;       // member: the socket ENet's client talks to
  bool memberBridgeConnected_ = false;
  int slotBridges_[relay::MaxSlots];  // host: one socket per member slot, -1 = none
  std::set<netcode::PeerId> peers_;
  std::uint64_t bridgeDropped_ = 0;
  mutable netcode::TransportCounters counters_;
};

}  // namespace services
