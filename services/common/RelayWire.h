#pragma once
// The relay's datagram format, version 1. Every datagram starts with a 4-byte header:
//   byte 0..1  magic 0xD5 'R'      byte 2  version (1)      byte 3  type
// then, by type (sizes in bytes; multi-byte fields in network order):
//   1 CookieRequest  client→relay  16 zero bytes (pads the request to the cookie's size)
//   2 Cookie         relay→client  cookie[16]  (bound to the source address, expires in 30-60 s)
//   3 Bind           client→relay  allocation[16] playerLength[1] player[1..32] cookie[16] mac[32]
//                                  mac = HMAC-SHA-256(relay token, "orvelle-relay-bind-1" |
//                                  allocation | playerLength | player | cookie): the token itself
//                                  never crosses the wire
//   4 BindReply      relay→client  status[1] slot[1]  (slot 0 is the host, members 1..15)
//   5 Data           both ways     peer[1] payload[0..1200]: from the host, peer names the member
//                                  it goes to; from a member it must be 0 (the host); the relay
//                                  rewrites peer to the sender's slot on the way to the host
//   6 Keepalive      client→relay  sequence[4]
//   7 KeepaliveAck   relay→client  sequence[4] (echoed)
//   8 Closed         relay→client  peer[1] reason[1]: peer 255 = this binding ended; else the
//                                  member in that slot is gone (sent to the host)
// An unbound source is only ever answered with a Cookie or a BindReply, never larger than
// what it sent. Decode is the one reader: it checks magic, version, type and exact lengths.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace services::relay {

inline constexpr std::uint8_t Magic0 = 0xD5, Magic1 = 'R', Version = 1;
inline constexpr std::size_t HeaderSize = 4, CookieSize = 16, MacSize = 32, AllocationSize = 16;
inline constexpr std::size_t MaxPlayerIdBytes = 32, MaxPayload = 1200;
inline constexpr std::size_t MaxDatagram = HeaderSize + 1 + MaxPayload;
inline constexpr std::uint8_t HostSlot = 0, MaxSlots = 16, ThisBinding = 255;

enum class MessageType : std::uint8_t {
  CookieRequest = 1,
  Cookie = 2,
  Bind = 3,
  BindReply = 4,
  Data = 5,
  Keepalive = 6,
  KeepaliveAck = 7,
  Closed = 8,
};

enum class BindStatus : std::uint8_t {
  Bound = 0,
  Refused = 1,      // not a member, wrong signature or no such allocation
  WrongRelay = 2,   // the session is pinned to another relay instance
  StaleCookie = 3,  // ask for a new cookie
  NotBound = 4,     // a keepalive from an address with no binding
  Full = 5,
};

enum class CloseReason : std::uint8_t { Left = 0, Idle = 1, Ended = 2, Rebound = 3 };

enum class DecodeError { None, TooShort, BadMagic, BadVersion, UnknownType, BadLength, TooLarge };
const char* DecodeErrorName(DecodeError error);

using Cookie = std::array<std::uint8_t, CookieSize>;
using Mac = std::array<std::uint8_t, MacSize>;
using AllocationBytes = std::array<std::uint8_t, AllocationSize>;

// One decoded datagram; `payload` and `playerId` view into the decoded bytes.
struct Message {
  MessageType type = MessageType::Data;
  AllocationBytes allocation{};
  std::string_view playerId;
  Cookie cookie{};
  Mac mac{};
  BindStatus status = BindStatus::Bound;
  std::uint8_t slot = 0;
  std::uint8_t peer = 0;
  std::uint8_t reason = 0;
  std::uint32_t sequence = 0;
  std::span<const std::uint8_t> payload;
};

std::optional<Message> Decode(std::span<const std::uint8_t> datagram, DecodeError& error);

// Writers: each returns the datagram's size, or 0 when an argument is out of range. `out`
// holds at least MaxDatagram bytes.
std::size_t EncodeCookieRequest(std::uint8_t* out);
std::size_t EncodeCookie(std::uint8_t* out, const Cookie& cookie);
std::size_t EncodeBind(std::uint8_t* out, const AllocationBytes& allocation, std::string_view playerId,
                       const Cookie& cookie, const Mac& mac);
std::size_t EncodeBindReply(std::uint8_t* out, BindStatus status, std::uint8_t slot);
std::size_t EncodeData(std::uint8_t* out, std::uint8_t peer, std::span<const std::uint8_t> payload);
std::size_t EncodeKeepalive(std::uint8_t* out, MessageType type, std::uint32_t sequence);
std::size_t EncodeClosed(std::uint8_t* out, std::uint8_t peer, CloseReason reason);

// The bind signature, made by the member and checked by the relay.
Mac BindMac(std::string_view relayToken, const AllocationBytes& allocation, std::string_view playerId, const Cookie& cookie);

// Allocation ids travel in JSON as 32 lower-case hex characters.
std::optional<AllocationBytes> AllocationFromHex(std::string_view hex);
std::string AllocationToHex(const AllocationBytes& allocation);

}  // namespace services::relay
