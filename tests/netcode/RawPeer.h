#pragma once
// A hand-driven peer on the in-memory network that speaks the protocol byte by byte, for abuse
// tests and fuzzing: hellos, calls and any bytes at all.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "netcode/MemoryNetwork.h"
#include "netcode/Protocol.h"
#include "netcode/WireWriter.h"

namespace nettest {

class RawPeer {
 public:
  // Connects a client endpoint to the host at `port`.
  bool Connect(std::shared_ptr<netcode::MemoryNetwork> network, std::uint16_t port);
  // Listens as a host at `port`.
  bool Listen(std::shared_ptr<netcode::MemoryNetwork> network, std::uint16_t port);
  void Send(std::span<const std::uint8_t> bytes, netcode::Channel channel = netcode::Channel::Reliable);
  void SendReliable(const std::vector<std::vector<std::uint8_t>>& messages);
  // Everything that arrived; Connected/Disconnected noted.
  void Drain();
  bool connected = false;
  bool closed = false;
  netcode::PeerId peer = 0;
  std::vector<std::vector<std::uint8_t>> received;
  netcode::MemoryEndpoint endpoint;

  static std::vector<std::uint8_t> Hello(std::uint32_t version, std::uint64_t hash, std::vector<std::uint8_t> payload);
  static std::vector<std::uint8_t> Packet(const std::vector<std::vector<std::uint8_t>>& messages, std::uint32_t tick = 0);
  static std::vector<std::uint8_t> Message(netcode::protocol::MessageType type, const netcode::WireWriter& body);
};

}  // namespace nettest
