/*
 * Stands in for the online session service with scripted answers. Create, join and matchmake each
 * log the call and take one reply from their own queue, which then succeeds, fails or hangs. A
 * session that is made is kept in sessions, so a test can inspect it or raise its events later.
 * Hanging calls wait until CompleteHanging finishes them.
 */
#include "tests/online/FakeSessionService.h"

#include "engine/core/World.h"
#include "services/client/ServicesFailure.h"

namespace onlinetest {

int FakeSession::PlayerCount() const {
  if (countFails) throw services::SessionFailure(services::SessionFailureCode::SessionDeleted, "Session ended.");
  return players;
}

engine::Task<void> FakeSession::LeaveAsync() {
  ++leaves;
  return onlinetest::Answer<void>(leaveReply, {}, &hanging);
}

engine::Task<void> FakeSession::DeleteAsync() {
  ++deletes;
  return onlinetest::Answer<void>(deleteReply, {}, &hanging);
}

engine::Task<void> FakeSession::SavePropertiesAsync() {
  ++saves;
  return onlinetest::Answer<void>(saveReply, {}, &hanging);
}

// Sums the handlers on all five events, so zero shows that a caller has detached completely.
int FakeSession::Subscribers() const {
  return static_cast<int>(deleted.Count() + removed.Count() + hostChanged.Count() + joined.Count() + left.Count());
}

std::shared_ptr<FakeSession> FakeSessionService::Make(const game::OnlineSessionOptions& options, bool asHost) {
  auto s = std::make_shared<FakeSession>();
  // Numbered before the session is stored, so the first one is "session-1".
  s->id = "session-" + std::to_string(sessions.size() + 1);
  s->host = asHost;
  s->isPrivate = options.session.isPrivate;
  s->maxPlayers = options.session.maxPlayers;
  for (const auto& p : options.session.properties) s->properties[p.key] = p;
  // Runs after the options are applied, so a test's changes override them.
  if (shape) shape(*s);
  sessions.push_back(s);
  return s;
}

engine::Task<game::OnlineSessionPtr> FakeSessionService::Answer(std::deque<Reply>& replies, const std::string& what,
                                                                const game::OnlineSessionOptions& options, bool asHost) {
  calls.push_back({what, engine::World::Current().GetTime().UnscaledTimeAsDouble(), options});
  // An empty queue means success, so tests script only the replies that differ.
  Reply reply = replies.empty() ? Reply::Ok() : replies.front();
  if (!replies.empty()) replies.pop_front();
  if (reply.kind == Reply::Kind::Hang) {
    engine::TaskSource<game::OnlineSessionPtr> source;
    // No session exists yet; the stored source is what completes the returned task later.
    hanging.push_back(source);
    return source.GetTask();
  }
  return onlinetest::Answer<game::OnlineSessionPtr>(
      reply,
      [&]() -> game::OnlineSessionPtr {
        auto s = Make(options, asHost);
        if (startsPeer && startPeer) startPeer(asHost);
        return s;
      },
      nullptr);
}

engine::Task<game::OnlineSessionPtr> FakeSessionService::CreateSessionAsync(game::OnlineSessionOptions options) {
  return Answer(createReplies, "create", options, true);
}

engine::Task<game::OnlineSessionPtr> FakeSessionService::JoinSessionByCodeAsync(std::string code) {
  return Answer(joinReplies, "join " + code, game::OnlineSessionOptions{}, false);
}

// The quick join options are ignored; only the create options are recorded, and the session is
// made as a non-host.
engine::Task<game::OnlineSessionPtr> FakeSessionService::MatchmakeSessionAsync(game::OnlineQuickJoinOptions,
                                                                               game::OnlineSessionOptions create) {
  return Answer(matchmakeReplies, "matchmake", create, false);
}

// Finishes the oldest hanging call first, with default options rather than those the call was made
// with. Returns null when nothing is waiting.
std::shared_ptr<FakeSession> FakeSessionService::CompleteHanging(bool asHost) {
  if (hanging.empty()) return nullptr;
  auto s = Make(game::OnlineSessionOptions{}, asHost);
  if (startsPeer && startPeer) startPeer(asHost);
  engine::TaskSource<game::OnlineSessionPtr> source = hanging.front();
  // Taken off the list before completion, so code resumed by the result does not find it still
  // waiting.
  hanging.erase(hanging.begin());
  source.TrySetValue(s);
  return s;
}

}  // namespace onlinetest
