#pragma once
// The records the services server keeps: players' sign-ins, sessions, members and each
// session's ordered event log, and the refusals a store operation ends in.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace services {

// Refusal codes; their names travel in answers ("code") and the game's error mapper reads them.
enum class RefusalCode {
  None,
  NotAuthorized,
  SessionNotFound,
  SessionDeleted,
  Forbidden,
  RateLimitExceeded,
  InvalidOperation,
  InvalidRequest,
  ServiceUnavailable,
};
const char* RefusalCodeName(RefusalCode code);
// The HTTP status an answer with this code carries.
int RefusalStatus(RefusalCode code);

struct Refusal {
  RefusalCode code = RefusalCode::None;
  std::string message;
};

struct SessionProperty {
  std::string key;
  std::string value;
  bool isPublic = true;
  int index = 0;  // indexed text slot 1..5, 0 = not indexed
};

struct SessionOptions {
  std::string name;
  int maxPlayers = 4;
  bool isPrivate = false;
  bool isLocked = false;
  std::vector<SessionProperty> properties;  // in the order given
};

enum class SessionEventKind { PlayerJoined, PlayerLeft, HostChanged, SessionDeleted, PlayerRemoved };
const char* SessionEventKindName(SessionEventKind kind);

struct SessionEvent {
  std::uint64_t sequence = 0;  // 1, 2, 3 ... per session
  SessionEventKind kind = SessionEventKind::PlayerJoined;
  std::string playerId;
};

struct SessionMember {
  std::string playerId;
  double lastSeen = 0.0;
  // Changes with every join; the member's relay token is derived from it with the server's
  // relay secret, so no store ever holds the token.
  std::string relayNonce;
};

struct Session {
  std::string id;
  std::string joinCode;
  std::string hostId;
  SessionOptions options;
  std::vector<SessionMember> members;
  std::vector<SessionEvent> events;
  std::uint64_t lastEventSequence = 0;
  std::vector<std::string> removedPlayers;
  bool ended = false;
  double createdAt = 0.0;
  double endedAt = 0.0;
  std::string relayInstance;
  std::string relayAddress;  // numeric HOST:PORT of that relay, empty without one
  std::string allocationId;

  const SessionMember* FindMember(const std::string& playerId) const;
  int AvailableSlots() const { return options.maxPlayers - static_cast<int>(members.size()); }
};

// Quick-join filter: an indexed text slot equal to a value, available slots greater than a
// number, or the locked flag equal to a value.
struct QuickJoinFilter {
  enum class Field { IndexedText, AvailableSlots, IsLocked } field = Field::IndexedText;
  int slot = 0;  // 1..5 for IndexedText
  enum class Op { Equal, Greater } op = Op::Equal;
  std::string value;
};

// A member's view of the world after a heartbeat: still in, removed, or the session ended.
enum class MembershipState { Active, Removed, Deleted };
const char* MembershipStateName(MembershipState state);

struct HeartbeatAnswer {
  MembershipState state = MembershipState::Active;
  std::optional<Session> session;   // while active
  std::vector<SessionEvent> events;  // since the asked sequence
  bool eventsTruncated = false;      // too far behind: the whole session is in `session`
};

template <class T>
struct StoreResult {
  std::optional<T> value;
  Refusal refusal;
  bool Ok() const { return value.has_value(); }
  static StoreResult Success(T v) { return StoreResult{std::move(v), {}}; }
  static StoreResult Refused(RefusalCode code, std::string message) { return StoreResult{std::nullopt, {code, std::move(message)}}; }
};

struct PlayerSignIn {
  std::string playerId;
  double expiresAt = 0.0;
};

}  // namespace services
