// The relay's datagram reader. Whatever it accepts is within the format's bounds and writes
// back to exactly the bytes it was read from.
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "services/common/RelayWire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace services::relay;
  DecodeError error = DecodeError::None;
  const auto m = Decode({data, size}, error);
  if (!m) {
    fuzz::Check(error != DecodeError::None, "a refusal says why");
    return 0;
  }
  fuzz::Check(size <= MaxDatagram, "datagrams are bounded");
  std::uint8_t out[MaxDatagram];
  std::size_t n = 0;
  switch (m->type) {
    case MessageType::CookieRequest: n = EncodeCookieRequest(out); break;
    case MessageType::Cookie: n = EncodeCookie(out, m->cookie); break;
    case MessageType::Bind:
      fuzz::Check(!m->playerId.empty() && m->playerId.size() <= MaxPlayerIdBytes, "player ids are bounded");
      n = EncodeBind(out, m->allocation, m->playerId, m->cookie, m->mac);
      break;
    case MessageType::BindReply: n = EncodeBindReply(out, m->status, m->slot); break;
    case MessageType::Data:
      fuzz::Check(m->payload.size() <= MaxPayload, "payloads are bounded");
      n = EncodeData(out, m->peer, m->payload);
      break;
    case MessageType::Keepalive:
    case MessageType::KeepaliveAck: n = EncodeKeepalive(out, m->type, m->sequence); break;
    case MessageType::Closed: n = EncodeClosed(out, m->peer, static_cast<CloseReason>(m->reason)); break;
  }
  // The cookie request's padding is not read, so only its size has to match.
  if (m->type == MessageType::CookieRequest) {
    fuzz::Check(n == size, "a cookie request keeps its size");
    return 0;
  }
  fuzz::Check(n == size && std::memcmp(out, data, size) == 0, "an accepted datagram writes back as itself");
  return 0;
}
