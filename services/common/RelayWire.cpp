/*
 * Turns relay messages into datagram bytes and back. Each writer puts the common header down
 * through Header, fills in its fields behind it and returns the total size; Decode checks the same
 * layout and fills a Message with just the fields its type has, leaving the rest at their
 * defaults. For a bind, BindMac signs the values that EncodeBind then lays out, so a change of
 * field order has to be made in EncodeBind and Decode together. No state is kept between calls.
 */
#include "services/common/RelayWire.h"

#include <cstring>

#include "services/common/Sha256.h"

namespace services::relay {
namespace {

std::size_t Header(std::uint8_t* out, MessageType type) {
  out[0] = Magic0;
  out[1] = Magic1;
  out[2] = Version;
  out[3] = static_cast<std::uint8_t>(type);
  return HeaderSize;
}

constexpr std::size_t CookieRequestSize = HeaderSize + CookieSize;
// This is 4 + 16 + 1 + 16 + 32 = 69 bytes, everything in a Bind but the player id, so a 10-byte id
// makes a datagram of 79.
constexpr std::size_t BindFixedSize = HeaderSize + AllocationSize + 1 + CookieSize + MacSize;

}  // namespace

const char* DecodeErrorName(DecodeError error) {
  switch (error) {
    case DecodeError::None: return "none";
    case DecodeError::TooShort: return "too short";
    case DecodeError::BadMagic: return "bad magic";
    case DecodeError::BadVersion: return "bad version";
    case DecodeError::UnknownType: return "unknown type";
    case DecodeError::BadLength: return "bad length";
    case DecodeError::TooLarge: return "too large";
  }
  // Reached only by a value that is no named enumerator.
  return "unknown";
}

std::optional<Message> Decode(std::span<const std::uint8_t> d, DecodeError& error) {
  error = DecodeError::None;
  auto fail = [&](DecodeError e) -> std::optional<Message> {
    error = e;
    return std::nullopt;
  };
  // The size check comes first because the next lines read d[0] to d[3]. Magic and version follow,
  // so foreign traffic is reported as such even when it is also too large.
  if (d.size() < HeaderSize) return fail(DecodeError::TooShort);
  if (d[0] != Magic0 || d[1] != Magic1) return fail(DecodeError::BadMagic);
  if (d[2] != Version) return fail(DecodeError::BadVersion);
  if (d.size() > MaxDatagram) return fail(DecodeError::TooLarge);
  Message m;
  const std::size_t body = d.size() - HeaderSize;
  const std::uint8_t* p = d.data() + HeaderSize;
  switch (d[3]) {
    case static_cast<std::uint8_t>(MessageType::CookieRequest):
      if (body != CookieSize) return fail(DecodeError::BadLength);
      m.type = MessageType::CookieRequest;
      return m;
    case static_cast<std::uint8_t>(MessageType::Cookie):
      if (body != CookieSize) return fail(DecodeError::BadLength);
      m.type = MessageType::Cookie;
      std::memcpy(m.cookie.data(), p, CookieSize);
      return m;
    case static_cast<std::uint8_t>(MessageType::Bind): {
      // The length byte sits at p[16], so the datagram must have at least 70 bytes before it is
      // read. The total then has to match exactly: a length of 10 in an 80-byte datagram is
      // refused.
      if (d.size() < BindFixedSize + 1) return fail(DecodeError::BadLength);
      const std::size_t length = p[AllocationSize];
      if (length < 1 || length > MaxPlayerIdBytes || d.size() != BindFixedSize + length) return fail(DecodeError::BadLength);
      m.type = MessageType::Bind;
      std::memcpy(m.allocation.data(), p, AllocationSize);
      m.playerId = std::string_view(reinterpret_cast<const char*>(p + AllocationSize + 1), length);
      std::memcpy(m.cookie.data(), p + AllocationSize + 1 + length, CookieSize);
      std::memcpy(m.mac.data(), p + AllocationSize + 1 + length + CookieSize, MacSize);
      return m;
    }
    case static_cast<std::uint8_t>(MessageType::BindReply):
      if (body != 2) return fail(DecodeError::BadLength);
      // An undefined status is turned away before the cast, so m.status always holds a named
      // BindStatus. It is reported as BadLength too.
      if (p[0] > static_cast<std::uint8_t>(BindStatus::Full)) return fail(DecodeError::BadLength);
      m.type = MessageType::BindReply;
      m.status = static_cast<BindStatus>(p[0]);
      m.slot = p[1];
      return m;
    case static_cast<std::uint8_t>(MessageType::Data):
      // The peer byte is required, but the payload behind it may be empty.
      if (body < 1) return fail(DecodeError::BadLength);
      m.type = MessageType::Data;
      m.peer = p[0];
      m.payload = d.subspan(HeaderSize + 1);
      return m;
    case static_cast<std::uint8_t>(MessageType::Keepalive):
    case static_cast<std::uint8_t>(MessageType::KeepaliveAck):
      if (body != 4) return fail(DecodeError::BadLength);
      m.type = static_cast<MessageType>(d[3]);
      // The high byte comes first, as EncodeKeepalive writes it: bytes 0, 0, 1, 2 give 258.
      m.sequence = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
      return m;
    case static_cast<std::uint8_t>(MessageType::Closed):
      if (body != 2) return fail(DecodeError::BadLength);
      m.type = MessageType::Closed;
      m.peer = p[0];
      m.reason = p[1];
      return m;
    default:
      return fail(DecodeError::UnknownType);
  }
}

std::size_t EncodeCookieRequest(std::uint8_t* out) {
  Header(out, MessageType::CookieRequest);
  std::memset(out + HeaderSize, 0, CookieSize);
  return CookieRequestSize;
}

std::size_t EncodeCookie(std::uint8_t* out, const Cookie& cookie) {
  Header(out, MessageType::Cookie);
  std::memcpy(out + HeaderSize, cookie.data(), CookieSize);
  return HeaderSize + CookieSize;
}

std::size_t EncodeBind(std::uint8_t* out, const AllocationBytes& allocation, std::string_view playerId,
                       const Cookie& cookie, const Mac& mac) {
  // Checked before anything is written, so a refused call leaves `out` untouched. Decode turns
  // down the same lengths.
  if (playerId.empty() || playerId.size() > MaxPlayerIdBytes) return 0;
  std::size_t n = Header(out, MessageType::Bind);
  std::memcpy(out + n, allocation.data(), AllocationSize);
  n += AllocationSize;
  out[n++] = static_cast<std::uint8_t>(playerId.size());
  std::memcpy(out + n, playerId.data(), playerId.size());
  n += playerId.size();
  std::memcpy(out + n, cookie.data(), CookieSize);
  n += CookieSize;
  std::memcpy(out + n, mac.data(), MacSize);
  return n + MacSize;
}

std::size_t EncodeBindReply(std::uint8_t* out, BindStatus status, std::uint8_t slot) {
  Header(out, MessageType::BindReply);
  out[HeaderSize] = static_cast<std::uint8_t>(status);
  out[HeaderSize + 1] = slot;
  return HeaderSize + 2;
}

std::size_t EncodeData(std::uint8_t* out, std::uint8_t peer, std::span<const std::uint8_t> payload) {
  if (payload.size() > MaxPayload) return 0;
  Header(out, MessageType::Data);
  out[HeaderSize] = peer;
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!payload.empty()) std::memcpy(out + HeaderSize + 1, payload.data(), payload.size());
  return HeaderSize + 1 + payload.size();
}

std::size_t EncodeKeepalive(std::uint8_t* out, MessageType type, std::uint32_t sequence) {
  if (type != MessageType::Keepalive && type != MessageType::KeepaliveAck) return 0;
  Header(out, type);
  out[4] = static_cast<std::uint8_t>(sequence >> 24);
  out[5] = static_cast<std::uint8_t>(sequence >> 16);
  out[6] = static_cast<std::uint8_t>(sequence >> 8);
  out[7] = static_cast<std::uint8_t>(sequence);
  return HeaderSize + 4;
}

std::size_t EncodeClosed(std::uint8_t* out, std::uint8_t peer, CloseReason reason) {
  Header(out, MessageType::Closed);
  out[HeaderSize] = peer;
  out[HeaderSize + 1] = static_cast<std::uint8_t>(reason);
  return HeaderSize + 2;
}

Mac BindMac(std::string_view relayToken, const AllocationBytes& allocation, std::string_view playerId, const Cookie& cookie) {
  // The fixed text ties the signature to this one use of the token. The length byte marks where
  // the player id ends, so bytes cannot move between fields and still give the same message. Both
  // sides must feed in equal values in this order or the results differ.
  std::string message = "orvelle-relay-bind-1";
  message.append(reinterpret_cast<const char*>(allocation.data()), allocation.size());
  message.push_back(static_cast<char>(playerId.size()));
  message.append(playerId);
  message.append(reinterpret_cast<const char*>(cookie.data()), cookie.size());
  return HmacSha256(relayToken, message);
}

// Each pair of characters makes one byte, high half first: "1f" is 1 * 16 + 15 = 31. Upper-case
// letters are refused, so an id has a single spelling and AllocationToHex gives back the same
// text.
std::optional<AllocationBytes> AllocationFromHex(std::string_view hex) {
  if (hex.size() != AllocationSize * 2) return std::nullopt;
  AllocationBytes out{};
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < AllocationSize; ++i) {
    const int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

std::string AllocationToHex(const AllocationBytes& allocation) { return ToHex(allocation.data(), allocation.size()); }

}  // namespace services::relay
