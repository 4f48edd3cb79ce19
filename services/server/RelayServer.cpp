/*
 * Forwards UDP datagrams between a session's host and its other members. A receive thread answers
 * cookie and keepalive messages, forwards data and queues binds; a control thread checks those
 * binds against the session store, revalidates bindings and renews the relay's registration. A
 * client asks for a cookie, binds with it, and can pass data once the control thread accepts the
 * bind. The threads share bindings_ (by address) and sessions_ (slots by allocation) under mutex_,
 * and binds_ under queueMutex_. Where both locks are held, mutex_ is taken first, and store calls
 * are made with neither held.
 */
#include "services/server/RelayServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "services/common/SecureRandom.h"
#include "services/common/Sha256.h"
#include "services/server/RelayToken.h"

namespace services {
namespace {

using namespace relay;

// A cookie is accepted in the epoch it was made in and in the next one, so it lasts between 30 and
// 60 seconds.
constexpr double CookieEpochSeconds = 30.0;
// Datagrams per receive call. It also sizes the output arrays, which is enough because Handle
// emits at most one datagram for each one received.
constexpr std::size_t Batch = 64;
constexpr std::size_t MaxPendingBinds = 1024;
constexpr std::size_t MaxTrackedSources = 65536;
constexpr double UnboundRepliesOverall = 20000.0;  // per second, against spoofed-source floods

// The default clock is monotonic, so changes to the system time do not disturb budgets, idle times
// or intervals.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Packs address and port, both left in network byte order, into 48 bits. Slots store these keys
// and use 0 for an empty slot.
std::uint64_t KeyOf(const sockaddr_in& a) {
  return (std::uint64_t{a.sin_addr.s_addr} << 16) | a.sin_port;
}

}  // namespace

// Token bucket refilled on demand: with burst 20, rate 10 and 5 tokens left, a call 0.7 seconds
// later finds 12. A negative last marks an unused bucket, which starts full. A refused call spends
// nothing but still advances last, so the refill it saw is not counted twice.
bool RelayServer::Bucket::Take(double cost, double rate, double burst, double now) {
  if (last < 0) {
    tokens = burst;
  } else {
    tokens = std::min(burst, tokens + (now - last) * rate);
  }
  last = now;
  if (tokens < cost) return false;
  tokens -= cost;
  return true;
}

// The store must outlive the relay. A supplied clock is called from both threads and must allow
// that. The cookie key is random for each instance, so cookies from an earlier process are
// answered as stale.
RelayServer::RelayServer(RelayOptions options, ISessionStore& store, Clock clock)
    : options_(std::move(options)), store_(store), clock_(clock ? std::move(clock) : SteadySeconds),
      cookieKey_(SecureRandomHex(32)) {}

RelayServer::~RelayServer() { Stop(); }

bool RelayServer::Start(std::string& error) {
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error = "cannot open the relay socket";
    return false;
  }
  // Asks for 4 MiB each way to absorb bursts between two batches. The results are ignored because
  // the relay also works with the system's own sizes.
  const int buffer = 4 << 20;
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(options_.listenPort));
  // inet_pton takes only a numeric IPv4 address, so a host name in listenHost ends in the error
  // below.
  if (inet_pton(AF_INET, options_.listenHost.c_str(), &a.sin_addr) != 1 ||
      bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    error = "cannot listen for the relay on " + options_.listenHost + ":" + std::to_string(options_.listenPort);
    close(fd_);
    fd_ = -1;
    return false;
  }
  // Reads the port back because listenPort 0 lets the system choose one; the default public
  // address needs the real number.
  socklen_t size = sizeof a;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
  port_ = ntohs(a.sin_port);
  publicAddress_ = options_.publicAddress.empty() ? options_.listenHost + ":" + std::to_string(port_) : options_.publicAddress;
  // With no configured secret a random one is made, and CompleteBind then accepts only tokens
  // derived from that value.
  if (options_.relaySecret.empty()) options_.relaySecret = SecureRandomHex(32);
  // Must be set before the threads start, since both loops run only while it is true.
  running_ = true;
  try {
    store_.RegisterRelay(Pin(), 0, options_.registerTimeToLive, clock_());
  } catch (const StoreUnavailable&) {
    counters_.storeFailures++;  // the control loop tries again
  }
  receiver_ = std::thread([this] { ReceiveLoop(); });
  control_ = std::thread([this] { ControlLoop(); });
  return true;
}

// The exchange lets one caller do the shutdown and makes a call after a failed Start, or a second
// call, do nothing. Both threads send on fd_, so it is closed only after they are joined. A
// notification that comes just before the control thread waits is lost, but that wait ends after
// 50 ms anyway.
void RelayServer::Stop() {
  if (!running_.exchange(false)) return;
  queueWake_.notify_all();
  if (receiver_.joinable()) receiver_.join();
  if (control_.joinable()) control_.join();
  close(fd_);
  fd_ = -1;
}

std::size_t RelayServer::BindingCount() {
  std::lock_guard lock(mutex_);
  return bindings_.size();
}

// The result is ignored: a reply that cannot be sent at once is lost like any other datagram, and
// the client has to ask again.
void RelayServer::SendTo(const sockaddr_in& to, const std::uint8_t* data, std::size_t size) {
  sendto(fd_, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Computes the cookie from address, port and epoch instead of storing it, so an address that has
// not bound yet costs no cookie memory. The message is 4 + 2 + 8 bytes plus 2 zeroed ones, which
// keep uninitialized bytes out of the MAC. The MAC is cut to CookieSize.
Cookie RelayServer::CookieFor(const sockaddr_in& from, std::uint64_t epoch) const {
  char message[16];
  std::memcpy(message, &from.sin_addr.s_addr, 4);
  std::memcpy(message + 4, &from.sin_port, 2);
  std::memcpy(message + 6, &epoch, 8);
  std::memset(message + 14, 0, 2);
  const Digest256 mac = HmacSha256(cookieKey_, std::string_view(message, sizeof message));
  Cookie cookie{};
  std::memcpy(cookie.data(), mac.data(), CookieSize);
  return cookie;
}

// Limits work done for senders without a binding. Buckets go by address without port, so all ports
// of one address share a budget. The source's bucket is tried first, so a source over its own
// limit takes nothing from the overall one.
bool RelayServer::AllowUnbound(const sockaddr_in& from, double now) {
  // Emptying the map bounds its memory; sources seen afterwards start with full buckets. This has
  // to come before the reference into the map is taken.
  if (unboundBySource_.size() >= MaxTrackedSources) unboundBySource_.clear();
  Bucket& b = unboundBySource_[from.sin_addr.s_addr];
  if (!b.Take(1, options_.unboundRepliesPerSecond, options_.unboundBurst, now) ||
      !unboundOverall_.Take(1, UnboundRepliesOverall, UnboundRepliesOverall, now)) {
    counters_.rateLimited++;
    return false;
  }
  return true;
}

void RelayServer::ReceiveLoop() {
  // Room for Batch slices of MaxDatagram + 1 bytes each.
  std::vector<std::uint8_t> in(Batch * relay::MaxDatagram + Batch);
  mmsghdr messages[Batch];
  iovec vectors[Batch];
  sockaddr_in sources[Batch];
  std::vector<Outgoing> out(Batch);
  mmsghdr sends[Batch];
  iovec sendVectors[Batch];
  while (running_) {
    pollfd p{fd_, POLLIN, 0};
    // The 50 ms timeout lets the loop notice running_ turning false when no traffic arrives.
    if (poll(&p, 1, 50) <= 0) continue;
    for (std::size_t i = 0; i < Batch; ++i) {
      // One byte more than the largest datagram shows an oversized one.
      vectors[i] = {in.data() + i * (relay::MaxDatagram + 1), relay::MaxDatagram + 1};
      // Reset each round because recvmmsg overwrites the flags, lengths and name sizes of the
      // previous one.
      messages[i] = {};
      messages[i].msg_hdr.msg_iov = &vectors[i];
      messages[i].msg_hdr.msg_iovlen = 1;
      messages[i].msg_hdr.msg_name = &sources[i];
      messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    }
    const int count = recvmmsg(fd_, messages, Batch, MSG_DONTWAIT, nullptr);
    if (count <= 0) continue;
    const double now = clock_();
    std::size_t used = 0;
    {
      // Held for the whole batch and released before sending. Handle copies outgoing bytes and
      // addresses into out, so the sends need no shared state.
      std::lock_guard lock(mutex_);
      for (int i = 0; i < count; ++i) {
        std::size_t size = messages[i].msg_len;
        if (messages[i].msg_hdr.msg_flags & MSG_TRUNC) size = relay::MaxDatagram + 1;
        Handle(static_cast<const std::uint8_t*>(vectors[i].iov_base), size, sources[i], now, out, used);
      }
    }
    for (std::size_t i = 0; i < used; ++i) {
      sendVectors[i] = {out[i].bytes, out[i].size};
      sends[i] = {};
      sends[i].msg_hdr.msg_iov = &sendVectors[i];
      sends[i].msg_hdr.msg_iovlen = 1;
      sends[i].msg_hdr.msg_name = &out[i].to;
      sends[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    }
    for (std::size_t sent = 0; sent < used;) {
      const int n = sendmmsg(fd_, sends + sent, static_cast<unsigned>(used - sent), MSG_DONTWAIT);
      if (n <= 0) break;  // a full send buffer drops, as UDP would
      sent += static_cast<std::size_t>(n);
    }
  }
}

// Needs mutex_ held. Appends at most one datagram to out and makes no store call, so a slow store
// does not hold up forwarding.
void RelayServer::Handle(const std::uint8_t* data, std::size_t size, const sockaddr_in& from, double now,
                         std::vector<Outgoing>& out, std::size_t& used) {
  counters_.received++;
  DecodeError error = DecodeError::None;
  const auto message = Decode({data, size}, error);
  if (!message) {
    (error == DecodeError::TooLarge ? counters_.oversize : counters_.malformed)++;
    return;
  }
  auto reply = [&](const std::uint8_t* bytes, std::size_t n) {
    if (used >= out.size()) return;
    Outgoing& o = out[used++];
    o.to = from;
    o.size = static_cast<std::uint16_t>(n);
    std::memcpy(o.bytes, bytes, n);
  };
  std::uint8_t buffer[relay::MaxDatagram];
  auto binding = bindings_.find(KeyOf(from));
  switch (message->type) {
    case MessageType::CookieRequest: {
      if (!AllowUnbound(from, now)) return;
      counters_.cookiesSent++;
      reply(buffer, EncodeCookie(buffer, CookieFor(from, static_cast<std::uint64_t>(now / CookieEpochSeconds))));
      return;
    }
    case MessageType::Bind: {
      if (!AllowUnbound(from, now)) return;
      const auto epoch = static_cast<std::uint64_t>(now / CookieEpochSeconds);
      // Accepts the cookie of this epoch or the one before: at now = 95 the epoch is 3, so a
      // cookie made at 65 (epoch 2) passes and one made at 59 (epoch 1) is stale. A match shows
      // that the sender receives mail at its address, and only then is the bind queued for a store
      // lookup.
      if (!ConstantTimeEquals({reinterpret_cast<const char*>(message->cookie.data()), CookieSize},
                              {reinterpret_cast<const char*>(CookieFor(from, epoch).data()), CookieSize}) &&
          !ConstantTimeEquals({reinterpret_cast<const char*>(message->cookie.data()), CookieSize},
                              {reinterpret_cast<const char*>(CookieFor(from, epoch - 1).data()), CookieSize})) {
        counters_.staleCookies++;
        reply(buffer, EncodeBindReply(buffer, BindStatus::StaleCookie, 0));
        return;
      }
      // Taken while mutex_ is held; the control thread releases queueMutex_ before it takes
      // mutex_, which rules out a deadlock. A full queue drops the bind without a reply.
      std::lock_guard lock(queueMutex_);
      if (binds_.size() >= MaxPendingBinds) {
        counters_.rateLimited++;
        return;
      }
      binds_.push_back({from, message->allocation, std::string(message->playerId), message->cookie, message->mac});
      queueWake_.notify_one();
      return;
    }
    case MessageType::Keepalive: {
      if (binding == bindings_.end()) {
        counters_.unbound++;
        // NotBound tells a client whose binding has ended to bind again. Data from an unbound
        // address is only counted.
        if (AllowUnbound(from, now)) reply(buffer, EncodeBindReply(buffer, BindStatus::NotBound, 0));
        return;
      }
      binding->second.lastHeard = now;
      reply(buffer, EncodeKeepalive(buffer, MessageType::KeepaliveAck, message->sequence));
      return;
    }
    case MessageType::Data: {
      if (binding == bindings_.end()) {
        counters_.unbound++;
        return;
      }
      Binding& b = binding->second;
      b.lastHeard = now;
      auto session = sessions_.find(b.allocation);
      if (session == sessions_.end()) return;
      const std::uint64_t* slots = session->second.slots;
      std::uint64_t target = 0;
      std::uint8_t peer = 0;
      double share = 1.0;
      // The host names the slot it wants to reach and may use only occupied member slots. Its
      // budget grows with the number of bound members: at 100 packets per second each, three
      // members give it 300. A member can address only the host, so members do not reach each
      // other directly.
      if (b.slot == HostSlot) {
        if (message->peer == HostSlot || message->peer >= MaxSlots || slots[message->peer] == 0) {
          counters_.forgedSlot++;
          return;
        }
        target = slots[message->peer];
        share = static_cast<double>(std::max<long>(1, std::count_if(slots + 1, slots + MaxSlots, [](std::uint64_t k) { return k != 0; })));
      } else {
        if (message->peer != HostSlot || slots[HostSlot] == 0) {
          counters_.forgedSlot++;
          return;
        }
        target = slots[HostSlot];
        peer = b.slot;
      }
      // The sender pays for the packet first and then for its bytes. If the packet budget refuses,
      // the byte budget is untouched; if the bytes refuse, the packet token stays spent.
      if (!b.packets.Take(1, options_.packetsPerSecond * share, options_.packetsPerSecond * share * options_.burstSeconds, now) ||
          !b.bytes.Take(static_cast<double>(size), options_.bytesPerSecond * share,
                        options_.bytesPerSecond * share * options_.burstSeconds, now)) {
        counters_.overBudget++;
        return;
      }
      auto to = bindings_.find(target);
      if (to == bindings_.end() || used >= out.size()) return;
      Outgoing& o = out[used++];
      o.to = to->second.address;
      o.size = static_cast<std::uint16_t>(size);
      std::memcpy(o.bytes, data, size);
      // Overwrites the peer byte in the copy with the sender's slot from the relay's own table. A
      // datagram from the member in slot 3 reaches the host marked 3, whatever the member knows of
      // its slot; one from the host arrives marked 0.
      o.bytes[HeaderSize] = peer;
      counters_.forwarded++;
      return;
    }
    default:
      counters_.malformed++;  // relay-to-client messages sent to the relay
      return;
  }
}

void RelayServer::ControlLoop() {
  double nextRegister = clock_() + options_.registerInterval;
  double nextRevalidate = clock_() + options_.revalidateInterval;
  while (running_) {
    std::deque<BindRequest> requests;
    {
      std::unique_lock lock(queueMutex_);
      // Wakes for a queued bind, for shutdown, or after 50 ms so that the timed work below gets
      // its turn.
      queueWake_.wait_for(lock, std::chrono::milliseconds(50), [&] { return !binds_.empty() || !running_; });
      // Takes the whole queue at once, so the receive thread can go on queuing during the store
      // lookups.
      requests.swap(binds_);
    }
    double now = clock_();
    for (const auto& r : requests) CompleteBind(r, now);
    // Read again because the binds may have spent time waiting for the store. Each next time
    // counts from now, so a late pass is not followed by a burst of catch-up runs.
    now = clock_();
    if (now >= nextRevalidate) {
      nextRevalidate = now + options_.revalidateInterval;
      Revalidate(now);
    }
    if (now >= nextRegister) {
      nextRegister = now + options_.registerInterval;
      std::size_t load = 0;
      {
        std::lock_guard lock(mutex_);
        // The load reported to the store is the number of sessions with bindings here, not the
        // number of players.
        load = sessions_.size();
      }
      try {
        store_.RegisterRelay(Pin(), static_cast<int>(load), options_.registerTimeToLive, now);
      } catch (const StoreUnavailable&) {
        counters_.storeFailures++;
      }
    }
  }
}

// Runs on the control thread without mutex_, which it takes only to change the tables. The session
// must be live and assigned to this relay, the player must be a member, and the MAC must match
// before anything is bound.
void RelayServer::CompleteBind(const BindRequest& r, double now) {
  std::uint8_t buffer[16];
  auto refuse = [&](BindStatus status) {
    (status == BindStatus::WrongRelay ? counters_.wrongRelay : counters_.bindsRefused)++;
    SendTo(r.from, buffer, EncodeBindReply(buffer, status, 0));
  };
  const std::string allocation = AllocationToHex(r.allocation);
  std::optional<Session> session;
  try {
    session = store_.FindByAllocation(allocation);
  } catch (const StoreUnavailable&) {
    counters_.storeFailures++;
    return;  // the member asks again
  }
  if (!session || session->ended) return refuse(BindStatus::Refused);
  if (session->relayInstance != options_.instanceId) return refuse(BindStatus::WrongRelay);
  const SessionMember* member = session->FindMember(r.playerId);
  if (!member) return refuse(BindStatus::Refused);
  // Derives the token again from the secret and the member's current nonce, so a token made with
  // an earlier nonce no longer matches. The MAC also covers the cookie, which ties the bind to the
  // address that cookie was made for.
  const std::string token = DeriveRelayToken(options_.relaySecret, allocation, member->playerId, member->relayNonce);
  const Mac expected = BindMac(token, r.allocation, r.playerId, r.cookie);
  if (!ConstantTimeEquals({reinterpret_cast<const char*>(expected.data()), MacSize},
                          {reinterpret_cast<const char*>(r.mac.data()), MacSize})) {
    return refuse(BindStatus::Refused);
  }
  // The host role comes from the stored session, not from anything the client claims.
  const bool isHost = r.playerId == session->hostId;
  const std::uint64_t key = KeyOf(r.from);
  std::uint8_t slot = 0;
  {
    std::lock_guard lock(mutex_);
    // An address bound to someone else, or this player from another address, is unbound first.
    auto existing = bindings_.find(key);
    if (existing != bindings_.end() &&
        (existing->second.allocation != allocation || existing->second.playerId != r.playerId)) {
      EndBindingLocked(key, CloseReason::Rebound);
    }
    SessionBindings& bound = sessions_[allocation];
    int free = -1;
    int mine = -1;
    // The host may use only slot 0 and others 1 to MaxSlots - 1. The scan notes the lowest free
    // slot and any slot this player already holds: with 1 and 3 taken by others, a new member gets
    // 2. A bind repeated from the same address keeps its slot, so a lost reply can be requested
    // again.
    for (int s = isHost ? 0 : 1; s < (isHost ? 1 : MaxSlots); ++s) {
      const std::uint64_t k = bound.slots[s];
      if (k == 0) {
        if (free < 0) free = s;
        continue;
      }
      auto b = bindings_.find(k);
      if (b != bindings_.end() && b->second.playerId == r.playerId) mine = s;
    }
    if (mine >= 0 && bound.slots[mine] != key) {
      EndBindingLocked(bound.slots[mine], CloseReason::Rebound);  // the member moved address
      free = mine;
    } else if (mine >= 0) {
      free = mine;
    }
    if (free < 0) {
      if (std::all_of(std::begin(bound.slots), std::end(bound.slots), [](std::uint64_t k) { return k == 0; })) {
        sessions_.erase(allocation);
      }
      counters_.bindsRefused++;
      SendTo(r.from, buffer, EncodeBindReply(buffer, BindStatus::Full, 0));
      return;
    }
    slot = static_cast<std::uint8_t>(free);
    Binding& b = bindings_[key];
    b.allocation = allocation;
    b.playerId = r.playerId;
    // Kept so that Revalidate can end this binding once the session record holds a different nonce
    // for the player.
    b.nonce = member->relayNonce;
    b.address = r.from;
    b.slot = slot;
    b.lastHeard = now;
    bound.slots[slot] = key;
  }
  counters_.bindsAccepted++;
  SendTo(r.from, buffer, EncodeBindReply(buffer, BindStatus::Bound, slot));
}

// Needs mutex_ held; an unknown key is ignored. Tells the closed address, then the host if a
// member went, naming that member's slot. When the host goes, members keep their bindings, but
// their data is refused while the host slot is empty.
void RelayServer::EndBindingLocked(std::uint64_t key, CloseReason reason) {
  auto it = bindings_.find(key);
  if (it == bindings_.end()) return;
  // Moved out before the erase because the address, slot and allocation are still needed.
  Binding gone = std::move(it->second);
  bindings_.erase(it);
  counters_.bindingsEnded++;
  std::uint8_t buffer[8];
  SendTo(gone.address, buffer, EncodeClosed(buffer, ThisBinding, reason));
  auto session = sessions_.find(gone.allocation);
  if (session == sessions_.end()) return;
  std::uint64_t* slots = session->second.slots;
  if (slots[gone.slot] == key) slots[gone.slot] = 0;
  if (gone.slot != HostSlot && slots[HostSlot] != 0) {
    auto host = bindings_.find(slots[HostSlot]);
    if (host != bindings_.end()) SendTo(host->second.address, buffer, EncodeClosed(buffer, gone.slot, reason));
  }
  // Dropping the entry with its last binding keeps sessions_.size() usable as the load figure.
  if (std::all_of(slots, slots + MaxSlots, [](std::uint64_t k) { return k == 0; })) sessions_.erase(session);
}

// Ends bindings that the store no longer supports or that have gone quiet. The ids are copied
// first so that mutex_ is free during each store lookup.
void RelayServer::Revalidate(double now) {
  std::vector<std::string> allocations;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, _] : sessions_) allocations.push_back(id);
  }
  for (const auto& allocation : allocations) {
    std::optional<Session> session;
    try {
      session = store_.FindByAllocation(allocation);
    } catch (const StoreUnavailable&) {
      counters_.storeFailures++;
      return;  // keep serving what is bound until the store answers again
    }
    std::lock_guard lock(mutex_);
    auto bound = sessions_.find(allocation);
    if (bound == sessions_.end()) continue;
    // Collected first and ended after the loop, because EndBindingLocked clears slots and can
    // erase the very entry being walked.
    std::vector<std::pair<std::uint64_t, CloseReason>> ending;
    for (std::uint64_t key : bound->second.slots) {
      if (key == 0) continue;
      auto b = bindings_.find(key);
      if (b == bindings_.end()) continue;
      // The first matching reason wins: ended, then left, then idle. With an idle limit of 30 and
      // lastHeard 100, a binding stays at 130 and ends just after. Traffic during the store lookup
      // can put lastHeard past now; the negative difference does not count as idle.
      if (!session || session->ended) {
        ending.emplace_back(key, CloseReason::Ended);
      } else if (const SessionMember* m = session->FindMember(b->second.playerId); !m || m->relayNonce != b->second.nonce) {
        ending.emplace_back(key, CloseReason::Left);
      } else if (now - b->second.lastHeard > options_.bindingIdleSeconds) {
        ending.emplace_back(key, CloseReason::Idle);
      }
    }
    // Members before the host, so the host still hears who went.
    std::stable_partition(ending.begin(), ending.end(), [&](const auto& e) { return bindings_[e.first].slot != HostSlot; });
    for (const auto& [key, reason] : ending) EndBindingLocked(key, reason);
  }
}

}  // namespace services
