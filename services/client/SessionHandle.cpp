/*
 * Keeps a local copy of one session in step with the server. FromServer fills the handle and
 * starts a loop that sends the last event number seen; the answer brings newer events, a state and
 * perhaps a full session, applied in that order. state_ leaves Active once and never returns, and
 * code that resumes after an await or an event handler checks it again before it raises more. Host
 * edits collect in unsaved_ until a save sends them.
 */
#include "services/client/SessionHandle.h"

#include <nlohmann/json.hpp>

#include "services/client/ServicesClient.h"
#include "services/client/ServicesFailure.h"

namespace services {
namespace {

using nlohmann::json;

constexpr double HeartbeatSeconds = 2.0;

// A body that is not a JSON object, such as an HTML error page, still gives a failure, with code
// Unknown and the default message.
SessionFailure RefusalOf(const HttpReply& reply) {
  const json j = json::parse(reply.body, nullptr, false);
  const bool object = j.is_object();
  return SessionFailure(SessionFailureCodeFromServer(object ? j.value("code", "") : ""),
                        object ? j.value("message", "Session request refused.") : "Session request refused.");
}

// Built outside the coroutines: brace-initialised JSON with literals trips the compiler there.
std::string SinceBody(std::uint64_t since) { return json{{"since", since}}.dump(); }

// Sends only what changed: a lock set to true with no property edits gives {"isLocked":true}, and
// no change at all gives {}.
std::string UpdateBody(bool lockChanged, bool isLocked, const std::vector<SessionProperty>& unsaved) {
  json body = json::object();
  if (lockChanged) body["isLocked"] = isLocked;
  json props = json::array();
  for (const auto& p : unsaved) {
    props.push_back({{"key", p.key}, {"value", p.value}, {"visibility", p.isPublic ? "public" : "member"}, {"index", p.index}});
  }
  if (!props.empty()) body["properties"] = props;
  return body.dump();
}

}  // namespace

SessionHandle::SessionHandle(ServicesClient& client) : client_(&client) {}

ServicesClient& SessionHandle::ClientOrRefuse() const {
  ServicesClient* client = client_.Get();
  if (!client) throw SessionFailure(SessionFailureCode::InvalidOperation, "The services client of this session is gone.");
  return *client;
}

std::shared_ptr<SessionHandle> SessionHandle::FromServer(ServicesClient& client, const std::string& body, bool usesRelay) {
  // With exceptions off, bad JSON parses to a discarded value, which is not an object, so the
  // caller gets null.
  const json j = json::parse(body, nullptr, false);
  if (!j.is_object() || !j.contains("id") || !j["id"].is_string()) return nullptr;
  // make_shared cannot reach the private constructor, hence the plain new.
  std::shared_ptr<SessionHandle> handle(new SessionHandle(client));
  handle->usesRelay_ = usesRelay;
  try {
    handle->ApplySession(&j);
  } catch (const json::exception&) {
    return nullptr;
  }
  // Started only after ApplySession, because each beat needs id_ for its path. The loop receives a
  // weak pointer and so does not keep the handle alive.
  HeartbeatLoop(handle);
  return handle;
}

// raw must point to a nlohmann json value; void keeps that library out of the header. A missing id
// or a field of the wrong type throws, and callers catch it.
void SessionHandle::ApplySession(const void* raw) {
  const json& j = *static_cast<const json*>(raw);
  id_ = j.at("id").get<std::string>();
  code_ = j.value("code", "");
  const std::string previousHost = hostId_;
  hostId_ = j.value("hostId", "");
  isPrivate_ = j.value("isPrivate", false);
  isLocked_ = j.value("isLocked", false);
  maxPlayers_ = j.value("maxPlayers", 0);
  // Never moves back: with 7 already seen, a session that says 5 leaves it at 7, so old events are
  // not raised again.
  lastEvent_ = std::max<std::uint64_t>(lastEvent_, j.value("lastEvent", std::uint64_t{0}));
  players_.clear();
  for (const auto& p : j.value("players", json::array())) {
    if (p.is_string()) players_.push_back(p.get<std::string>());
  }
  properties_.clear();
  for (const auto& p : j.value("properties", json::array())) {
    if (!p.is_object()) continue;
    // A missing visibility counts as public, and any word but "public" as member only. When a key
    // occurs twice, the last one wins.
    SessionProperty prop{p.value("key", ""), p.value("value", ""), p.value("visibility", "public") == "public", p.value("index", 0)};
    properties_[prop.key] = prop;
  }
  if (j.contains("relay") && j["relay"].is_object()) {
    const json& relay = j["relay"];
    RelayAllocation next{relay.value("instance", ""), relay.value("address", ""), relay.value("allocationId", ""),
                         relay.value("token", "")};
    // Heartbeat answers may leave the token out; the one from the join stays.
    if (next.token.empty() && next.allocationId == relay_.allocationId) next.token = relay_.token;
    relay_ = std::move(next);
  }
  // Raised last, so handlers read the new state. The first fill has no previous host and raises
  // nothing.
  if (!previousHost.empty() && previousHost != hostId_) HostChanged.Invoke();
}

bool SessionHandle::IsHost() const {
  const ServicesClient* client = client_.Get();
  // The empty test matters: before sign-in the player id is empty too and would match a missing
  // host.
  return client && !hostId_.empty() && hostId_ == client->PlayerId();
}

int SessionHandle::PlayerCount() const {
  if (state_ != State::Active) throw SessionFailure(SessionFailureCode::SessionDeleted, "Session has ended.");
  return static_cast<int>(players_.size());
}

// The first end wins, so Removed and Deleted cannot both be raised. LeaveAsync and DeleteAsync set
// state_ directly, so a player's own leave or delete raises neither.
void SessionHandle::End(State state) {
  if (state_ != State::Active) return;
  state_ = state;
  if (state == State::Removed) Removed.Invoke();
  if (state == State::Ended) Deleted.Invoke();
}

void SessionHandle::ApplyHeartbeat(const std::string& body) {
  const json j = json::parse(body, nullptr, false);
  const ServicesClient* client = client_.Get();
  if (!j.is_object() || !client) return;
  const std::string me = client->PlayerId();
  for (const auto& e : j.value("events", json::array())) {
    if (!e.is_object()) continue;
    const std::uint64_t seq = e.value("sequence", std::uint64_t{0});
    // Relies on ascending order. With 7 seen, events 6, 7 and 8 raise only 8; an event without a
    // sequence reads as 0 and is skipped.
    if (seq <= lastEvent_) continue;
    lastEvent_ = seq;
    const std::string kind = e.value("kind", "");
    const std::string player = e.value("playerId", "");
    if (kind == "PlayerJoined" && player != me) {
      // The player may already be in the list from a full session, so this avoids a second entry;
      // the event is raised either way.
      if (std::find(players_.begin(), players_.end(), player) == players_.end()) players_.push_back(player);
      PlayerJoined.Invoke(player);
    } else if ((kind == "PlayerLeft" || kind == "PlayerRemoved") && player != me) {
      std::erase(players_, player);
      PlayerLeft.Invoke(player);
    } else if (kind == "HostChanged") {
      HostChanged.Invoke();
    }
    if (state_ != State::Active) return;  // a handler left the session
  }
  // Read after the events, so joins and leaves from the same answer are raised before Removed or
  // Deleted. A missing state counts as active.
  const std::string state = j.value("state", "active");
  if (state == "removed") return End(State::Removed);
  if (state == "deleted") return End(State::Ended);
  if (j.contains("session") && j["session"].is_object()) {
    try {
      ApplySession(&j["session"]);
    } catch (const json::exception&) {
    }
  }
}

engine::Task<void> SessionHandle::HeartbeatAsync() {
  if (state_ != State::Active || !client_) co_return;
  // Keeps the handle alive while the request is under way, even if its last owner lets go. This
  // works only for handles owned by a shared_ptr.
  auto self = shared_from_this();
  HttpReply reply = co_await client_->AuthorizedSend("POST", "/v1/sessions/" + id_ + "/heartbeat",
                                                     SinceBody(lastEvent_));
  // A leave or delete may have run during the wait; its late answer must not raise events.
  if (state_ != State::Active) co_return;
  if (reply.status == 200) {
    ApplyHeartbeat(reply.body);
  } else if (reply.status == 404 || reply.status == 410) {
    End(State::Ended);  // the server forgot the session: it ended
  }
}

engine::Task<void> SessionHandle::HeartbeatLoop(std::weak_ptr<SessionHandle> weak) {
  for (;;) {
    co_await engine::Delay(HeartbeatSeconds);
    // Locked only after the delay, so an idle loop holds no owner and ends at its next wake once
    // the handle is dropped.
    auto handle = weak.lock();
    if (!handle || handle->state_ != State::Active || !handle->client_) co_return;
    try {
      co_await handle->HeartbeatAsync();
    } catch (const std::exception&) {
      // A missed beat is retried; the server's time-to-live decides when it is too late.
    }
  }
}

engine::Task<void> SessionHandle::LeaveAsync() {
  if (state_ != State::Active) co_return;
  ServicesClient& client = ClientOrRefuse();
  auto self = shared_from_this();
  // Set before the request, so a second leave returns at once and heartbeats stop. It stays Left
  // even when the request fails.
  state_ = State::Left;
  HttpReply reply = co_await client.AuthorizedSend("POST", "/v1/sessions/" + id_ + "/leave", "{}");
  // 404 counts as success, because the session is already gone.
  if (reply.status != 200 && reply.status != 404) throw RefusalOf(reply);
}

void SessionHandle::SetLocked(bool locked) {
  isLocked_ = locked;
  lockChanged_ = true;
}

void SessionHandle::SetProperty(const SessionProperty& property) {
  // One edit per key: setting "map" twice before a save sends only the second value. properties_
  // shows the edit at once.
  std::erase_if(unsaved_, [&](const SessionProperty& p) { return p.key == property.key; });
  unsaved_.push_back(property);
  properties_[property.key] = property;
}

engine::Task<void> SessionHandle::SavePropertiesAsync() {
  ServicesClient& client = ClientOrRefuse();
  // Checked after ClientOrRefuse, because IsHost is also false when the client is gone and would
  // report Forbidden instead of InvalidOperation.
  if (!IsHost()) throw SessionFailure(SessionFailureCode::Forbidden, "Only the host may change the session.");
  auto self = shared_from_this();
  HttpReply reply = co_await client.AuthorizedSend("PATCH", "/v1/sessions/" + id_, UpdateBody(lockChanged_, isLocked_, unsaved_));
  // Throws before the clearing below, so a refused save keeps its edits for the next try.
  if (reply.status != 200) throw RefusalOf(reply);
  unsaved_.clear();
  lockChanged_ = false;
}

engine::Task<void> SessionHandle::DeleteAsync() {
  if (state_ != State::Active) co_return;
  ServicesClient& client = ClientOrRefuse();
  if (!IsHost()) throw SessionFailure(SessionFailureCode::Forbidden, "Only the host may delete the session.");
  auto self = shared_from_this();
  // Ended before the request goes out, so a heartbeat answered meanwhile is ignored and a second
  // delete does nothing.
  state_ = State::Ended;
  HttpReply reply = co_await client.AuthorizedSend("DELETE", "/v1/sessions/" + id_, "{}");
  if (reply.status != 200 && reply.status != 404) throw RefusalOf(reply);
}

}  // namespace services
