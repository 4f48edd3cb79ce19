/*
 * Carries the netcode's messages over one ENet host, acting as either server or client.
 * StartServer or StartClient creates the host, Poll hands out queued events and calls Service to
 * read ENet when the queue is empty, and Send passes datagrams to ENet. Peers are known outside by
 * numeric ids, kept both in the peers_ map and in each ENet peer's data pointer, and the two must
 * change together. Received events pass through the link conditioner before they can be polled.
 * Shutdown closes the peers, frees the host and clears the queues, and each start runs it first.
 */
#include "netcode/EnetTransport.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <cmath>
#include <cstring>

#include "engine/core/BuildInfo.h"
#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/core/Log.h"
#include "netcode/NetTypes.h"
#include "netcode/NetworkManager.h"

namespace netcode {
namespace {

constexpr enet_uint32 GracefulData = 1;  // disconnect data of a requested close (0 is a time-out)
// ENet counts time-outs in milliseconds, so a limit of 5 seconds becomes 5000.
constexpr enet_uint32 SilentMs = static_cast<enet_uint32>(Limits::SilentPeerSeconds * 1000);
constexpr enet_uint32 ConnectMs = static_cast<enet_uint32>(Limits::ConnectTimeoutSeconds * 1000);

}  // namespace

// Seconds() counts from this moment on a steady clock, so changes to the system time cannot
// stretch or cut short a time-out.
EnetTransport::EnetTransport() : epoch_(std::chrono::steady_clock::now()) {}
EnetTransport::~EnetTransport() { Shutdown(0); }

double EnetTransport::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
}

void EnetTransport::OnDestroyed() {
  // The whole object is going, so look past the destroy marks.
  for (const auto& c : Owner().Components()) {
    // Managers shut down first because they may still send through this transport, which needs the
    // host alive. The flush then puts their last messages on the wire before the peers are closed.
    if (auto* m = dynamic_cast<NetworkManager*>(c.get())) m->Shutdown();
  }
  Flush();
  Shutdown(Limits::ShutdownSeconds);
}

std::optional<std::uint32_t> EnetTransport::ParseAddress(const std::string& text) {
  if (text == "localhost") return htonl(INADDR_LOOPBACK);
  in_addr addr{};
  if (text.empty() || inet_pton(AF_INET, text.c_str(), &addr) != 1) return std::nullopt;
  return addr.s_addr;
}

// Takes effect at the next StartServer or StartClient, since only those run ConfigureConditioner.
void EnetTransport::SetLinkConditions(const LinkConditionerSettings& settings) { explicitConditions_ = settings; }

void EnetTransport::ConfigureConditioner() {
  conditioner_.Clear();
  // Default settings stay in force outside development builds, even if explicit conditions or a
  // world slot exist.
  LinkConditionerSettings settings;
  if (engine::IsDevelopmentBuild()) {
    if (explicitConditions_) {
      settings = *explicitConditions_;
    } else if (engine::World* world = engine::World::CurrentOrNull()) {
      if (const auto* slot = world->FindSlot<LinkConditionerSettings>()) settings = *slot;
    }
  }
  conditioner_.Configure(settings);
  if (conditioner_.Active()) {
    const LinkConditionerSettings& s = conditioner_.Settings();
    // Times are cut to whole milliseconds, while loss is rounded to whole percent: 0.126 logs as
    // 13 %.
    engine::Log::Info("[Netcode] Link conditioner: lag " + std::to_string(static_cast<int>(s.lagSeconds * 1000.0)) +
                      " ms, jitter " + std::to_string(static_cast<int>(s.jitterSeconds * 1000.0)) + " ms, loss " +
                      std::to_string(static_cast<int>(std::lround(s.loss * 100.0))) + " %.");
  }
}

// Moves the events from index firstNew onward into the conditioner and appends whatever is due by
// now. The release loop must also run when nothing new arrived, because events held back by
// earlier calls come out here.
void EnetTransport::Condition(std::size_t firstNew) {
  if (!conditioner_.Active()) return;
  const double now = Seconds();
  // In arrival order: reliable traffic keeps it.
  for (std::size_t i = firstNew; i < events_.size(); ++i) conditioner_.Push(std::move(events_[i]), now);
  events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(firstNew), events_.end());
  TransportEvent due;
  while (conditioner_.Pop(now, due)) events_.push_back(std::move(due));
}

bool EnetTransport::StartServer() {
  Shutdown(0);
  ConfigureConditioner();
  if (enet_initialize() != 0) return false;
  ENetAddress address{};
  address.port = port_;
  if (listenAddress_.empty()) {
    address.host = ENET_HOST_ANY;
  } else if (auto parsed = ParseAddress(listenAddress_)) {
    address.host = *parsed;
  } else {
    engine::Log::Error("[Netcode] Listen address \"" + listenAddress_ + "\" is not a numeric IPv4 address.");
    return false;
  }
  // Room for 32 peers with two channels each; the zeros leave bandwidth unlimited in both
  // directions.
  host_ = enet_host_create(&address, 32, 2, 0, 0);
  if (!host_) {
    engine::Log::Error("[Netcode] Could not bind UDP port " + std::to_string(port_) + ".");
    return false;
  }
  // The host sends up to the client's cap; it reads only small datagrams from clients (the
  // manager drops larger ones), so a client may not make it buffer much for reassembly.
  ApplyMtu();
  host_->maximumPacketSize = maxFromServer_;
  // Caps the bytes a peer may have waiting in ENet. With a client cap of 1000 bytes this allows 4
  // * 1000 + 4096 = 8096.
  host_->maximumWaitingData = 4 * maxFromClients_ + 4096;
  server_ = true;
  return true;
}

// True means only that the attempt has begun. The outcome arrives through Poll as a Connected
// event, or as Disconnected with cause Unreachable.
bool EnetTransport::StartClient() {
  Shutdown(0);
  ConfigureConditioner();
  auto parsed = ParseAddress(address_);
  if (!parsed) {
    engine::Log::Error("[Netcode] Address \"" + address_ + "\" is not a numeric IPv4 address or localhost.");
    return false;
  }
  // Port 0 is meaningful only for binding, where the system picks a free port; a client needs the
  // real one.
  if (port_ == 0) {
    engine::Log::Error("[Netcode] Port 0 cannot be connected to.");
    return false;
  }
  if (enet_initialize() != 0) return false;
  host_ = enet_host_create(nullptr, 1, 2, 0, 0);
  if (!host_) return false;
  ApplyMtu();
  host_->maximumPacketSize = maxFromServer_;
  host_->maximumWaitingData = 4 * maxFromServer_;
  ENetAddress address{};
  address.host = *parsed;
  address.port = port_;
  connecting_ = enet_host_connect(host_, &address, 2, 0);
  if (!connecting_) {
    Shutdown(0);
    return false;
  }
  // With minimum and maximum equal, ENet's count of failed retries cannot end the attempt before
  // the full connect time.
  enet_peer_timeout(connecting_, 32, ConnectMs, ConnectMs);
  connectStartedAt_ = Seconds();
  // Registers the peer now, so the attempt already has an id and the later Connected or
  // Disconnected event carries the same one.
  IdOf(connecting_);
  server_ = false;
  return true;
}

void EnetTransport::ApplyMtu() {
  if (mtu_ == 0) return;
  // The peers were reset with the default when the host was made; a peer announces its own
  // value when it connects, and a reset peer takes the host's again.
  host_->mtu = mtu_;
  for (std::size_t i = 0; i < host_->peerCount; ++i) host_->peers[i].mtu = mtu_;
}

// The id is stored as a number in the peer's data pointer, where null means no id yet; that is why
// ids start at 1. ENet reuses its peer slots, so data must be cleared when a connection ends, or
// the next one in that slot would inherit the old id.
PeerId EnetTransport::IdOf(ENetPeer* peer) {
  if (peer->data) return static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(peer->data));
  const PeerId id = nextPeer_++;
  peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
  peers_[id] = peer;
  return id;
}

void EnetTransport::Service() {
  if (!host_) return;
  const std::size_t firstNew = events_.size();
  ENetEvent event;
  // The zero time-out makes each call return at once, so this drains what is ready without holding
  // up the frame.
  while (host_ && enet_host_service(host_, &event, 0) > 0) {
    TransportEvent out;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        out.kind = TransportEvent::Kind::Connected;
        out.peer = IdOf(event.peer);
        // Replaces the longer connect time-out with the silence limit that applies to an
        // established peer.
        enet_peer_timeout(event.peer, 32, SilentMs, SilentMs);
        if (event.peer == connecting_) connecting_ = nullptr;
        events_.push_back(std::move(out));
        break;
      case ENET_EVENT_TYPE_DISCONNECT: {
        out.kind = TransportEvent::Kind::Disconnected;
        // The id must be read before the map entry and data pointer are cleared below; afterwards
        // IdOf would hand out a new one.
        out.peer = IdOf(event.peer);
        if (event.peer == connecting_) {
          out.cause = DisconnectCause::Unreachable;
          connecting_ = nullptr;
        } else {
          // Only a close carrying GracefulData counts as Closed; other values, including the 0 of
          // a time-out, are reported as TimedOut.
          out.cause = event.data == GracefulData ? DisconnectCause::Closed : DisconnectCause::TimedOut;
        }
        peers_.erase(out.peer);
        event.peer->data = nullptr;
        events_.push_back(std::move(out));
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const std::size_t limit = server_ ? maxFromClients_ : maxFromServer_;
        // A payload of exactly the limit still passes. The limit depends on the role, since a
        // server reads from clients and a client from the server.
        if (event.packet->dataLength > limit) {
          ++counters_.oversizeDropped;
        } else if (event.peer->data) {
          out.kind = TransportEvent::Kind::Data;
          out.peer = IdOf(event.peer);
          out.channel = event.channelID == 0 ? Channel::Reliable : Channel::Unreliable;
          out.bytes.assign(event.packet->data, event.packet->data + event.packet->dataLength);
          TapPayload(false, out.channel, out.bytes);
          events_.push_back(std::move(out));
        }
        // A received packet belongs to the caller, so it is freed on each path, dropped or not.
        // The event keeps its own copy of the bytes.
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
  // A second limit on the transport's own clock. enet_peer_reset raises no ENet event, so the
  // Disconnected event is queued by hand.
  if (connecting_ && Seconds() - connectStartedAt_ >= Limits::ConnectTimeoutSeconds) {
    TransportEvent out;
    out.kind = TransportEvent::Kind::Disconnected;
    out.peer = IdOf(connecting_);
    out.cause = DisconnectCause::Unreachable;
    peers_.erase(out.peer);
    connecting_->data = nullptr;
    enet_peer_reset(connecting_);
    connecting_ = nullptr;
    events_.push_back(std::move(out));
  }
  Condition(firstNew);
}

bool EnetTransport::Poll(TransportEvent& out) {
  // ENet is read only once the queue is empty, so a batch is handed out in full before the next is
  // fetched.
  if (events_.empty()) Service();
  if (events_.empty()) return false;
  out = std::move(events_.front());
  events_.pop_front();
  return true;
}

// True means ENet has queued the datagram, not that it arrived. Unknown peers and a connection
// still being attempted are refused.
bool EnetTransport::Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) {
  auto it = peers_.find(peer);
  if (!host_ || it == peers_.end() || it->second == connecting_) return false;
  const bool reliable = channel == Channel::Reliable;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return false;
  if (enet_peer_send(it->second, reliable ? 0 : 1, packet) < 0) {
    // ENet takes ownership only when the send succeeds; after a failure the packet must be freed
    // here.
    enet_packet_destroy(packet);
    return false;
  }
  TapPayload(true, channel, bytes);
  return true;
}

// An unfinished attempt is dropped at once and its event queued directly. An established peer
// first gets its queued packets, and stays in peers_ until ENet reports the disconnect and Service
// removes it.
void EnetTransport::DisconnectPeer(PeerId peer) {
  auto it = peers_.find(peer);
  if (!host_ || it == peers_.end()) return;
  if (it->second == connecting_) {
    enet_peer_reset(it->second);
    it->second->data = nullptr;
    connecting_ = nullptr;
    peers_.erase(it);
    TransportEvent out;
    out.kind = TransportEvent::Kind::Disconnected;
    out.peer = peer;
    events_.push_back(std::move(out));
    return;
  }
  enet_peer_disconnect_later(it->second, GracefulData);
}

void EnetTransport::Flush() {
  if (host_) enet_host_flush(host_);
}

void EnetTransport::Shutdown(double graceSeconds) {
  if (!host_) return;
  for (auto& [id, peer] : peers_) {
    if (peer != connecting_) enet_peer_disconnect_later(peer, GracefulData);
  }
  enet_host_flush(host_);
  // Bounded: wait for the closes to be acknowledged, at most `graceSeconds` of real time.
  const double until = Seconds() + graceSeconds;
  std::size_t open = 0;
  for (auto& [id, peer] : peers_) open += peer != connecting_ ? 1 : 0;
  ENetEvent event;
  // With a grace of 0 the deadline has already passed, so the loop is skipped and the closes are
  // sent but not awaited. Each wait lasts at most 10 ms, which keeps the overrun small.
  while (open > 0 && Seconds() < until) {
    const int r = enet_host_service(host_, &event, 10);
    if (r < 0) break;
    if (r == 0) continue;
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
      if (open > 0) --open;
    } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
      enet_packet_destroy(event.packet);
    }
  }
  // Folds the host's last totals into the counters, which must happen before the host is
  // destroyed.
  Counters();
  enet_host_destroy(host_);
  host_ = nullptr;
  // Destroying the host frees its peers, so the map and connecting_ would dangle. Undelivered
  // events are dropped too, and no Disconnected events follow. nextPeer_ keeps counting, so a
  // restart does not reuse ids.
  peers_.clear();
  events_.clear();
  conditioner_.Clear();
  connecting_ = nullptr;
}

// Moves ENet's running totals into the counters and zeroes them, so each byte counts once: 500 on
// one call and 200 more by the next give 700. It also keeps ENet's 32-bit totals from growing
// until they wrap.
const TransportCounters& EnetTransport::Counters() const {
  if (host_) {
    counters_.bytesSent += host_->totalSentData;
    counters_.bytesReceived += host_->totalReceivedData;
    datagramsSent_ += host_->totalSentPackets;
    datagramsReceived_ += host_->totalReceivedPackets;
    host_->totalSentData = 0;
    host_->totalReceivedData = 0;
    host_->totalSentPackets = 0;
    host_->totalReceivedPackets = 0;
  }
  return counters_;
}

std::uint16_t EnetTransport::BoundPort() const {
  if (!host_) return 0;
  ENetAddress a{};
  // Asking the socket gives the port the system chose when 0 was requested; the host's stored
  // address is only the fallback.
  if (enet_socket_get_address(host_->socket, &a) != 0) return host_->address.port;
  return a.port;
}

}  // namespace netcode
