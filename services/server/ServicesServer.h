#pragma once
// The HTTP/JSON front of the online services under /v1/: anonymous sign-in with renewal,
// sessions (create, join by code, quick-join, get, leave, host update and delete, heartbeat,
// events since N) over one ISessionStore. Bounds and refusals are checked before any lookup:
// body and header size, Content-Encoding (refused unread), JSON depth, fields and types, code
// shape, rate limits per player and address. Access lines carry method, path, status and peer
// only, never a header or a token.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "services/server/ISessionStore.h"
#include "services/server/RequestReader.h"

namespace services {

struct ServerOptions {
  std::string listenHost = "127.0.0.1";
  int listenPort = 0;  // 0 picks a free port
  std::string instanceId = "local";
  // Keys the members' relay tokens; every instance on one store shares it. Never logged.
  std::string relaySecret;  // empty: a random one (enough for a single instance)
  double tokenLifetime = 3600.0;
  // Pool threads; each open connection holds one (idle ones for at most the timeouts below).
  int threads = 96;
  int readTimeoutSeconds = 2;
  int keepAliveSeconds = 2;
  RequestLimits limits;
  // Rate limits, counted in the store so several instances share them (per minute).
  int signInsPerAddress = 30;
  int sessionsHostedPerPlayer = 12;
  int failedJoinsPerPlayer = 10;
  int failedJoinsPerAddress = 30;
  double rateWindowSeconds = 60.0;
  double sweepIntervalSeconds = 1.0;
};

struct ServerCounters {
  std::atomic<std::uint64_t> requests{0};
  std::atomic<std::uint64_t> refused{0};
  std::atomic<std::uint64_t> malformed{0};
  std::atomic<std::uint64_t> rateLimited{0};
  std::atomic<std::uint64_t> unauthorized{0};
  std::atomic<std::uint64_t> unavailable{0};
};

class ServicesServer {
 public:
  using Clock = std::function<double()>;
  // `clock` gives monotonic seconds (the default: the steady clock).
  ServicesServer(ServerOptions options, ISessionStore& store, Clock clock = {});
  ~ServicesServer();
  ServicesServer(const ServicesServer&) = delete;
  ServicesServer& operator=(const ServicesServer&) = delete;

  // Binds and serves on a thread of its own; false with `error` when the address cannot be bound.
  bool Start(std::string& error);
  void Stop();
  int Port() const { return port_; }
  // The secret the members' relay tokens are derived with (give the same to the relay).
  const std::string& RelaySecret() const { return options_.relaySecret; }
  const ServerCounters& Counters() const { return counters_; }

  // Receives one line per request (never a token). Set before Start.
  void SetAccessLog(std::function<void(const std::string&)> sink) { accessLog_ = std::move(sink); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  ServerOptions options_;
  ISessionStore& store_;
  Clock clock_;
  ServerCounters counters_;
  std::function<void(const std::string&)> accessLog_;
  int port_ = 0;
  std::thread serving_;
  std::thread sweeper_;
  std::atomic<bool> running_{false};
};

}  // namespace services
