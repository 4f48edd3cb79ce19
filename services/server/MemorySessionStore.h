/*
 * Keeps sign-ins, rate counters, sessions and relay registrations in separate standard containers
 * behind the ISessionStore interface. Operations that depend on time take the caller's clock as
 * `now`, so expiry follows the values passed in. Public operations share the one mutex, while the
 * private helpers hold the work they have in common. std::mutex is not recursive, so code that
 * already holds it must not call back into a public operation that locks it.
 */
#pragma once
// The in-process store (the default): one mutex makes every operation atomic. Sessions live in
// memory only, so a restart forgets them; the clients' heartbeats then answer "not found".
#include <map>
#include <mutex>
#include <unordered_map>

#include "services/server/ISessionStore.h"

namespace services {

// The mutex member makes the class non-copyable, so share one instance by reference or pointer;
// two instances would hold unrelated sessions.
class MemorySessionStore final : public ISessionStore {
 public:
  // explicit keeps a StoreLimits value from turning silently into a whole store.
  explicit MemorySessionStore(StoreLimits limits = {});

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

 private:
  // A default entry has a count of 0, so a key seen for the first time starts with nothing used.
  struct RateWindow {
    double start = 0.0;
    int count = 0;
  };

  Session* FindLive(const std::string& sessionId);
  StoreResult<Session> JoinLocked(Session& session, const std::string& playerId, double now);
  void AddEvent(Session& session, SessionEventKind kind, const std::string& playerId);
  void RemoveMember(Session& session, const std::string& playerId, SessionEventKind kind, double now);
  void End(Session& session, double now);
  // Takes the session as const and returns a copy of what the player may read, so building an
  // answer cannot change the session.
  HeartbeatAnswer Answer(const Session& session, const std::string& playerId, std::uint64_t since) const;
  void SweepLocked(double now);

  StoreLimits limits_;
  std::mutex mutex_;
  std::unordered_map<std::string, PlayerSignIn> signIns_;
  std::unordered_map<std::string, RateWindow> rates_;
  std::map<std::string, Session> sessions_;  // by id; ordered for deterministic quick-join ties
  // These two indexes hold strings rather than pointers into sessions_, so a leftover entry ends
  // in a failed lookup and not in a dangling pointer.
  std::unordered_map<std::string, std::string> byCode_;
  std::unordered_map<std::string, std::string> byAllocation_;
  struct RelayEntry {
    std::string address;
    int load = 0;
    double expiresAt = 0.0;
  };
  // Ordered by key, so walking the relays gives the same order each time.
  std::map<std::string, RelayEntry> relays_;
  // Far below any real clock: with now = 0 the time since the last sweep is already 1e300, longer
  // than any sweep interval.
  double lastSweep_ = -1e300;
};

}  // namespace services
