// The manager's send side: once per network tick, each peer's queued messages go out as one
// reliable datagram (deltas of the tick first, then spawns, calls and despawns in the order they
// were made) and one unreliable one, split only where a datagram would exceed its cap.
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

void NetworkManager::QueuePings() {
  const double now = Now();
  for (auto& [peer, link] : links_) {
    if (link.state != Link::State::Approved || now < link.nextPing) continue;
    // Quick at first so the clock settles, then four a second.
    link.nextPing = now + (now - link.connectedAt < 3.0 ? 0.1 : 0.25);
    WireWriter body;
    body.F64(now);
    link.unreliable.push_back(Record{Record::Kind::Raw, 0, protocol::Frame(MessageType::Ping, body)});
  }
}

void NetworkManager::SendStage() {
  if (!listening_) return;
  const double tickTime = server_ ? ServerTime() : Now();
  const auto tick = static_cast<std::int64_t>(std::floor(tickTime * config_.tickRate));
  if (tick == lastSentTick_) return;
  lastSentTick_ = tick;
  const std::uint64_t session = generation_;
  if (server_) {
    for (NetworkObject* o : SpawnedObjects()) {
      for (NetComponent* c : o->NetComponents()) {
        if (session != generation_) return;
        c->OnNetworkTick();
      }
    }
  }
  QueuePings();
  std::vector<PeerId> peers;
  for (auto& [peer, link] : links_) peers.push_back(peer);
  for (PeerId peer : peers) {
    auto it = links_.find(peer);
    if (it != links_.end()) FlushLink(it->second);
  }
  for (NetworkObject* o : SpawnedObjects()) {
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

  WireWriter packet;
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
  auto append = [&](const std::vector<std::uint8_t>& message, auto& send) {
    if (message.size() + protocol::MaxPacketHeader > cap) {
      ++stats_.oversizeSends;
      engine::Log::Error("[Netcode] A message of " + std::to_string(message.size()) + " bytes is too large to send.");
      return;
    }
    if (packet.Size() + message.size() > cap) send();
    packet.Bytes(message);
    hasMessages = true;
  };
  startReliable();

  if (link.state == Link::State::Approved && server_) {
    // The tick's changes, for objects this peer already has.
    for (const auto& [objectId, ref] : spawned_) {
      NetworkObject* o = ref.Get();
      if (!o || !link.known.count(objectId)) continue;
      for (NetComponent* c : o->NetComponents()) {
        WireWriter body;
        std::uint32_t count = 0;
        WireWriter values;
        for (ReplicatedBase* v : c->Variables()) {
          if (!v->Dirty()) continue;
          if (v->Readers() != ReadPermission::Everyone && link.clientId != o->OwnerClientId()) continue;
          values.VarU32(static_cast<std::uint32_t>(v->Index()));
          v->Write(values, false);
          ++count;
        }
        if (count == 0) continue;
        body.VarU32(objectId);
        body.VarU32(static_cast<std::uint32_t>(c->ComponentIndex()));
        body.VarU32(count);
        body.Bytes(values.Data());
        append(protocol::Frame(MessageType::Variables, body), sendReliable);
      }
    }
  }
  std::vector<Record> records;
  records.swap(link.reliable);
  for (Record& r : records) {
    switch (r.kind) {
      case Record::Kind::Raw:
        if (r.message.empty()) {
          // The welcome, stamped now.
          WireWriter body;
          body.VarU32(static_cast<std::uint32_t>(link.clientId));
          body.F64(ServerTime());
          body.VarU32(config_.tickRate);
          append(protocol::Frame(MessageType::Welcome, body), sendReliable);
        } else {
          append(r.message, sendReliable);
        }
        break;
      case Record::Kind::Spawn: {
        NetworkObject* o = FindSpawned(r.objectId);
        if (!o) break;  // despawned before it went out: its calls and despawn are skipped too
        WireWriter body;
        WriteSpawn(body, *o, link.clientId);
        append(protocol::Frame(MessageType::Spawn, body), sendReliable);
        link.known.insert(r.objectId);
        break;
      }
      case Record::Kind::Call:
        if (!server_ || link.known.count(r.objectId)) append(r.message, sendReliable);
        break;
      case Record::Kind::Despawn:
        if (link.known.erase(r.objectId)) append(r.message, sendReliable);
        break;
      case Record::Kind::Pong:
        break;  // pongs only travel unreliably (below)
    }
  }
  sendReliable();

  // Unreliable messages wait at the receiver for every reliable datagram sent so far.
  std::vector<Record> unreliable;
  unreliable.swap(link.unreliable);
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
  for (Record& r : unreliable) {
    if (r.kind == Record::Kind::Call && server_ && !link.known.count(r.objectId)) continue;
    if (r.kind == Record::Kind::Pong) {
      WireWriter body;
      body.F64(r.stamp);
      body.F64(r.received);
      body.F64(server_ ? ServerTime() : Now());
      append(protocol::Frame(MessageType::Pong, body), sendUnreliable);
      continue;
    }
    append(r.message, sendUnreliable);
  }
  sendUnreliable();

  if (link.closeAfterFlush) {
    link.closeAfterFlush = false;
    t->DisconnectPeer(link.peer);
  }
}

}  // namespace netcode
