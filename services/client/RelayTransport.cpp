/*
 * Bridges ENet on loopback to the relay socket. Pump does the central work: it polls the relay,
 * which feeds FromRelay and MemberGone, then judges the relay's state, and only if that holds lets
 * FromEnet carry ENet's output to the relay. Poll pumps before reading an ENet event and keeps
 * peers_ in step with connects and disconnects, so that Shutdown knows whose closes to wait for. A
 * start opens the relay first and ENet after it, and sets running_ only when both are up; Fail
 * tears both down.
 */
#include "services/client/RelayTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "netcode/NetTypes.h"
#include "netcode/NetworkManager.h"

namespace services {
namespace {

int OpenLoopbackSocket() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is left at 0, so the kernel picks a free one; PortOf reads it back.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
  return ntohs(a.sin_port);
}

bool ConnectLoopback(int fd, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

}  // namespace

RelayTransport::RelayTransport() : epoch_(std::chrono::steady_clock::now()) {
  // Zero is a valid descriptor, so the array must hold -1 before CloseBridge first looks at it.
  for (int& fd : slotBridges_) fd = -1;
}

RelayTransport::~RelayTransport() { Shutdown(0); }

double RelayTransport::Now() const {
  if (clock_) return clock_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
}

void RelayTransport::OnDestroyed() {
  for (const auto& c : Owner().Components()) {
    if (auto* m = dynamic_cast<netcode::NetworkManager*>(c.get())) m->Shutdown();
  }
  // Pushes what the managers left in ENet out to the relay before Shutdown starts closing peers.
  Flush();
  Shutdown(netcode::Limits::ShutdownSeconds);
}

bool RelayTransport::OpenRelay(bool server) {
  // Ends an earlier run without waiting for its peers, so a start can follow a start.
  Shutdown(0);
  refusalLogged_ = false;
  sessionEndedAtRelay_ = false;
  std::string error;
  if (!relay_.Open(credentials_, Now(), error)) {
    // Tied to the wording in RelayClientSocket::Open: only its credentials error contains this
    // word, and it is logged with the same text as a refusal by the relay.
    if (error.find("mismatch") != std::string::npos) {
      engine::Log::Error(RefusedMessage);
      refusalLogged_ = true;
    } else {
      engine::Log::Error("[Netcode] The relay transport cannot start: " + error + ".");
    }
    return false;
  }
  server_ = server;
  enet_.SetMtu(static_cast<std::uint32_t>(relay::MaxPayload));
  enet_.SetDatagramLimits(maxFromClients_, maxFromServer_);
  return true;
}

bool RelayTransport::StartServer() {
  if (!OpenRelay(true)) return false;
  // Port 0 lets ENet's server take a free loopback port; the slot bridges later connect to the one
  // read back into enetPort_.
  enet_.SetConnectionData("127.0.0.1", 0, "127.0.0.1");
  if (!enet_.StartServer()) {
    relay_.Close();
    return false;
  }
  enetPort_ = enet_.BoundPort();
  running_ = true;
  return true;
}

bool RelayTransport::StartClient() {
  if (!OpenRelay(false)) return false;
  // Opened before ENet starts, because its port is what ENet's client is given as the server's.
  memberBridge_ = OpenLoopbackSocket();
  if (memberBridge_ < 0) {
    relay_.Close();
    engine::Log::Error("[Netcode] The relay transport cannot open its loopback socket.");
    return false;
  }
  enet_.SetConnectionData("127.0.0.1", PortOf(memberBridge_));
  if (!enet_.StartClient()) {
    CloseBridge();
    relay_.Close();
    return false;
  }
  running_ = true;
  return true;
}

// Ends the run at once with no grace, since without a usable relay the peers' acknowledgements
// could not arrive. Poll returns false from then on.
void RelayTransport::Fail(const std::string& why) {
  engine::Log::Error("[Netcode] " + why);
  enet_.Shutdown(0);
  relay_.Close();
  CloseBridge();
  peers_.clear();
  running_ = false;
}

void RelayTransport::CloseBridge() {
  if (memberBridge_ >= 0) close(memberBridge_);
  memberBridge_ = -1;
  memberBridgeConnected_ = false;
  for (int& fd : slotBridges_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void RelayTransport::FromRelay(std::uint8_t peer, std::span<const std::uint8_t> payload) {
  // Counted before the checks, so a payload dropped further down is included.
  counters_.bytesReceived += payload.size() + relay::HeaderSize + 1;
  if (!server_) {
    // From the host only; ENet's client is known once it has sent something.
    if (peer != relay::HostSlot || !memberBridgeConnected_) return;
    send(memberBridge_, payload.data(), payload.size(), MSG_DONTWAIT);
    return;
  }
  if (peer == relay::HostSlot || peer >= relay::MaxSlots) return;
  // The first datagram from a slot opens its socket. The socket's own local port is what makes
  // ENet see a separate peer, and connecting it to enetPort_ limits it to the server's replies.
  int& fd = slotBridges_[peer];
  if (fd < 0) {
    fd = OpenLoopbackSocket();
    if (fd < 0) return;
    if (!ConnectLoopback(fd, enetPort_)) {
      close(fd);
      fd = -1;
      return;
    }
  }
  send(fd, payload.data(), payload.size(), MSG_DONTWAIT);
}

void RelayTransport::MemberGone(std::uint8_t slot) {
  // ENet's peer behind it goes silent and is lost by the 5 s rule; a new member in this slot
  // comes from a new socket, so ENet sees a new peer.
  if (slot < relay::MaxSlots && slotBridges_[slot] >= 0) {
    close(slotBridges_[slot]);
    slotBridges_[slot] = -1;
  }
}

void RelayTransport::FromEnet() {
  // Large enough for the biggest UDP datagram, so an oversized one reaches relay_.Send whole and
  // is refused, not cut short and forwarded.
  std::uint8_t buffer[64 * 1024];
  auto forward = [&](std::uint8_t peer, std::size_t n) {
    if (relay_.Send(peer, {buffer, n})) {
      counters_.bytesSent += n + relay::HeaderSize + 1;
    } else {
      ++bridgeDropped_;
    }
  };
  if (!server_) {
    for (int i = 0; i < 256 && memberBridge_ >= 0; ++i) {
      sockaddr_in from{};
      socklen_t size = sizeof from;
      const ssize_t n = recvfrom(memberBridge_, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &size);
      if (n < 0) break;
      // The sender's port is needed only once: connecting to it lets FromRelay use a plain send.
      if (!memberBridgeConnected_) {
        // The first sender is our ENet client: talk to nobody else.
        if (from.sin_addr.s_addr != htonl(INADDR_LOOPBACK) || ConnectLoopback(memberBridge_, ntohs(from.sin_port)) == false) continue;
        memberBridgeConnected_ = true;
      }
      forward(relay::HostSlot, static_cast<std::size_t>(n));
    }
    return;
  }
  for (std::uint8_t slot = 1; slot < relay::MaxSlots; ++slot) {
    for (int i = 0; i < 256 && slotBridges_[slot] >= 0; ++i) {
      const ssize_t n = recv(slotBridges_[slot], buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0) break;
      forward(slot, static_cast<std::size_t>(n));
    }
  }
}

void RelayTransport::Pump() {
  if (!running_) return;
  const double now = Now();
  // The relay is read before its state is judged, so an answer already waiting is taken into
  // account before the timeouts below.
  relay_.Poll(
      now, [this](std::uint8_t peer, std::span<const std::uint8_t> payload) { FromRelay(peer, payload); },
      [this](std::uint8_t slot) { MemberGone(slot); });
  switch (relay_.GetState()) {
    // While binding, control still goes on to FromEnet: its sends fail and raise bridgeDropped_.
    // ENet resends an unanswered connect request, so losing an early one is not fatal.
    case RelayClientSocket::State::Binding:
      if (now - relay_.BindStartedAt() >= BindTimeoutSeconds) {
        Fail("The relay did not confirm the binding within 10 s.");
        return;
      }
      break;
    case RelayClientSocket::State::Refused:
      // Fail would log a second line, so its teardown is repeated here.
      if (!refusalLogged_) engine::Log::Error(RefusedMessage);
      refusalLogged_ = true;
      enet_.Shutdown(0);
      relay_.Close();
      CloseBridge();
      peers_.clear();
      running_ = false;
      return;
    case RelayClientSocket::State::Bound:
      if ((relay_.Slot() == relay::HostSlot) != server_) {
        Fail(server_ ? "The relay bound this host as a member." : "The relay bound this member as the host.");
        return;
      }
      // Keepalive acks refresh LastHeard about once a second even when no member sends data, so 3
      // s of silence means several in a row are missing.
      if (now - relay_.LastHeard() >= RelaySilentSeconds) {
        Fail("The relay went silent for 3 s.");
        return;
      }
      break;
    case RelayClientSocket::State::Ended: {
      const relay::CloseReason reason = relay_.EndReason();
      sessionEndedAtRelay_ = reason == relay::CloseReason::Ended || reason == relay::CloseReason::Left;
      Fail(sessionEndedAtRelay_ ? "The relay ended the binding: the session is over for this member."
                                : "The relay ended the binding.");
      return;
    }
    case RelayClientSocket::State::Closed:
      Fail("The relay socket closed.");
      return;
  }
  FromEnet();
}

bool RelayTransport::Poll(netcode::TransportEvent& out) {
  if (!running_) return false;
  Pump();
  // Pump may have called Fail, so running_ is tested again before ENet is read.
  if (!running_ || !enet_.Poll(out)) return false;
  if (out.kind == netcode::TransportEvent::Kind::Connected) peers_.insert(out.peer);
  if (out.kind == netcode::TransportEvent::Kind::Disconnected) peers_.erase(out.peer);
  return true;
}

bool RelayTransport::Send(netcode::PeerId peer, netcode::Channel channel, std::span<const std::uint8_t> bytes) {
  // ENet's datagrams stop at the loopback bridge; they go on to the relay at the next Flush or
  // Poll.
  return running_ && enet_.Send(peer, channel, bytes);
}

void RelayTransport::DisconnectPeer(netcode::PeerId peer) {
  if (running_) enet_.DisconnectPeer(peer);
}

void RelayTransport::Flush() {
  if (!running_) return;
  // ENet must write to the loopback first, or FromEnet finds nothing to forward.
  enet_.Flush();
  FromEnet();
}

void RelayTransport::Shutdown(double graceSeconds) {
  if (!running_) {
    // Both calls accept an already closed state, so repeated shutdowns do no harm.
    relay_.Close();
    CloseBridge();
    return;
  }
  // ENet's closes travel through the bridge, so pump it while they are acknowledged.
  for (netcode::PeerId p : peers_) enet_.DisconnectPeer(p);
  enet_.Flush();
  FromEnet();
  // Real time, not Now(): a clock set through SetClock may stand still while this loop blocks, and
  // the wait would not end.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds);
  netcode::TransportEvent event;
  // With a grace of 0 the body is skipped. Pump may call Fail, which clears running_ and peers_,
  // so both are tested each round.
  while (running_ && !peers_.empty() && std::chrono::steady_clock::now() < until) {
    Pump();
    while (running_ && enet_.Poll(event)) {
      if (event.kind == netcode::TransportEvent::Kind::Disconnected) peers_.erase(event.peer);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (running_) {
    // Whatever ENet writes while stopping lands in the bridge, so it is forwarded before the
    // sockets close.
    enet_.Shutdown(0);
    FromEnet();
  }
  Counters();
  relay_.Close();
  CloseBridge();
  peers_.clear();
  running_ = false;
}

const netcode::TransportCounters& RelayTransport::Counters() const {
  // The byte counts come from the bridge itself; only the oversize count is ENet's, copied at each
  // call.
  counters_.oversizeDropped = enet_.Counters().oversizeDropped;
  return counters_;
}

}  // namespace services
