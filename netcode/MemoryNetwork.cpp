/*
 * Simulates a network inside one process, driven by a virtual clock instead of real time. A
 * started endpoint gets a record in the network, and each client start creates a link with one
 * queue per direction. Put computes a datagram's arrival time and queues it; Pump, run from an
 * endpoint's Poll, takes what is due and turns it into inbox events. Links open by a Connect
 * answered with an Accept, and end by a Close or a connect time-out. Nothing arrives unless the
 * receiving end polls.
 */
#include "netcode/MemoryNetwork.h"

#include <algorithm>

namespace netcode {

std::uint32_t MemoryNetwork::AddEndpoint() {
  const std::uint32_t id = nextEndpoint_++;
  endpoints_[id];
  return id;
}

// A closed endpoint keeps its record with `alive` false, so callers get the same null for a closed
// id as for an unknown one.
MemoryNetwork::EndpointState* MemoryNetwork::Endpoint(std::uint32_t id) {
  auto it = endpoints_.find(id);
  return it == endpoints_.end() || !it->second.alive ? nullptr : &it->second;
}

std::uint32_t MemoryNetwork::FindServer(const std::string& address, std::uint16_t port) const {
  for (const auto& [id, e] : endpoints_) {
    if (e.alive && e.server && e.port == port && (e.address == address || e.address == "0.0.0.0" || address == "0.0.0.0")) {
      return id;
    }
  }
  return 0;
}

// Datagrams already queued keep the arrival times they were given; only later calls to Put see the
// new conditions.
void MemoryNetwork::SetConditionsOfOpenLinks(const LinkConditions& up, const LinkConditions& down) {
  for (auto& [id, link] : links_) {
    link.up.conditions = up;
    link.down.conditions = down;
  }
}

// Handshake and close datagrams count as reliable whatever `channel` says. Random numbers are
// drawn from the pipe's own generator, and only for conditions that are switched on, so changing
// the order of the draws changes what a given seed produces.
void MemoryNetwork::Put(Link& link, bool upward, Datagram::Kind kind, Channel channel,
                        std::span<const std::uint8_t> bytes) {
  Pipe& pipe = upward ? link.up : link.down;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const LinkConditions& c = pipe.conditions;
  auto delay = [&] {
    const double j = c.jitterSeconds > 0 ? (unit(pipe.rng) * 2.0 - 1.0) * c.jitterSeconds : 0.0;
    return std::max(0.0, c.delaySeconds + j);
  };
  Datagram d;
  d.kind = kind;
  d.channel = channel;
  d.bytes.assign(bytes.begin(), bytes.end());
  const bool reliable = kind != Datagram::Kind::Data || channel == Channel::Reliable;
  if (reliable) {
    // Each loss costs one resend interval; later reliable datagrams wait for this one.
    double penalty = 0;
    // With a delay of 0.05 s a resend costs 0.12 s, so two losses without jitter bring the
    // datagram in 0.29 s from now, unless an earlier reliable one is due later still.
    const double resend = std::max(0.03, 2.0 * c.delaySeconds + 0.02);
    for (int tries = 0; tries < 20 && c.loss > 0 && unit(pipe.rng) < c.loss; ++tries) penalty += resend;
    d.at = std::max(pipe.lastReliableAt, now_ + delay() + penalty);
    pipe.lastReliableAt = d.at;
    d.order = ++order_;
    pipe.queue.push_back(std::move(d));
    return;
  }
  if (c.loss > 0 && unit(pipe.rng) < c.loss) return;
  d.at = now_ + delay();
  // Held back by a further 20 to 100 ms, so datagrams sent after this one can arrive before it.
  if (c.reordering > 0 && unit(pipe.rng) < c.reordering) d.at += 0.02 + unit(pipe.rng) * 0.08;
  d.order = ++order_;
  // The copy draws its own delay and skips the reordering hold, so it may arrive before the
  // original. It needs its own `order` to keep sorting unambiguous.
  if (c.duplication > 0 && unit(pipe.rng) < c.duplication) {
    Datagram copy = d;
    copy.at = now_ + delay();
    copy.order = ++order_;
    pipe.queue.push_back(std::move(copy));
  }
  pipe.queue.push_back(std::move(d));
}

// Works in two passes: first it collects the due datagrams of all this endpoint's links, then it
// handles them in one common order. Handling a Connect queues an Accept in the other direction,
// which the client picks up in its own Pump.
void MemoryNetwork::Pump(std::uint32_t endpointId) {
  EndpointState* self = Endpoint(endpointId);
  if (!self) return;
  struct Due {
    double at;
    std::uint64_t order;
    std::uint64_t link;
    Datagram d;
  };
  std::vector<Due> due;
  for (auto& [linkId, link] : links_) {
    const bool toServer = link.server == endpointId;
    const bool toClient = link.client == endpointId;
    if (!toServer && !toClient) continue;
    Pipe& pipe = toServer ? link.up : link.down;
    // Datagrams still in flight move to the front and keep their order; the due ones from `split`
    // on are moved out and then erased.
    auto split = std::stable_partition(pipe.queue.begin(), pipe.queue.end(),
                                       [this](const Datagram& d) { return d.at > now_; });
    for (auto it = split; it != pipe.queue.end(); ++it) due.push_back(Due{it->at, it->order, linkId, std::move(*it)});
    pipe.queue.erase(split, pipe.queue.end());
  }
  // `order` is counted across the whole network, so equal arrival times resolve to sending order
  // even between links.
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
  for (Due& item : due) {
    auto lit = links_.find(item.link);
    if (lit == links_.end()) continue;
    Link& link = lit->second;
    const bool atServer = link.server == endpointId;
    EndpointState* e = Endpoint(endpointId);
    if (!e) return;
    using Kind = Datagram::Kind;
    switch (item.d.kind) {
      case Kind::Connect: {
        if (!e->server) break;
        link.serverSidePeer = e->nextPeer++;
        e->links[link.serverSidePeer] = item.link;
        // The server side is open before the client has heard anything, so the server may send at
        // once. Reliable data queues behind the Accept; unreliable data that overtakes it is
        // dropped by the open check under Data.
        link.serverOpen = true;
        TransportEvent ev;
        ev.kind = TransportEvent::Kind::Connected;
        ev.peer = link.serverSidePeer;
        e->inbox.push_back(std::move(ev));
        Put(link, false, Kind::Accept, Channel::Reliable, {});
        break;
      }
      case Kind::Accept: {
        // Counts only while this client still waits for this very link; an Accept that comes after
        // a time-out or a local disconnect is ignored.
        if (atServer || e->connectingLink != item.link) break;
        e->connectingLink = 0;
        link.clientOpen = true;
        TransportEvent ev;
        ev.kind = TransportEvent::Kind::Connected;
        ev.peer = link.clientSidePeer;
        e->inbox.push_back(std::move(ev));
        break;
      }
      case Kind::Data: {
        const bool open = atServer ? link.serverOpen : link.clientOpen;
        if (!open) break;
        // Oversized datagrams count as received bytes too, but not as delivered.
        e->counters.bytesReceived += item.d.bytes.size();
        if (item.d.bytes.size() > e->maxIncoming) {
          ++e->counters.oversizeDropped;
          break;
        }
        ++delivered_;
        TransportEvent ev;
        ev.kind = TransportEvent::Kind::Data;
        ev.peer = atServer ? link.serverSidePeer : link.clientSidePeer;
        ev.channel = item.d.channel;
        ev.bytes = std::move(item.d.bytes);
        e->inbox.push_back(std::move(ev));
        break;
      }
      case Kind::Close: {
        bool& open = atServer ? link.serverOpen : link.clientOpen;
        // Read before `connectingLink` is cleared, because it also selects the cause reported
        // below.
        const bool wasConnecting = !atServer && e->connectingLink == item.link;
        // When both ends close at once, each has already reported its own disconnect, so the
        // crossing Close must not report a second one.
        if (!open && !wasConnecting) break;
        open = false;
        if (wasConnecting) e->connectingLink = 0;
        const PeerId peer = atServer ? link.serverSidePeer : link.clientSidePeer;
        e->links.erase(peer);
        TransportEvent ev;
        ev.kind = TransportEvent::Kind::Disconnected;
        ev.peer = peer;
        ev.cause = wasConnecting ? DisconnectCause::Refused : DisconnectCause::Closed;
        e->inbox.push_back(std::move(ev));
        break;
      }
    }
  }
  // A client whose connection was never answered gives up.
  if (self->connectingLink != 0 && now_ >= self->connectDeadline) {
    auto lit = links_.find(self->connectingLink);
    // The fallback is 1 because that is the first peer id a fresh endpoint hands out. The deadline
    // is tested after the due datagrams, so an Accept handled in this same call still wins.
    const PeerId peer = lit != links_.end() ? lit->second.clientSidePeer : 1;
    self->links.erase(peer);
    self->connectingLink = 0;
    TransportEvent ev;
    ev.kind = TransportEvent::Kind::Disconnected;
    ev.peer = peer;
    ev.cause = DisconnectCause::Unreachable;
    self->inbox.push_back(std::move(ev));
  }
  // Links nobody can use any more go.
  for (auto it = links_.begin(); it != links_.end();) {
    Link& l = it->second;
    // Nothing is delivered to an endpoint that has gone.
    if (!Endpoint(l.client)) l.down.queue.clear();
    if (!Endpoint(l.server)) l.up.queue.clear();
    // A queued Close must still reach the other end, so a link stays until both directions are
    // empty.
    const bool idle = l.up.queue.empty() && l.down.queue.empty();
    const bool clientGone = !Endpoint(l.client) || (!l.clientOpen && Endpoint(l.client)->connectingLink != it->first);
    const bool serverGone = !Endpoint(l.server) || !l.serverOpen;
    if (idle && clientGone && serverGone && (l.closing || !Endpoint(l.client))) {
      it = links_.erase(it);
    } else {
      ++it;
    }
  }
}

MemoryEndpoint::~MemoryEndpoint() { Close(); }

// Leaves any earlier session first, so a failed start also leaves this endpoint stopped.
bool MemoryEndpoint::StartServer(std::shared_ptr<MemoryNetwork> network, const std::string& address,
                                 std::uint16_t port, std::size_t maxIncoming) {
  Close();
  if (!network || network->FindServer(address, port) != 0) return false;
  network_ = std::move(network);
  id_ = network_->AddEndpoint();
  auto* e = network_->Endpoint(id_);
  e->server = true;
  e->address = address.empty() ? "0.0.0.0" : address;
  e->port = port;
  e->maxIncoming = maxIncoming;
  return true;
}

// True only means the attempt has begun; success or failure arrives later as an event from Poll.
bool MemoryEndpoint::StartClient(std::shared_ptr<MemoryNetwork> network, const std::string& address,
                                 std::uint16_t port, std::size_t maxIncoming, double connectTimeoutSeconds) {
  Close();
  if (!network) return false;
  network_ = std::move(network);
  id_ = network_->AddEndpoint();
  auto* e = network_->Endpoint(id_);
  e->maxIncoming = maxIncoming;
  e->connectDeadline = network_->Now() + connectTimeoutSeconds;
  const std::uint64_t linkId = network_->nextLink_++;
  MemoryNetwork::Link& link = network_->links_[linkId];
  link.client = id_;
  link.clientSidePeer = e->nextPeer++;
  // Registered before the link opens, so that DisconnectPeer can also cancel a pending connection.
  e->links[link.clientSidePeer] = linkId;
  e->connectingLink = linkId;
  link.up.conditions = network_->up_;
  link.down.conditions = network_->down_;
  // Gives each direction its own repeatable sequence: seed 1 and link 3 yield 7925 for up and 7926
  // for down.
  link.up.rng.seed(network_->seed_ * 7919u + static_cast<std::uint32_t>(linkId) * 2u);
  link.down.rng.seed(network_->seed_ * 7919u + static_cast<std::uint32_t>(linkId) * 2u + 1u);
  // Looked up once. A server started later is not found by this attempt, which then runs into its
  // deadline.
  link.server = network_->FindServer(address, port);
  if (link.server != 0) network_->Put(link, true, MemoryNetwork::Datagram::Kind::Connect, Channel::Reliable, {});
  return true;
}

bool MemoryEndpoint::IsServer() const {
  auto* e = network_ ? network_->Endpoint(id_) : nullptr;
  return e && e->server;
}

// Returns one event per call and pumps only when the inbox is empty, so callers loop until it
// returns false.
bool MemoryEndpoint::Poll(TransportEvent& out) {
  auto* e = network_ ? network_->Endpoint(id_) : nullptr;
  if (!e) return false;
  if (e->inbox.empty()) network_->Pump(id_);
  e = network_->Endpoint(id_);
  if (!e || e->inbox.empty()) return false;
  out = std::move(e->inbox.front());
  e->inbox.pop_front();
  return true;
}

// True means the datagram was handed to the link, not that it will arrive: an unreliable one lost
// in Put still returns true and counts as sent.
bool MemoryEndpoint::Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) {
  auto* e = network_ ? network_->Endpoint(id_) : nullptr;
  if (!e) return false;
  auto it = e->links.find(peer);
  if (it == e->links.end()) return false;
  auto lit = network_->links_.find(it->second);
  if (lit == network_->links_.end()) return false;
  MemoryNetwork::Link& link = lit->second;
  const bool upward = link.client == id_;
  if (!(upward ? link.clientOpen : link.serverOpen)) return false;
  e->counters.bytesSent += bytes.size();
  network_->Put(link, upward, MemoryNetwork::Datagram::Kind::Data, channel, bytes);
  return true;
}

// Also cancels a connection still being made. The Close then follows the Connect in the same
// reliable order, so the server sees the peer connect and then leave. The local Disconnected event
// is queued at once, without waiting for the other end.
void MemoryEndpoint::DisconnectPeer(PeerId peer) {
  auto* e = network_ ? network_->Endpoint(id_) : nullptr;
  if (!e) return;
  auto it = e->links.find(peer);
  if (it == e->links.end()) return;
  auto lit = network_->links_.find(it->second);
  e->links.erase(it);
  if (lit == network_->links_.end()) return;
  MemoryNetwork::Link& link = lit->second;
  const bool upward = link.client == id_;
  bool& open = upward ? link.clientOpen : link.serverOpen;
  const bool connecting = upward && e->connectingLink == lit->first;
  if (!open && !connecting) return;
  open = false;
  if (connecting) e->connectingLink = 0;
  link.closing = true;
  if (link.server != 0) network_->Put(link, upward, MemoryNetwork::Datagram::Kind::Close, Channel::Reliable, {});
  TransportEvent ev;
  ev.kind = TransportEvent::Kind::Disconnected;
  ev.peer = peer;
  ev.cause = DisconnectCause::Closed;
  e->inbox.push_back(std::move(ev));
}

void MemoryEndpoint::Close() {
  if (!network_ || id_ == 0) return;
  if (auto* e = network_->Endpoint(id_)) {
    std::vector<PeerId> peers;
    // Copied first because DisconnectPeer erases from `e->links`.
    for (const auto& [peer, link] : e->links) peers.push_back(peer);
    for (PeerId p : peers) DisconnectPeer(p);
    e = network_->Endpoint(id_);
    if (e) {
      // Kept so that Counters still answers after the endpoint has left the network.
      idle_ = e->counters;
      e->alive = false;
      // Also discards the Disconnected events just queued by DisconnectPeer; after Close, Poll
      // returns nothing.
      e->inbox.clear();
    }
  }
  id_ = 0;
  network_.reset();
}

const TransportCounters& MemoryEndpoint::Counters() const {
  auto* e = network_ ? network_->Endpoint(id_) : nullptr;
  return e ? e->counters : idle_;
}

}  // namespace netcode
