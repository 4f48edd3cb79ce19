#pragma once
// The layer's packet and message framing.
//   packet   := kind(u8) ...
//     reliable:   1, tick(varint), message*
//     unreliable: 2, sequence(varint), reliable watermark(varint), message*
//   message  := type(u8), length(varint), body[length]
// An unreliable packet is held until the receiver has taken `watermark` reliable packets from
// the sender, so it never overtakes reliable traffic sent before it; an older or repeated
// sequence is dropped. Message bodies:
//   Hello      magic(u32) protocol(varint) configHash(u64) payload(count ≤ 256, bytes)
//   Welcome    clientId(varint) serverTime(f64) tickRate(varint)
//   Refused    reason(text ≤ 256)          Disconnect  reason(text ≤ 256)
//   Spawn      object(varint) template(varint) owner(varint) flags(u8) position(3×f32) rotation(4×f32)
//              components(count) { values(count) { index(varint) value } }
//   Despawn    object(varint)
//   Variables  object(varint) component(varint) values(count) { index(varint) value }
//   Call       object(varint) component(varint) call id(varint) parameters
//   Ping       stamp(f64)
//   Pong       stamp(f64) received(f64) sent(f64)   (the answerer's clock when the ping was read and
//              when the answer left: the round trip leaves out the time the answer waited)
#include <cstdint>
#include <span>
#include <vector>

#include "netcode/WireWriter.h"

namespace netcode::protocol {

constexpr std::uint32_t Magic = 0x4E4B534F;  // "OSKN"

enum class PacketKind : std::uint8_t { Reliable = 1, Unreliable = 2 };

enum class MessageType : std::uint8_t {
  Hello = 1,
  Welcome = 2,
  Refused = 3,
  Disconnect = 4,
  Spawn = 5,
  Despawn = 6,
  Variables = 7,
  Call = 8,
  Ping = 9,
  Pong = 10,
};

// Bytes a packet header may take at most (kind and two 5-byte varints).
constexpr std::size_t MaxPacketHeader = 11;

// The size of Frame(type, body) for a body of this size.
inline std::size_t FramedSize(std::size_t bodySize) {
  return 1 + WireWriter::VarU32Size(static_cast<std::uint32_t>(bodySize)) + bodySize;
}

inline std::vector<std::uint8_t> Frame(MessageType type, const WireWriter& body) {
  WireWriter out;
  out.U8(static_cast<std::uint8_t>(type));
  out.VarU32(static_cast<std::uint32_t>(body.Size()));
  out.Bytes(body.Data());
  return std::move(out.Data());
}

}  // namespace netcode::protocol
