#pragma once
// The shared store for several server instances: one Redis server, one hiredis connection per
// calling thread, a timeout on every command (Redis unreachable or stalled: StoreUnavailable
// within a second, which the server answers 503). Each compound operation is one Lua script
// (RedisScripts), stamped with Redis's TIME so that every instance agrees on the clock; the
// callers' `now` is used only when `useCallerClock` is set (tests on a manual clock). Stores
// only token hashes. An ended session's keys expire together after the retention time.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "services/server/ISessionStore.h"

namespace services {

struct RedisEndpoint {
  std::string host = "127.0.0.1";
  int port = 6379;
  int database = 0;
  std::string password;  // from a file or the environment, never the command line
};

// Reads "redis://HOST[:PORT][/DB]". A password inside the URL is refused (it would show in
// process lists); `error` says why.
std::optional<RedisEndpoint> ParseRedisUrl(const std::string& url, std::string& error);

struct RedisStoreOptions {
  RedisEndpoint endpoint;
  std::string keyPrefix = "orv:";
  std::chrono::milliseconds connectTimeout{400};
  std::chrono::milliseconds commandTimeout{500};
  bool useCallerClock = false;
  int sweepBatch = 512;
};

class RedisSessionStore final : public ISessionStore {
 public:
  // Connects once to check the endpoint; throws StoreUnavailable when it cannot.
  explicit RedisSessionStore(RedisStoreOptions options, StoreLimits limits = {});
  ~RedisSessionStore() override;

  void SaveSignIn(const std::string& tokenHash, const PlayerSignIn& signIn, double now) override;
  std::optional<PlayerSignIn> FindSignIn(const std::string& tokenHash, double now) override;
  void DropSignIn(const std::string& tokenHash) override;
  bool ConsumeRate(const std::string& key, int limit, double windowSeconds, double now) override;
  bool RateExceeded(const std::string& key, int limit, double windowSeconds, double now) override;

  StoreResult<Session> Create(const std::string& hostId, const SessionOptions& options, const RelayPin& relay,
                              double now) override;
  StoreResult<Session> JoinByCode(const std::string& playerId, const std::string& code, double now) override;
  StoreResult<Session> QuickJoin(const std::string& playerId, const std::vector<QuickJoinFilter>& filters,
                                 double now) override;
  StoreResult<Session> Get(const std::string& sessionId, const std::string& playerId, double now) override;
  StoreResult<bool> Leave(const std::string& sessionId, const std::string& playerId, double now) override;
  StoreResult<Session> Update(const std::string& sessionId, const std::string& playerId, std::optional<bool> isLocked,
                              const std::vector<SessionProperty>& properties, double now) override;
  StoreResult<bool> Delete(const std::string& sessionId, const std::string& playerId, double now) override;
  StoreResult<HeartbeatAnswer> Heartbeat(const std::string& sessionId, const std::string& playerId,
                                         std::uint64_t since, double now) override;
  StoreResult<HeartbeatAnswer> Events(const std::string& sessionId, const std::string& playerId,
                                      std::uint64_t since, double now) override;
  void Sweep(double now) override;
  std::optional<Session> FindByAllocation(const std::string& allocationId) override;
  void RegisterRelay(const RelayPin& relay, int load, double timeToLive, double now) override;
  std::optional<RelayPin> PickRelay(double now) override;
  std::size_t SessionCount() override;

  class Connection;

 private:
  struct Reply;
  Connection& ThisThreadConnection();
  void DropThisThreadConnection();
  // Runs a script: ARGV = clock, limits, then `args`. Returns the reply's strings.
  std::vector<std::string> Run(const char* scriptName, const std::vector<std::string>& args, double now);
  std::vector<std::string> Command(const std::vector<std::string>& argv, bool* isNil = nullptr);
  std::string ClockArg(double now) const;

  RedisStoreOptions options_;
  StoreLimits limits_;
  std::mutex poolMutex_;
  std::unordered_map<std::thread::id, std::unique_ptr<Connection>> pool_;
};

}  // namespace services
