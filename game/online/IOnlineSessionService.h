#pragma once
// The session service as the session controller sees it: create, join by code and matchmake,
// each yielding a bound session; and the bound session with its host view. The game speaks to
// the world's services client through these (with the relay option, so the client starts the
// netcode peer over the session's relay); tests script a fake on the manual clock.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "services/common/SessionRecords.h"

namespace game {

// What a create asks for; the relay option starts the netcode host (create) or client (join).
struct OnlineSessionOptions {
  services::SessionOptions session;
  bool useRelay = true;
};

// Quick-join: the filters in order, never creating a session when nothing matches.
struct OnlineQuickJoinOptions {
  std::vector<services::QuickJoinFilter> filters;
  bool createWhenNoneFound = false;
  double timeoutSeconds = 0.0;
};

// The host's side of a bound session; only the host's calls succeed.
class IOnlineSessionHostView {
 public:
  virtual ~IOnlineSessionHostView() = default;
  virtual bool IsLocked() const = 0;
  virtual void SetLocked(bool locked) = 0;
  virtual void SetProperty(const services::SessionProperty& property) = 0;
  virtual engine::Task<void> SavePropertiesAsync() = 0;
  virtual engine::Task<void> DeleteAsync() = 0;
};

class IOnlineSession {
 public:
  virtual ~IOnlineSession() = default;
  virtual const std::string& Id() const = 0;
  virtual const std::string& Code() const = 0;
  virtual bool IsHost() const = 0;
  virtual bool IsPrivate() const = 0;
  virtual int MaxPlayers() const = 0;
  // Throws once the session is left, this player removed or the session ended.
  virtual int PlayerCount() const = 0;
  virtual const std::map<std::string, services::SessionProperty>& Properties() const = 0;

  virtual engine::Event<>& Deleted() = 0;
  virtual engine::Event<>& RemovedFromSession() = 0;
  virtual engine::Event<>& HostChanged() = 0;
  virtual engine::Event<const std::string&>& PlayerJoined() = 0;
  virtual engine::Event<const std::string&>& PlayerHasLeft() = 0;

  virtual engine::Task<void> LeaveAsync() = 0;
  virtual IOnlineSessionHostView& AsHost() = 0;
};

using OnlineSessionPtr = std::shared_ptr<IOnlineSession>;

class IOnlineSessionService {
 public:
  virtual ~IOnlineSessionService() = default;
  virtual engine::Task<OnlineSessionPtr> CreateSessionAsync(OnlineSessionOptions options) = 0;
  virtual engine::Task<OnlineSessionPtr> JoinSessionByCodeAsync(std::string code) = 0;
  // Fails with a SessionFailure (session not found) when nothing matches.
  virtual engine::Task<OnlineSessionPtr> MatchmakeSessionAsync(OnlineQuickJoinOptions join, OnlineSessionOptions create) = 0;
};

// The world's session service: the services client's unless a test set another.
struct OnlineSessionServices {
  static IOnlineSessionService& Current();
  static void Set(std::shared_ptr<IOnlineSessionService> service);
};

// The world's services client behind the interface; setting it up also gives the client the
// game's relay peer starter.
std::shared_ptr<IOnlineSessionService> MakeServicesClientSessionService();

}  // namespace game
