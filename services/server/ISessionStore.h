#pragma once
// Where sessions and sign-ins live. Every operation is atomic: a join checks size, lock and
// membership in one step, a quick-join picks and joins in one step, a lapse sweep removes a
// member and logs its event in one step. Times are the caller's clock in seconds (the server
// passes a monotonic clock; tests a manual one). Tokens reach a store only as hashes.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/common/SessionRecords.h"

namespace services {

struct StoreLimits {
  double memberTimeToLive = 10.0;    // a member silent this long is removed
  double hostFreshness = 4.0;        // quick-join offers only sessions whose host is this fresh
  double endedRetention = 60.0;      // an ended session answers "deleted" this long
  std::size_t maxEventLog = 256;     // a reader further behind gets the whole session instead
};

// Thrown by a store that cannot reach its backing service; the server answers 503.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The relay instance a session is pinned to, and the numeric HOST:PORT its clients send to.
struct RelayPin {
  std::string instance;
  std::string address;
  RelayPin() = default;
  RelayPin(std::string instanceId, std::string publicAddress = {})
      : instance(std::move(instanceId)), address(std::move(publicAddress)) {}
  RelayPin(const char* instanceId) : instance(instanceId) {}
};

class ISessionStore {
 public:
  virtual ~ISessionStore() = default;

  // Sign-in.
  virtual void SaveSignIn(const std::string& tokenHash, const PlayerSignIn& signIn, double now) = 0;
  virtual std::optional<PlayerSignIn> FindSignIn(const std::string& tokenHash, double now) = 0;
  virtual void DropSignIn(const std::string& tokenHash) = 0;

  // Counts one event under `key` in a fixed window; false when the count passes `limit`.
  virtual bool ConsumeRate(const std::string& key, int limit, double windowSeconds, double now) = 0;
  // Whether `key` has already passed `limit` in its current window (counts nothing).
  virtual bool RateExceeded(const std::string& key, int limit, double windowSeconds, double now) = 0;

  // Sessions. `relay` pins the session to the relay instance that serves it.
  virtual StoreResult<Session> Create(const std::string& hostId, const SessionOptions& options, const RelayPin& relay,
                                      double now) = 0;
  virtual StoreResult<Session> JoinByCode(const std::string& playerId, const std::string& code, double now) = 0;
  virtual StoreResult<Session> QuickJoin(const std::string& playerId, const std::vector<QuickJoinFilter>& filters,
                                         double now) = 0;
  virtual StoreResult<Session> Get(const std::string& sessionId, const std::string& playerId, double now) = 0;
  virtual StoreResult<bool> Leave(const std::string& sessionId, const std::string& playerId, double now) = 0;
  // Host only: the locked flag (when given) and the properties (set or replaced by key) at once.
  virtual StoreResult<Session> Update(const std::string& sessionId, const std::string& playerId,
                                      std::optional<bool> isLocked, const std::vector<SessionProperty>& properties,
                                      double now) = 0;
  virtual StoreResult<bool> Delete(const std::string& sessionId, const std::string& playerId, double now) = 0;
  virtual StoreResult<HeartbeatAnswer> Heartbeat(const std::string& sessionId, const std::string& playerId,
                                                 std::uint64_t since, double now) = 0;
  virtual StoreResult<HeartbeatAnswer> Events(const std::string& sessionId, const std::string& playerId,
                                              std::uint64_t since, double now) = 0;

  // Removes lapsed members (ending sessions whose host lapsed) and forgets long-ended sessions.
  virtual void Sweep(double now) = 0;

  // Relay side: the session a relay allocation belongs to, for checking a binding.
  virtual std::optional<Session> FindByAllocation(const std::string& allocationId) = 0;

  // Relay instances announce themselves with a time-to-live and their load (sessions served).
  virtual void RegisterRelay(const RelayPin& relay, int load, double timeToLive, double now) = 0;
  // The least loaded live relay, counted as one session busier; empty when none is live.
  virtual std::optional<RelayPin> PickRelay(double now) = 0;

  virtual std::size_t SessionCount() = 0;
};

}  // namespace services
