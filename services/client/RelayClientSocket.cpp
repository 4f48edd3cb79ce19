/*
 * Runs the bind handshake with the relay and then carries payloads over one connected UDP socket,
 * as a state machine driven by Poll. Open sends a cookie request; the cookie's arrival triggers
 * the signed bind, and a Bound reply fills the slot and lets Send work. Poll drains arrivals
 * through Handle first, then repeats the unanswered step or sends a keepalive once nextSend_ is
 * due. A stale cookie or lost binding drops back to Binding, while in Refused and Ended Poll has
 * nothing to send.
 */
#include "services/client/RelayClientSocket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace services {
namespace {

constexpr double BindRetrySeconds = 0.25;
constexpr double KeepaliveSeconds = 1.0;

bool ParseAddress(const std::string& text, sockaddr_in& out) {
  const auto colon = text.rfind(':');
  // At most five digits may follow the last colon, which keeps std::stoi below from throwing out
  // of range; 99999 still gets through and fails the range check.
  if (colon == std::string::npos || colon + 1 >= text.size() || text.size() - colon - 1 > 5) return false;
  const std::string host = text.substr(0, colon), port = text.substr(colon + 1);
  if (port.find_first_not_of("0123456789") != std::string::npos) return false;
  const int number = std::stoi(port);
  if (number <= 0 || number > 65535) return false;
  out = {};
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<std::uint16_t>(number));
  // inet_pton takes dotted IPv4 only, so a host name fails here and no DNS lookup can block.
  return inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1;
}

}  // namespace

RelayClientSocket::~RelayClientSocket() { Close(); }

bool RelayClientSocket::Open(const RelayCredentials& credentials, double now, std::string& error) {
  Close();
  if (!ParseAddress(credentials.address, relay_)) {
    error = "the relay address must be a numeric IPv4 HOST:PORT";
    return false;
  }
  auto allocation = relay::AllocationFromHex(credentials.allocationId);
  if (!allocation || credentials.playerId.empty() || credentials.playerId.size() > relay::MaxPlayerIdBytes ||
      credentials.token.empty()) {
    error = "relay allocation ID client mismatch";
    return false;
  }
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error = "cannot open a UDP socket";
    return false;
  }
  // A host hears every member through this one socket.
  const int buffer = 1 << 20;
  // Best effort: the result is ignored, and the kernel may grant less than the 1 MiB asked for.
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  // Connected: the kernel drops datagrams from anyone but the relay.
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&relay_), sizeof relay_) != 0) {
    error = "cannot reach the relay address";
    Close();
    return false;
  }
  // What the bind steps and the owner's timeouts read must be in place before the first
  // SendBindStep.
  credentials_ = credentials;
  allocation_ = *allocation;
  state_ = State::Binding;
  endReason_ = relay::CloseReason::Left;
  bindStarted_ = now;
  lastHeard_ = now;
  nextSend_ = now;
  SendBindStep(now);
  return true;
}

void RelayClientSocket::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  state_ = State::Closed;
  haveCookie_ = false;
  // Overwrites the token's characters while the string still holds them; the assignment after it
  // would only drop them.
  credentials_.token.assign(credentials_.token.size(), '\0');
  credentials_ = {};
}

int RelayClientSocket::LocalPort() const {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  // Zero means no port: the socket is closed or the query failed.
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
  return ntohs(a.sin_port);
}

void RelayClientSocket::SendBindStep(double now) {
  std::uint8_t buffer[relay::MaxDatagram];
  std::size_t n = 0;
  // The cookie decides the step: without one, ask for it; with one, send the bind and its MAC. A
  // lost datagram needs no special case, as Poll calls this again after 0.25 s.
  if (!haveCookie_) {
    n = relay::EncodeCookieRequest(buffer);
  } else {
    n = relay::EncodeBind(buffer, allocation_, credentials_.playerId, cookie_,
                          relay::BindMac(credentials_.token, allocation_, credentials_.playerId, cookie_));
  }
  if (n > 0) send(fd_, buffer, n, MSG_DONTWAIT);
  nextSend_ = now + BindRetrySeconds;
}

bool RelayClientSocket::Send(std::uint8_t peer, std::span<const std::uint8_t> payload) {
  if (state_ != State::Bound || payload.size() > relay::MaxPayload) return false;
  std::uint8_t buffer[relay::MaxDatagram];
  const std::size_t n = relay::EncodeData(buffer, peer, payload);
  // A full socket buffer makes send fail at once, so the payload is dropped, not queued, and the
  // caller gets false.
  return n > 0 && send(fd_, buffer, n, MSG_DONTWAIT) == static_cast<ssize_t>(n);
}

void RelayClientSocket::Poll(double now, const std::function<void(std::uint8_t, std::span<const std::uint8_t>)>& onData,
                             const std::function<void(std::uint8_t)>& onPeerGone) {
  if (fd_ < 0) return;
  // One byte over the limit, so an oversized datagram shows up longer than MaxDatagram instead of
  // being cut to a length that looks valid.
  std::uint8_t buffer[relay::MaxDatagram + 1];
  // Caps the work of one call; datagrams beyond 256 wait in the kernel for the next Poll.
  for (int i = 0; i < 256; ++i) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) break;
    Handle({buffer, static_cast<std::size_t>(n)}, now, onData, onPeerGone);
    // A callback run by Handle may have closed this socket.
    if (fd_ < 0) return;
  }
  if (now < nextSend_) return;
  if (state_ == State::Binding) {
    SendBindStep(now);
  } else if (state_ == State::Bound) {
    const std::size_t n = relay::EncodeKeepalive(buffer, relay::MessageType::Keepalive, ++keepaliveSequence_);
    send(fd_, buffer, n, MSG_DONTWAIT);
    nextSend_ = now + KeepaliveSeconds;
  }
}

void RelayClientSocket::Handle(std::span<const std::uint8_t> datagram, double now,
                               const std::function<void(std::uint8_t, std::span<const std::uint8_t>)>& onData,
                               const std::function<void(std::uint8_t)>& onPeerGone) {
  relay::DecodeError error = relay::DecodeError::None;
  const auto m = relay::Decode(datagram, error);
  if (!m) return;  // the relay never sends these; dropped
  switch (m->type) {
    case relay::MessageType::Cookie:
      // Repeated requests can bring a second cookie after the bind went through; it must not
      // restart the handshake.
      if (state_ != State::Binding) return;
      lastHeard_ = now;
      cookie_ = m->cookie;
      haveCookie_ = true;
      SendBindStep(now);
      return;
    case relay::MessageType::BindReply:
      lastHeard_ = now;
      // A repeated Bound reply while already Bound matches none of the branches and only refreshes
      // lastHeard_.
      if (m->status == relay::BindStatus::Bound && state_ == State::Binding) {
        state_ = State::Bound;
        slot_ = m->slot;
        nextSend_ = now + KeepaliveSeconds;
      } else if (m->status == relay::BindStatus::StaleCookie || m->status == relay::BindStatus::NotBound) {
        // Lost or expired: start again with a fresh cookie.
        haveCookie_ = false;
        state_ = State::Binding;
        SendBindStep(now);
      } else if (m->status != relay::BindStatus::Bound && state_ == State::Binding) {
        state_ = State::Refused;
        refusal_ = m->status;
      }
      return;
    case relay::MessageType::KeepaliveAck:
      lastHeard_ = now;
      return;
    case relay::MessageType::Data:
      if (state_ != State::Bound) return;
      lastHeard_ = now;
      if (onData) onData(m->peer, m->payload);
      return;
    case relay::MessageType::Closed:
      lastHeard_ = now;
      if (m->peer == relay::ThisBinding) {
        // Only a live binding can end; a close notice during Binding or after a refusal leaves the
        // state alone.
        if (state_ == State::Bound) {
          state_ = State::Ended;
          endReason_ = static_cast<relay::CloseReason>(m->reason);
        }
      } else if (onPeerGone) {
        onPeerGone(m->peer);
      }
      return;
    default:
      return;
  }
}

}  // namespace services
