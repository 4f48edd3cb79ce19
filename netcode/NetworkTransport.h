#pragma once
// What the manager needs of a transport: a server that accepts connections or a client that
// makes one, two channels per connection (reliable: ordered, exactly once; unreliable: may be
// lost, duplicated or reordered), and events polled on the main thread. A transport is a
// component on the manager's object and carries the connection data (address, port, listen
// address). Connections are named by transport-level peer ids; on a client the host is one peer.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace netcode {

using PeerId = std::uint32_t;

enum class Channel : std::uint8_t { Reliable = 0, Unreliable = 1 };

enum class DisconnectCause : std::uint8_t {
  Closed = 0,       // the other side closed it (or this side did)
  TimedOut = 1,     // the other side went silent
  Unreachable = 2,  // a connection attempt found nobody
  Refused = 3,      // the server would not take the connection
};

struct TransportEvent {
  enum class Kind : std::uint8_t { Connected, Disconnected, Data };
  Kind kind = Kind::Data;
  PeerId peer = 0;
  Channel channel = Channel::Reliable;
  DisconnectCause cause = DisconnectCause::Closed;
  std::vector<std::uint8_t> bytes;
};

struct TransportCounters {
  std::uint64_t bytesSent = 0;      // on the wire, the transport's own headers included
  std::uint64_t bytesReceived = 0;
  std::uint64_t oversizeDropped = 0;
};

class NetworkTransport : public engine::Component {
 public:
  // Connection data. An empty listen address leaves the transport's default (all interfaces).
  void SetConnectionData(std::string address, std::uint16_t port, std::string listenAddress = {}) {
    address_ = std::move(address);
    port_ = port;
    listenAddress_ = std::move(listenAddress);
  }
  const std::string& Address() const { return address_; }
  std::uint16_t Port() const { return port_; }
  const std::string& ListenAddress() const { return listenAddress_; }

  // Largest datagram a server accepts from a client and a client from its server; larger ones
  // are dropped and counted.
  void SetDatagramLimits(std::size_t fromClients, std::size_t fromServer) {
    maxFromClients_ = fromClients;
    maxFromServer_ = fromServer;
  }
  std::size_t MaxFromClients() const { return maxFromClients_; }
  std::size_t MaxFromServer() const { return maxFromServer_; }

  virtual bool StartServer() = 0;
  // Begins a connection to Address():Port(); Connected or Disconnected follows.
  virtual bool StartClient() = 0;
  virtual bool IsServer() const = 0;
  virtual bool IsRunning() const = 0;
  virtual bool Poll(TransportEvent& out) = 0;
  virtual bool Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) = 0;
  // Closes after everything already sent to it; a Disconnected event follows.
  virtual void DisconnectPeer(PeerId peer) = 0;
  // Pushes queued datagrams out now.
  virtual void Flush() = 0;
  // Closes every connection and stops; waits at most `graceSeconds` for the closes to be
  // delivered (real time where the transport has real sockets).
  virtual void Shutdown(double graceSeconds) = 0;
  virtual const TransportCounters& Counters() const = 0;

  // Development tap: sees each payload as it is handed to the wire (sent) or taken from it
  // (received), before any link conditioning; benches sort traffic by message with it. Unset,
  // nothing is called.
  using PayloadTap = std::function<void(bool sent, Channel channel, std::span<const std::uint8_t> payload)>;
  void SetPayloadTap(PayloadTap tap) { tap_ = std::move(tap); }

 protected:
  void TapPayload(bool sent, Channel channel, std::span<const std::uint8_t> payload) const {
    if (tap_) tap_(sent, channel, payload);
  }

  PayloadTap tap_;
  std::string address_ = "127.0.0.1";
  std::uint16_t port_ = 7777;
  std::string listenAddress_;
  std::size_t maxFromClients_ = 1024;
  std::size_t maxFromServer_ = 64 * 1024;
};

}  // namespace netcode
