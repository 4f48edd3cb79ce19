// The manager's receive side: transport events, packet framing, and every message decoder.
#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "netcode/NetComponent.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"
#include "netcode/Protocol.h"
#include "netcode/RemoteCall.h"
#include "netcode/ReplicatedBase.h"

namespace netcode {

using protocol::MessageType;

// Turns what the transport delivers into link state, object changes and callbacks, for host and
// client alike. Events are polled once per call, matched to an entry in links_, put in order by
// packet kind, cut into messages and passed to the host or client decoders. A joining peer must
// get through hello and welcome before object messages are acted on. Callbacks can end the session
// or remove a link midway, so loops compare generation_ with a saved copy and look the peer up
// again instead of keeping a reference. Timers run last, after arriving data has refreshed
// lastHeard.
void NetworkManager::ReceiveStage() {
  NetworkTransport* t = activeTransport_.Get();
  if (listening_ && (!t || !t->IsRunning())) {
    // The transport went away under a running peer.
    engine::Log::Error("[Netcode] The transport failed.");
    OnTransportFailure.Invoke();
    // The failure callback may already have stopped the session, so the teardown below runs only
    // if listening_ is still set.
    if (listening_) {
      listening_ = false;
      ++generation_;
      FinishShutdown();
    }
    return;
  }
  if (t && (listening_ || shuttingDown_)) {
    // Bounded per frame, so a flood cannot hold the frame forever.
    TransportEvent event;
    for (int i = 0; i < 4096 && activeTransport_.Get() && t->Poll(event); ++i) {
      HandleTransportEvent(event);
      // Handling an event can reset the transport, for instance when the host is lost, so the
      // pointer is fetched again before the next Poll.
      t = activeTransport_.Get();
      if (!t) break;
    }
  }
  if (listening_ && !server_ && welcomed_) clock_.Update(Now());
  CheckTimers();
}

void NetworkManager::HandleTransportEvent(TransportEvent& event) {
  switch (event.kind) {
    case TransportEvent::Kind::Connected: {
      if (!listening_) {
        if (NetworkTransport* t = activeTransport_.Get()) t->DisconnectPeer(event.peer);
        return;
      }
      if (server_) {
        // Counts peers that have connected but are not yet approved. At the limit a new connection
        // is dropped before it gets a Link, which bounds the memory spent on peers that never say
        // hello.
        const auto pending = std::count_if(links_.begin(), links_.end(),
                                           [](const auto& l) { return l.second.state == Link::State::Pending; });
        if (static_cast<std::size_t>(pending) >= Limits::MaxPendingPeers) {
          ++stats_.unapprovedDropped;
          if (NetworkTransport* t = activeTransport_.Get()) t->DisconnectPeer(event.peer);
          return;
        }
      }
      Link& link = links_[event.peer];
      // A peer id may still have an entry in the map. Resetting it starts the packet counters,
      // queues and state from their defaults.
      link = Link{};
      link.peer = event.peer;
      link.connectedAt = link.lastHeard = link.lastRefill = Now();
      if (!server_) {
        // The hello: version, configuration hash and the connection payload.
        WireWriter body;
        body.U32(protocol::Magic);
        body.VarU32(config_.protocolVersion);
        body.U64(configHash_);
        body.CountedBytes(config_.connectionData);
        QueueReliable(link, Record{Record::Kind::Raw, 0, protocol::Frame(MessageType::Hello, body)});
        // The welcome handler measures its first round trip from this moment, so the hello is
        // flushed right away and does not wait for the next network tick.
        helloSentAt_ = Now();
        FlushLink(link);
        if (NetworkTransport* t = activeTransport_.Get()) t->Flush();
      }
      return;
    }
    case TransportEvent::Kind::Disconnected:
      LinkClosed(event.peer, event.cause);
      return;
    case TransportEvent::Kind::Data: {
      auto it = links_.find(event.peer);
      if (it == links_.end()) return;
      // The limit depends on the direction: a host applies the client-to-host size and a client
      // the host-to-client size. A larger datagram is counted and dropped whole, and the link
      // stays open.
      const std::size_t cap = server_ ? Limits::ClientToHostDatagram : Limits::HostToClientDatagram;
      if (event.bytes.size() > cap) {
        ++stats_.oversizeDatagrams;
        return;
      }
      HandleData(it->second, event.channel, event.bytes);
      return;
    }
  }
}

// Ends one peer's link, whether the transport reported the close or this side decided on it. A
// second call for the same peer finds no entry, so on a host it does nothing.
void NetworkManager::LinkClosed(PeerId peer, DisconnectCause cause) {
  auto it = links_.find(peer);
  if (it == links_.end()) {
    // A client's connection that never opened.
    if (!server_ && listening_ && !welcomed_) LinkClosedBeforeWelcome(cause);
    return;
  }
  // The link is moved out and erased before any callback, so a handler sees links_ without this
  // peer and the client id is still at hand.
  const Link link = std::move(it->second);
  links_.erase(it);
  if (server_) {
    if (link.state == Link::State::Approved) {
      connectedIds_.erase(std::remove(connectedIds_.begin(), connectedIds_.end(), link.clientId), connectedIds_.end());
      connected_.erase(link.clientId);
      // Connected lists are updated before this call, so the handler sees the client already gone.
      // During shutdown, with listening_ off, the callback is skipped.
      if (listening_) OnClientDisconnected.Invoke(link.clientId);
    }
    return;
  }
  if (shuttingDown_) return;
  if (!welcomed_) {
    LinkClosedBeforeWelcome(cause);
    return;
  }
  // A reason the host sent earlier wins over the generic text chosen from the close cause.
  HostLost(disconnectReason_.empty() ? (cause == DisconnectCause::TimedOut ? Reasons::Silent : "The host closed the connection.")
                                     : disconnectReason_);
}

void NetworkManager::LinkClosedBeforeWelcome(DisconnectCause cause) {
  {
    // A stored refusal comes first, because the transport's cause only says how the connection
    // ended, not why the host turned this client away.
    if (!refusalReason_.empty()) {
      JoinFailedNow(JoinFailureKind::Refused, refusalReason_);
    } else if (cause == DisconnectCause::Unreachable || cause == DisconnectCause::Refused) {
      JoinFailedNow(JoinFailureKind::Unreachable, Reasons::ConnectTimeout);
    } else if (cause == DisconnectCause::TimedOut) {
      JoinFailedNow(JoinFailureKind::TimedOut, Reasons::Silent);
    } else {
      JoinFailedNow(JoinFailureKind::Refused, "The host closed the connection.");
    }
  }
}

// Ends a join attempt that never reached the welcome. Links and transport are cleared and
// generation_ is raised before the callbacks, so packet loops further up the stack stop when
// control returns to them. Any Link reference the caller holds is dead afterwards.
void NetworkManager::JoinFailedNow(JoinFailureKind kind, std::string reason) {
  lastJoinFailure_ = JoinFailure{kind, reason};
  if (kind == JoinFailureKind::Refused) disconnectReason_ = reason;
  engine::Log::Warning("[Netcode] Could not join the host: " + reason);
  if (NetworkTransport* t = activeTransport_.Get()) t->Shutdown(0);
  activeTransport_.Reset();
  links_.clear();
  listening_ = false;
  ++generation_;
  OnJoinFailed.Invoke(lastJoinFailure_);
  OnClientStopped.Invoke(false);
}

void NetworkManager::HostLost(std::string_view why) {
  engine::Log::Warning("[Netcode] Lost the host: " + std::string(why));
  // Its own disconnect while still listening, then client stopped.
  const ClientId self = localClientId_;
  connectedIds_.clear();
  connected_.clear();
  // Raised before the first callback, so loops that saved the old value treat the session as over.
  ++generation_;
  OnClientDisconnected.Invoke(self);
  if (NetworkTransport* t = activeTransport_.Get()) t->Shutdown(0);
  activeTransport_.Reset();
  links_.clear();
  listening_ = false;
  // Objects are despawned while welcomed_ is still set and before the client-stopped callback, so
  // that handler runs after the local copies have been dealt with.
  DespawnAllLocal(true);
  welcomed_ = false;
  OnClientStopped.Invoke(false);
}

void NetworkManager::CheckTimers() {
  const double now = Now();
  if (shuttingDown_) {
    bool open = false;
    for (const auto& [peer, link] : links_) open = open || link.state == Link::State::Closing;
    // Shutdown ends as soon as no link is in the Closing state, or at the deadline if a peer never
    // finishes closing.
    if (!open || now - shutdownStartedAt_ >= Limits::ShutdownSeconds) FinishShutdown();
    return;
  }
  if (!listening_) return;
  if (!server_ && !welcomed_ && now - startedAt_ >= Limits::ConnectTimeoutSeconds) {
    JoinFailedNow(JoinFailureKind::TimedOut, Reasons::ConnectTimeout);
    return;
  }
  // Peers are gathered first and dropped afterwards, because LinkClosed erases from links_ and
  // would break the loop over it.
  std::vector<PeerId> drop;
  for (auto& [peer, link] : links_) {
    // Two different clocks apply: a pending peer is timed from its connection, so sending data
    // does not extend its wait, while an approved peer is timed from the last data heard.
    if (server_ && link.state == Link::State::Pending && now - link.connectedAt >= Limits::PendingPeerSeconds) {
      ++stats_.unapprovedDropped;
      drop.push_back(peer);
    } else if (link.state == Link::State::Approved && now - link.lastHeard >= Limits::SilentPeerSeconds) {
      drop.push_back(peer);
    }
  }
  for (PeerId peer : drop) {
    // A disconnect callback from the previous peer may have stopped the session, and the remaining
    // ids would then mean nothing.
    if (!listening_) return;
    NetworkTransport* t = activeTransport_.Get();
    if (t) t->DisconnectPeer(peer);
    LinkClosed(peer, DisconnectCause::TimedOut);
  }
}

void NetworkManager::HandleData(Link& link, Channel channel, std::span<const std::uint8_t> bytes) {
  if (server_ && link.state == Link::State::Pending) {
    // An unapproved peer gets one chance: a well-framed hello, or it goes.
    const PeerId peer = link.peer;
    // The counters are compared afterwards so that one bad handshake is not counted twice: a
    // packet that raised neither, such as one with no messages in it, is counted as bad here.
    const auto badBefore = stats_.badPackets + stats_.badMessages;
    HandleDataNow(link, channel, bytes);
    auto it = links_.find(peer);
    // A hello that was handled leaves the link Approved or Closing, so a link still Pending sent
    // nothing usable and is refused.
    if (it != links_.end() && it->second.state == Link::State::Pending) {
      if (stats_.badPackets + stats_.badMessages == badBefore) ++stats_.badPackets;
      ++stats_.unapprovedDropped;
      Refuse(it->second, Reasons::BadHandshake);
    }
    return;
  }
  HandleDataNow(link, channel, bytes);
}

// Sorts one datagram by its kind byte, which must match the channel it came on. Reliable packets
// are read at once. Unreliable ones carry a sequence number, to drop late arrivals, and a
// watermark, the number of reliable packets that must be received first.
void NetworkManager::HandleDataNow(Link& link, Channel channel, std::span<const std::uint8_t> bytes) {
  link.lastHeard = Now();
  WireReader reader(bytes);
  std::uint8_t kind = 0;
  if (!reader.U8(kind)) {
    ++stats_.badPackets;
    return;
  }
  if (kind == static_cast<std::uint8_t>(protocol::PacketKind::Reliable) && channel == Channel::Reliable) {
    std::uint32_t tick = 0;
    ++link.reliableReceived;  // counts even when bad, so held unreliable packets are not stuck
    if (!reader.VarU32(tick)) {
      ++stats_.badPackets;
      return;
    }
    receivingTick_ = tick;
    // The peer id and session are saved because the messages may erase this link or end the
    // session, after which the reference must not be used.
    const PeerId peer = link.peer;
    const std::uint64_t session = generation_;
    HandlePacketMessages(link, reader, true);
    // Unreliable packets that waited for this one.
    auto it = links_.find(peer);
    while (session == generation_ && it != links_.end()) {
      Link& l = it->second;
      // A held packet is ready once the reliable count reaches its watermark. With watermark 5 and
      // 4 packets received it waits, and the fifth releases it.
      auto ready = std::find_if(l.held.begin(), l.held.end(), [&](const Link::Held& h) { return h.watermark <= l.reliableReceived; });
      if (ready == l.held.end()) break;
      // Moved out of the list before it is read, so the bytes outlive any change the handlers make
      // to the link.
      Link::Held h = std::move(*ready);
      l.held.erase(ready);
      // Order may have changed while the packet waited, so it is checked again. After sequence 9
      // has been read, a held 8 gives -1 and is dropped.
      if (l.anyUnreliable && static_cast<std::int32_t>(h.sequence - l.unreliableReceived) <= 0) {
        ++stats_.staleUnreliable;
        continue;
      }
      l.anyUnreliable = true;
      l.unreliableReceived = h.sequence;
      WireReader r(h.bytes);
      HandlePacketMessages(l, r, false);
      it = links_.find(peer);
    }
    return;
  }
  if (kind == static_cast<std::uint8_t>(protocol::PacketKind::Unreliable) && channel == Channel::Unreliable) {
    std::uint32_t sequence = 0, watermark = 0;
    if (!reader.VarU32(sequence) || !reader.VarU32(watermark)) {
      ++stats_.badPackets;
      return;
    }
    if (link.state == Link::State::Pending) {
      // Nothing but the hello is read before approval.
      ++stats_.badMessages;
      return;
    }
    // The signed difference keeps working when the counter wraps: after 4294967295, sequence 1
    // gives 2 and counts as newer. Zero is a duplicate and also dropped.
    if (link.anyUnreliable && static_cast<std::int32_t>(sequence - link.unreliableReceived) <= 0) {
      ++stats_.staleUnreliable;
      return;
    }
    if (static_cast<std::int32_t>(watermark - link.reliableReceived) > 0) {
      ++stats_.heldUnreliable;
      // When the list is full the oldest held packet makes room, so a missing reliable packet
      // cannot make it grow without limit.
      if (link.held.size() >= Limits::MaxHeldUnreliablePackets) link.held.erase(link.held.begin());
      std::span<const std::uint8_t> rest;
      reader.Take(reader.Remaining(), rest);
      // The remaining bytes are copied because they must outlast this event. The sequence number
      // is not recorded as received yet, since the packet has not been read.
      link.held.push_back(Link::Held{sequence, watermark, std::vector<std::uint8_t>(rest.begin(), rest.end())});
      return;
    }
    link.anyUnreliable = true;
    link.unreliableReceived = sequence;
    HandlePacketMessages(link, reader, false);
    return;
  }
  ++stats_.badPackets;
}

// Splits a packet into messages of type byte, length and body. A broken frame ends the packet, as
// the start of the next message is then unknown, but messages already handled stay in effect.
void NetworkManager::HandlePacketMessages(Link& link, WireReader& reader, bool reliable) {
  const PeerId peer = link.peer;
  const std::uint64_t session = generation_;
  while (!reader.AtEnd()) {
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    std::span<const std::uint8_t> body;
    if (!reader.U8(type) || !reader.Count(length, reader.Remaining() + 0, 1) || !reader.Take(length, body)) {
      ++stats_.badPackets;
      return;
    }
    auto it = links_.find(peer);
    if (session != generation_ || it == links_.end()) return;
    if (!reliable && it->second.state == Link::State::Pending) return;
    if (!HandleMessage(it->second, type, body)) return;
    // A message can end the session or close the link even when its handler returns true, so both
    // are checked before reading on.
    if (session != generation_ || links_.find(peer) == links_.end()) return;
  }
}

bool NetworkManager::HandleMessage(Link& link, std::uint8_t type, std::span<const std::uint8_t> bytes) {
  ++stats_.messagesReceived;
  WireReader body(bytes);
  return server_ ? HostMessage(link, type, body) : ClientMessage(link, type, body);
}

// A token bucket: each message costs one token, and tokens return with time up to the burst size.
// At 100 a second, say, a gap of 0.02 seconds earns two. Returns false when the message must be
// dropped.
bool NetworkManager::TakeRate(Link& link) {
  const double now = Now();
  link.tokens = std::min(Limits::ClientMessageBurst, link.tokens + (now - link.lastRefill) * Limits::ClientMessagesPerSecond);
  link.lastRefill = now;
  if (link.tokens >= 1.0) {
    link.tokens -= 1.0;
    // The excess timer is cleared only once the bucket is at least half full again, so a sender
    // hovering around empty cannot reset it with a single accepted message.
    if (link.tokens >= Limits::ClientMessageBurst / 2) link.excessSince = -1;
    return true;
  }
  ++stats_.rateDropped;
  if (link.excessSince < 0) {
    link.excessSince = now;
  } else if (now - link.excessSince >= Limits::RateExcessSeconds) {
    ++stats_.rateDisconnects;
    engine::Log::Warning("[Netcode] Client " + std::to_string(link.clientId) + " disconnected: too many messages.");
    DisconnectClient(link.clientId, Reasons::TooManyMessages);
  }
  return false;
}

bool NetworkManager::HostMessage(Link& link, std::uint8_t type, WireReader& body) {
  // HandleHello also returns true after refusing a peer, so this is what stops later messages in
  // the same packet from being read.
  if (link.state == Link::State::Closing) return false;
  if (link.state == Link::State::Pending) {
    if (type != static_cast<std::uint8_t>(MessageType::Hello)) {
      ++stats_.badMessages;
      ++stats_.unapprovedDropped;
      Refuse(link, Reasons::BadHandshake);
      return false;
    }
    HandleHello(link, body);
    return true;
  }
  if (!TakeRate(link)) return link.state == Link::State::Approved;
  bool ok = false;
  switch (static_cast<MessageType>(type)) {
    case MessageType::Call:
      ok = ReceiveCall(link, body);
      break;
    case MessageType::Ping:
      ok = ReceivePing(link, body);
      break;
    case MessageType::Pong:
      ok = ReceivePong(link, body);
      break;
    case MessageType::Disconnect: {
      std::string reason;
      if (!body.Text(reason, Limits::MaxReasonBytes) || !body.AtEnd()) {
        ++stats_.badMessages;
        return true;
      }
      // The id is copied because LinkClosed erases the link that the reference points to.
      // Returning false then stops the packet loop.
      const PeerId peer = link.peer;
      if (NetworkTransport* t = activeTransport_.Get()) t->DisconnectPeer(peer);
      LinkClosed(peer, DisconnectCause::Closed);
      return false;
    }
    default:
      ok = false;
      break;
  }
  // A bad body costs only this message: the frame already gave its length, so the packet can go on
  // at the next one.
  if (!ok) ++stats_.badMessages;
  return true;
}

// Checks the hello in steps, so a well-formed hello that does not match gets its own refusal
// reason. Version and configuration are compared before the payload is read, and bytes left over
// after the payload count as a bad handshake.
void NetworkManager::HandleHello(Link& link, WireReader& body) {
  std::uint32_t magic = 0, version = 0, payloadSize = 0;
  std::uint64_t hash = 0;
  if (!body.U32(magic) || magic != protocol::Magic || !body.VarU32(version) || !body.U64(hash) ||
      !body.VarU32(payloadSize)) {
    ++stats_.badMessages;
    Refuse(link, Reasons::BadHandshake);
    return;
  }
  if (version != config_.protocolVersion) {
    Refuse(link, Reasons::VersionMismatch);
    return;
  }
  if (hash != configHash_) {
    Refuse(link, Reasons::ConfigMismatch);
    return;
  }
  if (payloadSize > Limits::MaxConnectionPayload) {
    Refuse(link, Reasons::PayloadTooLarge);
    return;
  }
  std::span<const std::uint8_t> payload;
  if (!body.Take(payloadSize, payload) || !body.AtEnd()) {
    ++stats_.badMessages;
    Refuse(link, Reasons::BadHandshake);
    return;
  }
  // The id is only proposed here. The counter moves on after approval, so a refused peer does not
  // use up an id.
  const ClientId id = nextClientId_;
  ConnectionApprovalResponse response{true, {}};
  if (config_.connectionApproval && ConnectionApproval) {
    const PeerId peer = link.peer;
    const std::uint64_t session = generation_;
    ConnectionApprovalRequest request{id, std::vector<std::uint8_t>(payload.begin(), payload.end())};
    ConnectionApproval(request, response);
    // The approval callback is user code and may stop the session or drop this peer, in which case
    // the link must not be touched again.
    if (session != generation_ || links_.find(peer) == links_.end()) return;
  }
  if (!response.approved) {
    Refuse(link, response.reason.empty() ? std::string("Connection refused.") : response.reason);
    return;
  }
  ++nextClientId_;
  Approve(link, id);
}

void NetworkManager::Refuse(Link& link, std::string_view reason) {
  WireWriter body;
  // Cut to the same limit the client enforces when reading, since a longer reason would be
  // rejected there and lost.
  body.Text(reason.substr(0, Limits::MaxReasonBytes));
  QueueReliable(link, Record{Record::Kind::Raw, 0, protocol::Frame(MessageType::Refused, body)});
  // Must be set before FlushLink, which sends the queued refusal, then disconnects the peer and
  // clears the flag.
  link.closeAfterFlush = true;
  FlushLink(link);
  link.state = Link::State::Closing;
  if (NetworkTransport* t = activeTransport_.Get()) t->Flush();
}

void NetworkManager::Approve(Link& link, ClientId id) {
  link.state = Link::State::Approved;
  link.clientId = id;
  link.nextPing = Now();
  // Welcome first (stamped when it is sent), then every live object with its values.
  QueueReliable(link, Record{Record::Kind::Raw, 0, {}});
  for (const auto& [objectId, ref] : spawned_) {
    if (!ref) continue;
    link.announced.insert(objectId);
    // Holds just the id. The object's values are written at flush time, and an object despawned
    // before then is skipped.
    QueueReliable(link, Record{Record::Kind::Spawn, objectId, {}});
  }
  connectedIds_.push_back(id);
  connected_[id] = ConnectedClient{id, {}};
  SpawnPlayerObject(id);
  OnClientConnected.Invoke(id);
}

// ---- client side -----------------------------------------------------------------------------

bool NetworkManager::ClientMessage(Link& link, std::uint8_t type, WireReader& body) {
  bool ok = false;
  switch (static_cast<MessageType>(type)) {
    case MessageType::Welcome: {
      std::uint32_t id = 0, tickRate = 0;
      double serverTime = 0;
      // A second welcome, a zero id or a tick rate unlike the local one is counted as bad and
      // changes nothing.
      if (welcomed_ || !body.VarU32(id) || id == 0 || !body.FiniteF64(serverTime) || !body.VarU32(tickRate) ||
          !body.AtEnd() || tickRate != config_.tickRate) {
        break;
      }
      welcomed_ = true;
      wasConnected_ = true;
      localClientId_ = id;
      link.state = Link::State::Approved;
      link.clientId = ServerClientId;
      link.nextPing = Now();
      const double now = Now();
      const double roundTrip = std::max(0.0, now - helloSentAt_);
      link.rtt.Add(roundTrip);
      // Assumes the server stamped the welcome halfway through the round trip. Hello sent at 10.0,
      // welcome read at 10.2 with server time 50.0: the offset is 50.0 + 0.1 - 10.2 = 39.9.
      clock_.Begin(serverTime + roundTrip / 2 - now, now);
      connectedIds_ = {id};
      connected_.clear();
      connected_[id] = ConnectedClient{id, {}};
      OnClientConnected.Invoke(id);
      return true;
    }
    case MessageType::Refused:
    case MessageType::Disconnect: {
      std::string reason;
      if (!body.Text(reason, Limits::MaxReasonBytes) || !body.AtEnd()) break;
      disconnectReason_ = reason;
      if (!welcomed_) refusalReason_ = reason;
      engine::Log::Info("[Netcode] The host " + std::string(welcomed_ ? "disconnected" : "refused") + " this client: " + reason);
      // Done at once: the transport's own close may come late or not at all.
      if (NetworkTransport* t = activeTransport_.Get()) t->DisconnectPeer(link.peer);
      if (welcomed_) {
        HostLost(reason);
      } else {
        JoinFailedNow(JoinFailureKind::Refused, reason);
      }
      // Both paths above clear links_, so the link is gone and the rest of the packet must not be
      // read.
      return false;
    }
    case MessageType::Ping:
      ok = ReceivePing(link, body);
      break;
    case MessageType::Pong:
      ok = ReceivePong(link, body);
      break;
    case MessageType::Spawn:
      ok = welcomed_ && ClientSpawn(body);
      break;
    case MessageType::Despawn:
      ok = welcomed_ && ClientDespawn(body);
      break;
    case MessageType::Variables:
      ok = welcomed_ && ClientVariables(body);
      break;
    case MessageType::Call:
      ok = welcomed_ && ReceiveCall(link, body);
      break;
    default:
      break;
  }
  if (!ok) ++stats_.badMessages;
  return true;
}

// Builds a local copy of a host object from its template. Fields are read in the order WriteSpawn
// writes them, and the id is registered only after the whole body has proved valid, so a bad
// message leaves no half-made object registered.
bool NetworkManager::ClientSpawn(WireReader& body) {
  std::uint32_t objectId = 0, templateIndex = 0, owner = 0, components = 0;
  std::uint8_t flags = 0;
  engine::Vec3 position{0.0f};
  float q[4] = {0, 0, 0, 1};
  if (!body.VarU32(objectId) || objectId == 0 || !body.VarU32(templateIndex) || !body.VarU32(owner) || !body.U8(flags) ||
      flags > 1) {
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (!body.FiniteF32(position[i])) return false;
  }
  for (float& f : q) {
    if (!body.FiniteF32(f)) return false;
  }
  if (templateIndex >= templates_.size() || spawned_.count(objectId)) return body.Fail();
  // The wire order is x, y, z, w, but the constructor takes w first.
  engine::Quat rotation(q[3], q[0], q[1], q[2]);
  const float len = glm::length(glm::vec4(q[0], q[1], q[2], q[3]));
  // Scaled to unit length: (0, 0, 0, 2) becomes (0, 0, 0, 1). A length near zero cannot be divided
  // by and gives the identity rotation.
  rotation = len > 1e-6f ? rotation / len : engine::IdentityRotation();
  if (!body.Count(components, 1024)) return false;

  engine::Scene& scene = GetScene();
  engine::Entity* entity = nullptr;
  NetworkObject* object = nullptr;
  std::vector<ReplicatedBase*> staged;
  bool ok = true;
  {
    // Values are in place before any component of the copy wakes.
    engine::Scene::BuildScope build(scene);
    entity = templates_[templateIndex].builder(scene, nullptr);
    object = entity ? entity->Find<NetworkObject>() : nullptr;
    if (!object) {
      if (entity) scene.Destroy(*entity);
      return body.Fail();
    }
    object->templateName_ = templates_[templateIndex].name;
    object->templateIndex_ = static_cast<std::int32_t>(templateIndex);
    object->GatherComponents();
    const auto& comps = object->NetComponents();
    // The sender's component count must equal that of the locally built template, as values are
    // matched to components by position alone.
    ok = components == comps.size();
    for (std::uint32_t c = 0; ok && c < components; ++c) {
      std::uint32_t count = 0;
      const auto& vars = comps[c]->Variables();
      ok = body.Count(count, vars.size());
      std::vector<bool> seen(vars.size(), false);
      for (std::uint32_t k = 0; ok && k < count; ++k) {
        std::uint32_t index = 0;
        // Rejects an index out of range or sent twice, so a variable is staged at most once per
        // message.
        ok = body.VarU32(index) && index < vars.size() && !seen[index];
        if (!ok) break;
        seen[index] = true;
        ok = vars[index]->ReadStaged(body, true);
        // Added even when the read failed, so the discard below also covers the variable that was
        // being read.
        staged.push_back(vars[index]);
      }
    }
    ok = ok && body.AtEnd();
    if (!ok) {
      for (ReplicatedBase* v : staged) v->DiscardStaged();
      scene.Destroy(*entity);
      return body.Fail();
    }
    for (ReplicatedBase* v : staged) v->CommitStaged(false);
    entity->GetTransform().SetPositionAndRotation(position, rotation);
    object->id_ = objectId;
    object->owner_ = owner;
    object->playerObject_ = flags == 1;
    object->spawned_ = true;
    object->manager_ = engine::Ref<NetworkManager>(this);
    spawned_[objectId] = engine::Ref<NetworkObject>(object);
    if (object->playerObject_ && owner == localClientId_) connected_[owner].playerObject = engine::Ref<NetworkObject>(object);
  }
  // Spawn hooks run after the object is registered and the build scope has closed. The loop stops
  // if a hook ends the session or despawns the object.
  const std::uint64_t session = generation_;
  const auto& spawnedComps = object->NetComponents();
  for (std::size_t i = 0; i < spawnedComps.size(); ++i) {
    if (session != generation_ || !object->spawned_) break;
    spawnedComps[i]->OnNetworkSpawn();
  }
  return true;
}

bool NetworkManager::ClientDespawn(WireReader& body) {
  std::uint32_t objectId = 0;
  if (!body.VarU32(objectId) || !body.AtEnd()) return false;
  auto it = spawned_.find(objectId);
  if (it == spawned_.end()) return false;
  NetworkObject* object = it->second.Get();
  // Removed from the map before the hooks run. The spawned flag and manager reference are cleared
  // after them, so both are still set during OnNetworkDespawn.
  spawned_.erase(it);
  if (!object) return true;
  const auto& comps = object->NetComponents();
  for (std::size_t i = 0; i < comps.size(); ++i) comps[i]->OnNetworkDespawn();
  object->spawned_ = false;
  object->manager_.Reset();
  if (!object->Owner().IsDestroyPending()) object->GetScene().Destroy(object->Owner());
  return true;
}

// Applies a change message in two phases: every value is staged first, and none is committed
// unless the whole body reads correctly. An error in the third value thus leaves the first two
// unchanged as well.
bool NetworkManager::ClientVariables(WireReader& body) {
  std::uint32_t objectId = 0, component = 0, count = 0;
  if (!body.VarU32(objectId) || !body.VarU32(component)) return false;
  NetworkObject* object = FindSpawned(objectId);
  if (!object) return body.Fail();
  const auto& comps = object->NetComponents();
  if (component >= comps.size()) return body.Fail();
  const auto& vars = comps[component]->Variables();
  if (!body.Count(count, vars.size())) return false;
  std::vector<ReplicatedBase*> staged;
  std::vector<bool> seen(vars.size(), false);
  bool ok = true;
  for (std::uint32_t k = 0; ok && k < count; ++k) {
    std::uint32_t index = 0;
    ok = body.VarU32(index) && index < vars.size() && !seen[index];
    if (!ok) break;
    seen[index] = true;
    // The false must match the flag FlushLink passes to Write for changes; spawns use true on both
    // sides.
    ok = vars[index]->ReadStaged(body, false);
    staged.push_back(vars[index]);
  }
  if (!ok || !body.AtEnd()) {
    for (ReplicatedBase* v : staged) v->DiscardStaged();
    return body.Fail();
  }
  // Handlers may despawn the object; each commit checks it is still there.
  engine::Ref<NetworkObject> guard(object);
  for (ReplicatedBase* v : staged) {
    if (!guard || !guard->IsSpawned()) break;
    v->CommitStaged(true);
  }
  return true;
}

// Finds the target by object, component and call id, then checks the direction before any argument
// is decoded. A host takes only owner-to-server calls from the object's owner; a client takes
// calls meant for all, or for the owner if it is the owner.
bool NetworkManager::ReceiveCall(Link& link, WireReader& body) {
  std::uint32_t objectId = 0, component = 0, callId = 0;
  if (!body.VarU32(objectId) || !body.VarU32(component) || !body.VarU32(callId)) return false;
  NetworkObject* object = FindSpawned(objectId);
  if (!object) return body.Fail();
  const auto& comps = object->NetComponents();
  if (component >= comps.size()) return body.Fail();
  RemoteCallBase* call = comps[component]->FindCall(callId);
  if (!call) return body.Fail();
  if (server_) {
    if (call->Direction() != CallDirection::OwnerToServer || object->OwnerClientId() != link.clientId) {
      ++stats_.refusedCalls;
      // Returns true because the message was well formed: it goes into refusedCalls and not into
      // the bad message count as well.
      return true;
    }
    std::span<const std::uint8_t> rest;
    body.Take(body.Remaining(), rest);
    WireReader args(rest);
    return call->Dispatch(args, link.clientId);
  }
  const bool allowed = call->Direction() == CallDirection::ServerToAll ||
                       (call->Direction() == CallDirection::ServerToOwner && object->OwnerClientId() == localClientId_);
  if (!allowed) {
    ++stats_.refusedCalls;
    return true;
  }
  std::span<const std::uint8_t> rest;
  body.Take(body.Remaining(), rest);
  WireReader args(rest);
  return call->Dispatch(args, ServerClientId);
}

// Queues a pong that echoes the sender's stamp and notes the arrival time. FlushLink adds the
// departure time, read from the same clock, so the other side can subtract the wait in between.
bool NetworkManager::ReceivePing(Link& link, WireReader& body) {
  double stamp = 0;
  if (!body.FiniteF64(stamp) || !body.AtEnd()) return false;
  Record pong{Record::Kind::Pong, 0, {}};
  pong.stamp = stamp;
  pong.received = server_ ? ServerTime() : Now();
  link.unreliable.push_back(std::move(pong));
  return true;
}

bool NetworkManager::ReceivePong(Link& link, WireReader& body) {
  double stamp = 0, received = 0, sent = 0;
  if (!body.FiniteF64(stamp) || !body.FiniteF64(received) || !body.FiniteF64(sent) || !body.AtEnd()) return false;
  const double now = Now();
  const double held = sent - received;
  // Time the pong waited at the other side is taken off. Ping stamped 10.0, received 50.09, sent
  // 50.11, back at 10.2: held is 0.02 and the round trip 0.18.
  const double roundTrip = (now - stamp) - held;
  // Implausible stamps are rejected before they reach the averages: a reply sent before it was
  // received, held for over a second, or with a negative or overlong round trip.
  if (held < 0 || held > 1.0 || roundTrip < 0 || roundTrip > Limits::SilentPeerSeconds * 2) return body.Fail();
  link.rtt.Add(roundTrip);
  // The usual four-stamp estimate: the mean of the two one-way differences.
  if (!server_ && welcomed_) clock_.AddSample(((received - stamp) + (sent - now)) / 2, roundTrip);
  return true;
}

}  // namespace netcode
