#pragma once
// The UDP relay of one server instance. A member binds with its session's allocation id, its
// player id and a signature keyed by its relay token over a cookie this relay sent to the
// member's address (RelayWire.h); after that its datagrams pass only between it and the
// session's host, never member to member. The relay serves only sessions pinned to its own
// instance id, announces itself in the store with a time-to-live and its load, and drops a
// binding within a second of its member leaving the session. Unbound sources are answered
// only with cookies and bind replies (never larger than the request, rate limited per
// address); oversized datagrams, forged slots and traffic over a member's budget are dropped
// and counted. Tokens are never logged.
#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "services/common/RelayWire.h"
#include "services/server/ISessionStore.h"

namespace services {

struct RelayOptions {
  std::string listenHost = "127.0.0.1";
  int listenPort = 0;          // 0 picks a free port
  std::string publicAddress;   // numeric HOST:PORT told to clients; empty: the bound address
  std::string instanceId = "local";
  std::string relaySecret;     // the services server's: derives the members' tokens
  double registerInterval = 1.0;
  double registerTimeToLive = 3.0;
  double revalidateInterval = 0.4;  // a departed member's binding ends within about this long
  double bindingIdleSeconds = 15.0;
  // Per member, well above what a match sends (the host's budget grows with its members).
  double packetsPerSecond = 1500.0;
  double bytesPerSecond = 600.0 * 1024.0;
  double burstSeconds = 1.0;
  // Replies to unbound sources, per address.
  double unboundRepliesPerSecond = 10.0;
  double unboundBurst = 20.0;
};

struct RelayCounters {
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> forwarded{0};
  std::atomic<std::uint64_t> malformed{0};
  std::atomic<std::uint64_t> oversize{0};
  std::atomic<std::uint64_t> unbound{0};       // data or keepalives from addresses with no binding
  std::atomic<std::uint64_t> forgedSlot{0};    // a member naming a peer, or a host naming a free slot
  std::atomic<std::uint64_t> overBudget{0};
  std::atomic<std::uint64_t> rateLimited{0};   // unanswered requests of unbound sources
  std::atomic<std::uint64_t> cookiesSent{0};
  std::atomic<std::uint64_t> staleCookies{0};
  std::atomic<std::uint64_t> bindsAccepted{0};
  std::atomic<std::uint64_t> bindsRefused{0};
  std::atomic<std::uint64_t> wrongRelay{0};
  std::atomic<std::uint64_t> bindingsEnded{0};
  std::atomic<std::uint64_t> storeFailures{0};
};

class RelayServer {
 public:
  using Clock = std::function<double()>;
  RelayServer(RelayOptions options, ISessionStore& store, Clock clock = {});
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  bool Start(std::string& error);
  void Stop();
  int Port() const { return port_; }
  const std::string& PublicAddress() const { return publicAddress_; }
  RelayPin Pin() const { return {options_.instanceId, publicAddress_}; }
  const RelayCounters& Counters() const { return counters_; }
  std::size_t BindingCount();

 private:
  struct Bucket {
    double tokens = 0.0;
    double last = -1.0;
    bool Take(double cost, double rate, double burst, double now);
  };
  struct Binding {
    std::string allocation;
    std::string playerId;
    std::string nonce;  // of the membership it was bound under: a re-join needs a new binding
    std::uint8_t slot = 0;
    sockaddr_in address{};
    double lastHeard = 0.0;
    Bucket packets, bytes;
  };
  struct SessionBindings {
    std::uint64_t slots[relay::MaxSlots] = {};  // source keys by slot, 0 = free
  };
  struct BindRequest {
    sockaddr_in from{};
    relay::AllocationBytes allocation{};
    std::string playerId;
    relay::Cookie cookie{};
    relay::Mac mac{};
  };
  struct Outgoing {
    sockaddr_in to{};
    std::uint16_t size = 0;
    std::uint8_t bytes[relay::MaxDatagram];
  };

  void ReceiveLoop();
  void ControlLoop();
  // Data-thread handling of one datagram; forwards go to `out`.
  void Handle(const std::uint8_t* data, std::size_t size, const sockaddr_in& from, double now, std::vector<Outgoing>& out,
              std::size_t& used);
  bool AllowUnbound(const sockaddr_in& from, double now);
  relay::Cookie CookieFor(const sockaddr_in& from, std::uint64_t epoch) const;
  void CompleteBind(const BindRequest& request, double now);
  void Revalidate(double now);
  // Under mutex_: removes one binding, telling it (and its host) why.
  void EndBindingLocked(std::uint64_t key, relay::CloseReason reason);
  void SendTo(const sockaddr_in& to, const std::uint8_t* data, std::size_t size);

  RelayOptions options_;
  ISessionStore& store_;
  Clock clock_;
  RelayCounters counters_;
  std::string cookieKey_;
  std::string publicAddress_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> running_{false};
  std::thread receiver_, control_;

  std::mutex mutex_;  // bindings_ and sessions_
  std::unordered_map<std::uint64_t, Binding> bindings_;  // by source address
  std::unordered_map<std::string, SessionBindings> sessions_;  // by allocation id

  std::mutex queueMutex_;
  std::condition_variable queueWake_;
  std::deque<BindRequest> binds_;

  std::unordered_map<std::uint32_t, Bucket> unboundBySource_;  // receiver thread only
  Bucket unboundOverall_;
};

}  // namespace services
