#pragma once
// The client end of the services relay, for the netcode layer's relay transport: one UDP
// socket that binds to the session's allocation (cookie, then a bind signed with the member's
// relay token, which never leaves this process), then sends and receives datagrams to and from
// the relay, with a keepalive every second. Non-blocking: call Poll every frame. Whether a
// silent relay or a slow bind is a failure is the transport's call (LastHeard, BindStartedAt).
#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "services/common/RelayWire.h"

namespace services {

struct RelayCredentials {
  std::string address;       // numeric HOST:PORT
  std::string allocationId;  // 32 hex characters
  std::string playerId;
  std::string token;         // secret: never logged
};

class RelayClientSocket {
 public:
  enum class State { Closed, Binding, Bound, Refused, Ended };

  RelayClientSocket() = default;
  ~RelayClientSocket();
  RelayClientSocket(const RelayClientSocket&) = delete;
  RelayClientSocket& operator=(const RelayClientSocket&) = delete;

  // Opens the socket and starts binding; false with `error` for a bad address or allocation.
  bool Open(const RelayCredentials& credentials, double now, std::string& error);
  void Close();

  // Sends what is due (bind steps, keepalives) and hands each arrived datagram to `onData`
  // (peer: on the host the member's slot, on a member 0) and each gone member to `onPeerGone`.
  void Poll(double now, const std::function<void(std::uint8_t peer, std::span<const std::uint8_t>)>& onData,
            const std::function<void(std::uint8_t slot)>& onPeerGone = {});
  // False when not bound or the payload is over 1,200 bytes.
  bool Send(std::uint8_t peer, std::span<const std::uint8_t> payload);

  State GetState() const { return state_; }
  std::uint8_t Slot() const { return slot_; }
  bool IsHost() const { return state_ == State::Bound && slot_ == relay::HostSlot; }
  relay::BindStatus LastRefusal() const { return refusal_; }
  // Why the relay ended the binding (state Ended).
  relay::CloseReason EndReason() const { return endReason_; }
  double LastHeard() const { return lastHeard_; }
  double BindStartedAt() const { return bindStarted_; }
  int LocalPort() const;

 private:
  void SendBindStep(double now);
  void Handle(std::span<const std::uint8_t> datagram, double now,
              const std::function<void(std::uint8_t, std::span<const std::uint8_t>)>& onData,
              const std::function<void(std::uint8_t)>& onPeerGone);

  int fd_ = -1;
  sockaddr_in relay_{};
  RelayCredentials credentials_;
  relay::AllocationBytes allocation_{};
  State state_ = State::Closed;
  relay::BindStatus refusal_ = relay::BindStatus::Bound;
  relay::CloseReason endReason_ = relay::CloseReason::Left;
  bool haveCookie_ = false;
  relay::Cookie cookie_{};
  std::uint8_t slot_ = 0;
  double nextSend_ = 0.0;
  double lastHeard_ = 0.0;
  double bindStarted_ = 0.0;
  std::uint32_t keepaliveSequence_ = 0;
};

}  // namespace services
