#pragma once
// A scriptable session service on the manual clock: each call answers from its queue of
// replies (a session, a chosen failure, or never), each session raises its five events on
// demand and answers its leave, delete and save the same way. A session handed out with the
// relay option starts the world's peer through `startPeer` unless told not to.
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "game/online/IOnlineSessionService.h"

namespace onlinetest {

struct Reply {
  enum class Kind { Succeed, Fail, Hang } kind = Kind::Succeed;
  std::exception_ptr failure;
  static Reply Ok() { return {}; }
  static Reply Never() { return {Kind::Hang, nullptr}; }
  template <class F>
  static Reply Failing(F f) {
    return {Kind::Fail, std::make_exception_ptr(f)};
  }
};

// Completes a task as the reply says; a hanging one is kept so the test may finish it later.
template <class T>
engine::Task<T> Answer(const Reply& reply, std::function<T()> value, std::vector<engine::TaskSource<T>>* hanging) {
  engine::TaskSource<T> source;
  if (reply.kind == Reply::Kind::Succeed) {
    if constexpr (std::is_void_v<T>) {
      source.TrySetValue();
    } else {
      source.TrySetValue(value());
    }
  } else if (reply.kind == Reply::Kind::Fail) {
    source.TrySetFailure(reply.failure);
  } else if (hanging) {
    hanging->push_back(source);
  }
  return source.GetTask();
}

class FakeSession final : public game::IOnlineSession, public game::IOnlineSessionHostView {
 public:
  std::string id = "session-1", code = "ABC234";
  bool host = false, isPrivate = true, locked = false, countFails = false;
  int maxPlayers = 4, players = 1;
  std::map<std::string, services::SessionProperty> properties;
  Reply leaveReply, deleteReply, saveReply;
  int leaves = 0, deletes = 0, saves = 0;
  std::vector<engine::TaskSource<void>> hanging;
  engine::Event<> deleted, removed, hostChanged;
  engine::Event<const std::string&> joined, left;

  const std::string& Id() const override { return id; }
  const std::string& Code() const override { return code; }
  bool IsHost() const override { return host; }
  bool IsPrivate() const override { return isPrivate; }
  int MaxPlayers() const override { return maxPlayers; }
  int PlayerCount() const override;
  const std::map<std::string, services::SessionProperty>& Properties() const override { return properties; }
  engine::Event<>& Deleted() override { return deleted; }
  engine::Event<>& RemovedFromSession() override { return removed; }
  engine::Event<>& HostChanged() override { return hostChanged; }
  engine::Event<const std::string&>& PlayerJoined() override { return joined; }
  engine::Event<const std::string&>& PlayerHasLeft() override { return left; }
  engine::Task<void> LeaveAsync() override;
  IOnlineSessionHostView& AsHost() override { return *this; }
  bool IsLocked() const override { return locked; }
  void SetLocked(bool value) override { locked = value; }
  void SetProperty(const services::SessionProperty& p) override { properties[p.key] = p; }
  engine::Task<void> SavePropertiesAsync() override;
  engine::Task<void> DeleteAsync() override;
  int Subscribers() const;
};

class FakeSessionService final : public game::IOnlineSessionService {
 public:
  struct Call {
    std::string what;  // "create", "join CODE", "matchmake"
    double at = 0.0;   // unscaled seconds
    game::OnlineSessionOptions options;
  };
  std::deque<Reply> createReplies, joinReplies, matchmakeReplies;
  std::vector<Call> calls;
  std::vector<std::shared_ptr<FakeSession>> sessions;  // every session handed out
  std::vector<engine::TaskSource<game::OnlineSessionPtr>> hanging;
  // Starts the world's peer as the relay option would (host for a create).
  std::function<void(bool asHost)> startPeer;
  bool startsPeer = true;
  // Shapes every session handed out (after the defaults for its kind).
  std::function<void(FakeSession&)> shape;

  engine::Task<game::OnlineSessionPtr> CreateSessionAsync(game::OnlineSessionOptions options) override;
  engine::Task<game::OnlineSessionPtr> JoinSessionByCodeAsync(std::string code) override;
  engine::Task<game::OnlineSessionPtr> MatchmakeSessionAsync(game::OnlineQuickJoinOptions join,
                                                             game::OnlineSessionOptions create) override;
  // Completes the oldest hanging request with a new session (a late arrival).
  std::shared_ptr<FakeSession> CompleteHanging(bool asHost);

 private:
  engine::Task<game::OnlineSessionPtr> Answer(std::deque<Reply>& replies, const std::string& what,
                                              const game::OnlineSessionOptions& options, bool asHost);
  std::shared_ptr<FakeSession> Make(const game::OnlineSessionOptions& options, bool asHost);
};

}  // namespace onlinetest
