/*
 * Drives one memory-network endpoint by hand: Connect or Listen opens it, Drain polls it, and Send
 * passes bytes to the peer that Drain last saw connect. Message and Hello build single framed
 * messages, and Packet joins such messages behind a kind byte and a tick. Until Drain has met a
 * Connected event, peer is still 0 and Send addresses that id.
 */
#include "tests/netcode/RawPeer.h"

namespace nettest {

bool RawPeer::Connect(std::shared_ptr<netcode::MemoryNetwork> network, std::uint16_t port) {
  return endpoint.StartClient(std::move(network), "127.0.0.1", port, 1 << 20, 10.0);
}

bool RawPeer::Listen(std::shared_ptr<netcode::MemoryNetwork> network, std::uint16_t port) {
  return endpoint.StartServer(std::move(network), "0.0.0.0", port, 1 << 20);
}

void RawPeer::Send(std::span<const std::uint8_t> bytes, netcode::Channel channel) { endpoint.Send(peer, channel, bytes); }

void RawPeer::SendReliable(const std::vector<std::vector<std::uint8_t>>& messages) { Send(Packet(messages)); }

void RawPeer::Drain() {
  netcode::TransportEvent e;
  while (endpoint.Poll(e)) {
    if (e.kind == netcode::TransportEvent::Kind::Connected) {
      connected = true;
      peer = e.peer;
    } else if (e.kind == netcode::TransportEvent::Kind::Disconnected) {
      closed = true;
    } else {
      // The bytes are moved out of the event, so each arrival becomes an entry of its own, in
      // polling order.
      received.push_back(std::move(e.bytes));
    }
  }
}

std::vector<std::uint8_t> RawPeer::Message(netcode::protocol::MessageType type, const netcode::WireWriter& body) {
  return netcode::protocol::Frame(type, body);
}

std::vector<std::uint8_t> RawPeer::Hello(std::uint32_t version, std::uint64_t hash, std::vector<std::uint8_t> payload) {
  netcode::WireWriter body;
  body.U32(netcode::protocol::Magic);
  body.VarU32(version);
  body.U64(hash);
  body.CountedBytes(payload);
  return Message(netcode::protocol::MessageType::Hello, body);
}

std::vector<std::uint8_t> RawPeer::Packet(const std::vector<std::vector<std::uint8_t>>& messages, std::uint32_t tick) {
  netcode::WireWriter w;
  w.U8(static_cast<std::uint8_t>(netcode::protocol::PacketKind::Reliable));
  w.VarU32(tick);
  // Messages are joined with no count or separator, so any framing must already be in them; an
  // empty list leaves just the kind byte and the tick.
  for (const auto& m : messages) w.Bytes(m);
  return std::move(w.Data());
}

}  // namespace nettest
