#pragma once
// An in-process network for tests: endpoints found by address and port, and between each client
// and its server two directions, each with a seeded link conditioner on the network's virtual
// clock (SetTime): delay, jitter, loss, duplication and reordering. Reliable traffic stays
// ordered and exactly once; a lost reliable datagram is resent later and holds back what follows
// it. Unreliable datagrams are lost, duplicated and reordered as configured. Datagrams already in
// flight are delivered even after their sender has gone, closes included.
// MemoryEndpoint is one end; tests also use it bare to inject raw bytes.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "netcode/NetworkTransport.h"

namespace netcode {

struct LinkConditions {
  double delaySeconds = 0.0;
  double jitterSeconds = 0.0;  // each datagram's delay varies uniformly by ± this
  double loss = 0.0;           // 0..1
  double duplication = 0.0;    // unreliable only
  double reordering = 0.0;     // unreliable only: share held back behind later ones
};

class MemoryNetwork {
 public:
  explicit MemoryNetwork(std::uint32_t seed = 1) : seed_(seed) {}

  void SetTime(double seconds) { now_ = seconds; }
  void Advance(double seconds) { now_ += seconds; }
  double Now() const { return now_; }

  // Conditions of links made from now on: client to server (up) and server to client (down).
  void SetConditions(const LinkConditions& up, const LinkConditions& down) {
    up_ = up;
    down_ = down;
  }
  // The same for the links already made: a steady link that changes mid-session.
  void SetConditionsOfOpenLinks(const LinkConditions& up, const LinkConditions& down);

  std::uint64_t DatagramsDelivered() const { return delivered_; }

 private:
  friend class MemoryEndpoint;
  struct Datagram {
    double at = 0;
    std::uint64_t order = 0;
    enum class Kind : std::uint8_t { Connect, Accept, Data, Close } kind = Kind::Data;
    Channel channel = Channel::Reliable;
    std::vector<std::uint8_t> bytes;
  };
  struct Pipe {
    LinkConditions conditions;
    std::mt19937 rng;
    std::vector<Datagram> queue;
    double lastReliableAt = 0;
  };
  struct Link {
    std::uint32_t client = 0, server = 0;  // endpoint ids
    PeerId clientSidePeer = 0, serverSidePeer = 0;
    Pipe up, down;  // up: client to server
    bool clientOpen = false, serverOpen = false;
    bool closing = false;
  };
  struct EndpointState {
    bool alive = true;
    bool server = false;
    std::string address;
    std::uint16_t port = 0;
    std::size_t maxIncoming = 64 * 1024;
    std::map<PeerId, std::uint64_t> links;  // peer id at this end -> link id
    PeerId nextPeer = 1;
    double connectDeadline = 0;
    std::uint64_t connectingLink = 0;
    TransportCounters counters;
    std::deque<TransportEvent> inbox;
  };

  std::uint32_t AddEndpoint();
  EndpointState* Endpoint(std::uint32_t id);
  std::uint32_t FindServer(const std::string& address, std::uint16_t port) const;
  void Put(Link& link, bool upward, Datagram::Kind kind, Channel channel, std::span<const std::uint8_t> bytes);
  void Pump(std::uint32_t endpoint);

  std::uint32_t seed_;
  double now_ = 0;
  std::uint64_t order_ = 0;
  std::uint64_t delivered_ = 0;
  LinkConditions up_, down_;
  std::uint32_t nextEndpoint_ = 1;
  std::uint64_t nextLink_ = 1;
  std::map<std::uint32_t, EndpointState> endpoints_;
  std::map<std::uint64_t, Link> links_;
};

class MemoryEndpoint {
 public:
  MemoryEndpoint() = default;
  ~MemoryEndpoint();
  MemoryEndpoint(const MemoryEndpoint&) = delete;
  MemoryEndpoint& operator=(const MemoryEndpoint&) = delete;

  // False when the address and port are taken.
  bool StartServer(std::shared_ptr<MemoryNetwork> network, const std::string& address, std::uint16_t port,
                   std::size_t maxIncoming);
  // Nobody there: Disconnected(Unreachable) once the connect time-out has passed.
  bool StartClient(std::shared_ptr<MemoryNetwork> network, const std::string& address, std::uint16_t port,
                   std::size_t maxIncoming, double connectTimeoutSeconds);
  bool Running() const { return id_ != 0; }
  bool IsServer() const;
  bool Poll(TransportEvent& out);
  bool Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes);
  void DisconnectPeer(PeerId peer);
  // Closes every link (the closes stay in flight) and leaves the network.
  void Close();
  const TransportCounters& Counters() const;

 private:
  std::shared_ptr<MemoryNetwork> network_;
  std::uint32_t id_ = 0;
  TransportCounters idle_;
};

}  // namespace netcode
