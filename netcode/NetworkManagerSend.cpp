// The manager's send side: once per network tick, each peer's queued messages go out as one
// reliable datagram (deltas of the tick first, then spawns, calls and despawns in the order they
// were made, then the tick's unreliable calls that fit) and one unreliable one for the rest,
// split only where a datagram would exceed its cap.
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "netcode/NetComponent.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"
#include "netcode/Protocol.h"
#include "netcode/ReplicatedBase.h"

namespace netcode {

using protocol::MessageType;

namespace {

// Borrows storage the manager keeps for the length of one pass and gives it back, cleared but
// with its capacity, at the end. A nested pass (a callback that flushes) finds it empty and
// grows its own.
template <class T>
class Borrowed {
 public:
  explicit Borrowed(T& home) : home_(home), value_(std::move(home)) { value_.clear(); }
  ~Borrowed() {
    value_.clear();
    home_ = std::move(value_);
  }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  T& operator*() { return value_; }
  T* operator->() { return &value_; }

 private:
  T& home_;
  T value_;
};

}  // namespace

void NetworkManager::QueuePings() {
  const double now = Now();
  for (auto& [peer, link] : links_) {
    if (link.state != Link::State::Approved || now < link.nextPing) continue;
    // Quick at first so the clock settles, then four a second, as often as the quality label
    // samples the round trip.
    link.nextPing = now + (now - link.connectedAt < 3.0 ? 0.1 : 0.25);
    Record ping{Record::Kind::Ping, 0, {}};
    ping.stamp = now;
    link.unreliable.push_back(std::move(ping));
  }
}

void NetworkManager::SendStage() {
  if (!listening_) return;
  const double tickTime = server_ ? ServerTime() : Now();
  const auto tick = static_cast<std::int64_t>(std::floor(tickTime * config_.tickRate));
  if (tick == lastSentTick_) return;
  lastSentTick_ = tick;
  const std::uint64_t session = generation_;
  Borrowed<std::vector<NetworkObject*>> objects(sendScratch_.objects);
  if (server_) {
    SpawnedObjects(*objects);
    for (NetworkObject* o : *objects) {
      const auto& comps = o->NetComponents();
      for (std::size_t i = 0; i < comps.size(); ++i) {
        if (session != generation_) return;
        comps[i]->OnNetworkTick();
      }
    }
  }
  QueuePings();
  {
    Borrowed<std::vector<PeerId>> peers(sendScratch_.peers);
    for (auto& [peer, link] : links_) peers->push_back(peer);
    for (PeerId peer : *peers) {
      auto it = links_.find(peer);
      if (it != links_.end()) FlushLink(it->second);
    }
  }
  SpawnedObjects(*objects);
  for (NetworkObject* o : *objects) {
    for (NetComponent* c : o->NetComponents()) {
      for (ReplicatedBase* v : c->Variables()) v->ClearDirty();
    }
  }
  if (NetworkTransport* t = activeTransport_.Get()) t->Flush();
}

void NetworkManager::WriteSpawn(WireWriter& body, NetworkObject& object, ClientId reader) {
  body.VarU32(object.NetworkObjectId());
  body.VarU32(static_cast<std::uint32_t>(object.TemplateIndex()));
  body.VarU32(static_cast<std::uint32_t>(object.OwnerClientId()));
  body.U8(object.IsPlayerObject() ? 1 : 0);
  const engine::Vec3 p = object.GetTransform().Position();
  const engine::Quat q = object.GetTransform().Rotation();
  const float values[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
  for (float v : values) body.F32(std::isfinite(v) ? v : 0.0f);
  const auto& comps = object.NetComponents();
  body.VarU32(static_cast<std::uint32_t>(comps.size()));
  for (NetComponent* c : comps) {
    std::uint32_t count = 0;
    for (ReplicatedBase* v : c->Variables()) {
      if (v->Readers() == ReadPermission::Everyone || reader == object.OwnerClientId()) ++count;
    }
    body.VarU32(count);
    for (ReplicatedBase* v : c->Variables()) {
      if (v->Readers() != ReadPermission::Everyone && reader != object.OwnerClientId()) continue;
      body.VarU32(static_cast<std::uint32_t>(v->Index()));
      v->Write(body, true);
    }
  }
}

void NetworkManager::FlushLink(Link& link) {
  NetworkTransport* t = activeTransport_.Get();
  if (!t) return;
  const std::size_t cap = DatagramCap();
  const std::uint32_t tick = server_ ? ServerTick() : 0;

  Borrowed<std::vector<std::uint8_t>> packetBytes(sendScratch_.packet);
  Borrowed<std::vector<std::uint8_t>> bodyBytes(sendScratch_.body);
  Borrowed<std::vector<std::uint8_t>> valueBytes(sendScratch_.values);
  WireWriter packet(*packetBytes);
  WireWriter body(*bodyBytes);
  bool hasMessages = false;
  auto startReliable = [&] {
    packet.Clear();
    packet.U8(static_cast<std::uint8_t>(protocol::PacketKind::Reliable));
    packet.VarU32(tick);
    hasMessages = false;
  };
  auto sendReliable = [&] {
    if (!hasMessages) return;
    t->Send(link.peer, Channel::Reliable, packet.Data());
    ++link.reliableSent;
    startReliable();
  };
  auto append = [&](std::span<const std::uint8_t> message, auto& send) {
    if (message.size() + protocol::MaxPacketHeader > cap) {
      ++stats_.oversizeSends;
      engine::Log::Error("[Netcode] A message of " + std::to_string(message.size()) + " bytes is too large to send.");
      return;
    }
    if (packet.Size() + message.size() > cap) send();
    packet.Bytes(message);
    hasMessages = true;
  };
  // The same for a message framed straight into the packet (the bytes protocol::Frame gives).
  auto appendFramed = [&](MessageType type, const WireWriter& messageBody, auto& send) {
    const std::size_t size = protocol::FramedSize(messageBody.Size());
    if (size + protocol::MaxPacketHeader > cap) {
      ++stats_.oversizeSends;
      engine::Log::Error("[Netcode] A message of " + std::to_string(size) + " bytes is too large to send.");
      return;
    }
    if (packet.Size() + size > cap) send();
    packet.U8(static_cast<std::uint8_t>(type));
    packet.VarU32(static_cast<std::uint32_t>(messageBody.Size()));
    packet.Bytes(messageBody.Data());
    hasMessages = true;
  };
  startReliable();

  if (link.state == Link::State::Approved && server_) {
    // The tick's changes, for objects this peer already has.
    for (const auto& [objectId, ref] : spawned_) {
      NetworkObject* o = ref.Get();
      if (!o || !link.known.count(objectId)) continue;
      for (NetComponent* c : o->NetComponents()) {
        std::uint32_t count = 0;
        WireWriter values(*valueBytes);
        values.Clear();
        for (ReplicatedBase* v : c->Variables()) {
          if (!v->Dirty()) continue;
          if (v->Readers() != ReadPermission::Everyone && link.clientId != o->OwnerClientId()) continue;
          values.VarU32(static_cast<std::uint32_t>(v->Index()));
          v->Write(values, false);
          ++count;
        }
        if (count == 0) continue;
        body.Clear();
        body.VarU32(objectId);
        body.VarU32(static_cast<std::uint32_t>(c->ComponentIndex()));
        body.VarU32(count);
        body.Bytes(values.Data());
        appendFramed(MessageType::Variables, body, sendReliable);
      }
    }
  }
  // Swapped, so the link's queue keeps the scratch's capacity and the scratch the queue's.
  Borrowed<std::vector<Record>> records(sendScratch_.reliable);
  Borrowed<std::vector<std::uint8_t>> calls(sendScratch_.reliableCalls);
  records->swap(link.reliable);
  calls->swap(link.reliableCalls);
  auto callBytes = [](const std::vector<std::uint8_t>& bytes, const Record& r) {
    return std::span<const std::uint8_t>(bytes).subspan(r.offset, r.size);
  };
  for (Record& r : *records) {
    switch (r.kind) {
      case Record::Kind::Raw:
        if (r.message.empty()) {
          // The welcome, stamped now.
          body.Clear();
          body.VarU32(static_cast<std::uint32_t>(link.clientId));
          body.F64(ServerTime());
          body.VarU32(config_.tickRate);
          appendFramed(MessageType::Welcome, body, sendReliable);
        } else {
          append(r.message, sendReliable);
        }
        break;
      case Record::Kind::Spawn: {
        NetworkObject* o = FindSpawned(r.objectId);
        if (!o) break;  // despawned before it went out: its calls and despawn are skipped too
        body.Clear();
        WriteSpawn(body, *o, link.clientId);
        appendFramed(MessageType::Spawn, body, sendReliable);
        link.known.insert(r.objectId);
        break;
      }
      case Record::Kind::Call:
        if (!server_ || link.known.count(r.objectId)) append(callBytes(*calls, r), sendReliable);
        break;
      case Record::Kind::Despawn:
        if (link.known.erase(r.objectId)) append(r.message, sendReliable);
        break;
      case Record::Kind::Pong:
      case Record::Kind::Ping:
        break;  // pings and pongs only travel unreliably (below)
    }
  }
  Borrowed<std::vector<Record>> unreliable(sendScratch_.unreliable);
  Borrowed<std::vector<std::uint8_t>> unreliableCalls(sendScratch_.unreliableCalls);
  unreliable->swap(link.unreliable);
  unreliableCalls->swap(link.unreliableCalls);
  // A tick that sends a reliable datagram anyway carries its unreliable calls at the end of it,
  // where they fit: the receiver reads them in the same order as from an unreliable datagram
  // (which waits for that reliable one), and the second packet's headers and its transport
  // command are saved. Pings and pongs stay unreliable, so a resend never skews a round trip.
  if (hasMessages) {
    for (Record& r : *unreliable) {
      if (r.kind != Record::Kind::Call || r.size == 0) continue;
      if (server_ && !link.known.count(r.objectId)) continue;
      if (packet.Size() + r.size > cap) continue;
      packet.Bytes(callBytes(*unreliableCalls, r));
      r.size = 0;  // sent
    }
  }
  sendReliable();

  // Unreliable messages wait at the receiver for every reliable datagram sent so far.
  auto startUnreliable = [&] {
    packet.Clear();
    packet.U8(static_cast<std::uint8_t>(protocol::PacketKind::Unreliable));
    packet.VarU32(link.unreliableSent + 1);
    packet.VarU32(link.reliableSent);
    hasMessages = false;
  };
  auto sendUnreliable = [&] {
    if (!hasMessages) return;
    ++link.unreliableSent;
    t->Send(link.peer, Channel::Unreliable, packet.Data());
    startUnreliable();
  };
  startUnreliable();
  for (Record& r : *unreliable) {
    if (r.kind == Record::Kind::Call && (r.size == 0 || (server_ && !link.known.count(r.objectId)))) continue;
    if (r.kind == Record::Kind::Ping) {
      body.Clear();
      body.F64(r.stamp);
      appendFramed(MessageType::Ping, body, sendUnreliable);
      continue;
    }
    if (r.kind == Record::Kind::Pong) {
      body.Clear();
      body.F64(r.stamp);
      body.F64(r.received);
      body.F64(server_ ? ServerTime() : Now());
      appendFramed(MessageType::Pong, body, sendUnreliable);
      continue;
    }
    append(r.kind == Record::Kind::Call ? callBytes(*unreliableCalls, r) : std::span<const std::uint8_t>(r.message),
           sendUnreliable);
  }
  sendUnreliable();

  if (link.closeAfterFlush) {
    link.closeAfterFlush = false;
    t->DisconnectPeer(link.peer);
  }
}

}  // namespace netcode
