#pragma once
// One bound session as a member sees it: identity, code, host flag, size, players, properties,
// its five events, leave, and for the host the locked flag, property edits, save and delete.
// The handle heartbeats itself every 2 s while it is in the session and raises its events on
// the main thread in the server's order; "removed" and "deleted" are raised once each, and a
// removed member of the others is raised as player-left. Once left, removed or ended, the
// player count fails.
//
// The handle holds its client weakly: a handle that outlives the client that made it keeps its
// last known state to read, is never the host, stops heartbeating, and refuses leave, save and
// delete with a SessionFailure (InvalidOperation) instead of reaching a client that is gone.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "services/common/SessionRecords.h"

namespace services {

class ServicesClient;

struct RelayAllocation {
  std::string instance;
  std::string address;  // numeric HOST:PORT of the relay
  std::string allocationId;
  std::string token;  // this member's relay secret: never logged
};

class SessionHandle : public std::enable_shared_from_this<SessionHandle> {
 public:
  // Made by the session service from the server's answer; starts heartbeating.
  static std::shared_ptr<SessionHandle> FromServer(ServicesClient& client, const std::string& json, bool usesRelay);

  const std::string& Id() const { return id_; }
  const std::string& Code() const { return code_; }
  const std::string& HostId() const { return hostId_; }
  bool IsHost() const;
  bool IsPrivate() const { return isPrivate_; }
  bool IsLocked() const { return isLocked_; }
  int MaxPlayers() const { return maxPlayers_; }
  // Throws SessionFailure once the session is left, this player removed or the session ended.
  int PlayerCount() const;
  const std::vector<std::string>& Players() const { return players_; }
  const std::map<std::string, SessionProperty>& Properties() const { return properties_; }
  const RelayAllocation& Relay() const { return relay_; }
  bool UsesRelay() const { return usesRelay_; }
  bool IsActive() const { return state_ == State::Active; }

  engine::Event<> HostChanged;
  engine::Event<const std::string&> PlayerJoined;
  engine::Event<const std::string&> PlayerLeft;
  engine::Event<> Removed;
  engine::Event<> Deleted;

  engine::Task<void> LeaveAsync();

  // Host view. Property edits are kept locally until SavePropertiesAsync sends them (with the
  // locked flag) in one atomic call.
  void SetLocked(bool locked);
  void SetProperty(const SessionProperty& property);
  engine::Task<void> SavePropertiesAsync();
  engine::Task<void> DeleteAsync();

  // One heartbeat now (the handle's own loop calls this every 2 s).
  engine::Task<void> HeartbeatAsync();

 private:
  enum class State { Active, Left, Removed, Ended };
  explicit SessionHandle(ServicesClient& client);
  // The client, or a SessionFailure when it is gone.
  ServicesClient& ClientOrRefuse() const;
  void ApplySession(const void* json);
  void ApplyHeartbeat(const std::string& body);
  void End(State state);
  static engine::Task<void> HeartbeatLoop(std::weak_ptr<SessionHandle> handle);

  engine::Ref<ServicesClient> client_;  // reads empty once the client is gone
  std::string id_, code_, hostId_;
  bool isPrivate_ = false, isLocked_ = false, usesRelay_ = false;
  int maxPlayers_ = 0;
  std::vector<std::string> players_;
  std::map<std::string, SessionProperty> properties_;
  std::vector<SessionProperty> unsaved_;
  bool lockChanged_ = false;
  RelayAllocation relay_;
  std::uint64_t lastEvent_ = 0;
  State state_ = State::Active;
};

}  // namespace services
