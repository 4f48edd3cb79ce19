#pragma once
// The UDP transport over ENet, serviced on the main thread from Poll (no thread of its own).
// Addresses are numeric IPv4 or "localhost" (never a name lookup, which could block the frame).
// A server that cannot bind refuses to start. A connection attempt gives up after 10 s; a peer
// silent for 5 s is lost. Channel 0 carries reliable datagrams, channel 1 unreliable ones.
// Packets larger than the configured caps are refused by ENet or dropped and counted here.
// In development builds what it receives can pass through a link conditioner (lag, jitter,
// loss), set here or through the world's LinkConditionerSettings slot when it starts.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

#include "netcode/LinkConditioner.h"
#include "netcode/NetworkTransport.h"

struct _ENetHost;
struct _ENetPeer;

namespace netcode {

class EnetTransport final : public NetworkTransport {
 public:
  EnetTransport();
  ~EnetTransport() override;

  // Parses a numeric IPv4 address or "localhost" into network-order bytes.
  static std::optional<std::uint32_t> ParseAddress(const std::string& text);

  bool StartServer() override;
  bool StartClient() override;
  bool IsServer() const override { return host_ && server_; }
  bool IsRunning() const override { return host_ != nullptr; }
  bool Poll(TransportEvent& out) override;
  bool Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override;
  void DisconnectPeer(PeerId peer) override;
  void Flush() override;
  void Shutdown(double graceSeconds) override;
  const TransportCounters& Counters() const override;
  // UDP datagrams on the wire, brought up to date by Counters().
  std::uint64_t DatagramsSent() const { return datagramsSent_; }
  std::uint64_t DatagramsReceived() const { return datagramsReceived_; }
  // The port the server is bound to (useful after asking for port 0).
  std::uint16_t BoundPort() const;
  // Largest datagram ENet sends (0: ENet's default); set before starting. Larger messages are
  // cut into fragments of this size.
  void SetMtu(std::uint32_t mtu) { mtu_ = mtu; }
  // Development builds only; takes precedence over the world's slot. Set before starting.
  void SetLinkConditions(const LinkConditionerSettings& settings);
  const LinkConditioner& Conditioner() const { return conditioner_; }

  // The manager beside it says goodbye first, then the closes get up to half a second.
  void OnDestroyed() override;

 private:
  double Seconds() const;
  void Service();
  void ApplyMtu();
  void ConfigureConditioner();
  void Condition(std::size_t firstNew);
  PeerId IdOf(_ENetPeer* peer);

  _ENetHost* host_ = nullptr;
  bool server_ = false;
  std::uint32_t mtu_ = 0;
  std::map<PeerId, _ENetPeer*> peers_;
  std::deque<TransportEvent> events_;
  PeerId nextPeer_ = 1;
  _ENetPeer* connecting_ = nullptr;
  double connectStartedAt_ = 0;
  std::chrono::steady_clock::time_point epoch_;
  mutable TransportCounters counters_;
  mutable std::uint64_t datagramsSent_ = 0;
  mutable std::uint64_t datagramsReceived_ = 0;
  LinkConditioner conditioner_;
  std::optional<LinkConditionerSettings> explicitConditions_;
};

}  // namespace netcode
