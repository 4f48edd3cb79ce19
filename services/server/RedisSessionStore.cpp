/*
 * Implements the session store on Redis, so several server instances can share one set of
 * sessions. Compound operations go through Run, which calls a preloaded Lua script by its hash;
 * single-key reads and deletes go through Command. Each thread has its own connection in a pool
 * guarded by a mutex, made on first use and dropped after a failure so that the next call
 * reconnects. Replies are flattened to lists of strings, and session records are turned from JSON
 * into Session by FromBlob. Transport and protocol failures throw StoreUnavailable, while refusals
 * decided by the rules come back as a StoreResult.
 */
#include "services/server/RedisSessionStore.h"

#include <hiredis/hiredis.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

#include "services/common/SecureRandom.h"
#include "services/common/Sha256.h"
#include "services/server/JoinCode.h"
#include "services/server/RedisScripts.h"

namespace services {
namespace {

using nlohmann::json;

// Fixed notation with six decimals keeps microseconds and avoids an exponent: 1.5 becomes
// "1.500000".
std::string Number(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", v);
  return buffer;
}

// cjson writes an empty list as {}; both read as empty here.
const json& List(const json& j, const char* field) {
  // A missing or scalar field gets this shared empty list, so callers can loop without checking.
  // It is static because a reference to it is returned.
  static const json empty = json::array();  // immutable
  auto it = j.find(field);
  return it == j.end() || !(it->is_array() || it->is_object()) ? empty : *it;
}

// The short keys are a contract with the Lua scripts and FromBlob, so rename them in all three
// places. The Create script fills in the creation time and the first event; the zeros here just
// make the fields exist. A member's last-seen time is left out because it lives in the sorted set.
json ToBlob(const Session& s) {
  json props = json::array();
  for (const auto& p : s.options.properties) props.push_back({{"k", p.key}, {"v", p.value}, {"pub", p.isPublic}, {"i", p.index}});
  json members = json::array();
  for (const auto& m : s.members) members.push_back({{"p", m.playerId}, {"n", m.relayNonce}});
  return {{"id", s.id},     {"code", s.joinCode}, {"host", s.hostId},      {"name", s.options.name},
          {"max", s.options.maxPlayers}, {"priv", s.options.isPrivate}, {"lock", s.options.isLocked},
          {"props", props}, {"mem", members},     {"rem", json::array()}, {"ev", json::array()},
          {"last", 0},      {"ended", false},     {"ca", 0},              {"ea", 0},
          {"ri", s.relayInstance}, {"ra", s.relayAddress}, {"al", s.allocationId}};
}

// Any other name, not just PlayerJoined, falls through to PlayerJoined, so a new kind added to the
// scripts needs a line here.
SessionEventKind KindOf(const std::string& name) {
  if (name == "PlayerLeft") return SessionEventKind::PlayerLeft;
  if (name == "HostChanged") return SessionEventKind::HostChanged;
  if (name == "SessionDeleted") return SessionEventKind::SessionDeleted;
  if (name == "PlayerRemoved") return SessionEventKind::PlayerRemoved;
  return SessionEventKind::PlayerJoined;
}

// Throws StoreUnavailable on a blob this code did not write.
Session FromBlob(const std::string& text) {
  // With exceptions turned off, bad JSON gives a discarded value, which the object check below
  // rejects.
  const json j = json::parse(text, nullptr, false);
  if (!j.is_object()) throw StoreUnavailable("unreadable session record");
  try {
    Session s;
    s.id = j.at("id").get<std::string>();
    s.joinCode = j.at("code").get<std::string>();
    s.hostId = j.at("host").get<std::string>();
    s.options.name = j.at("name").get<std::string>();
    s.options.maxPlayers = j.at("max").get<int>();
    s.options.isPrivate = j.at("priv").get<bool>();
    s.options.isLocked = j.at("lock").get<bool>();
    for (const auto& p : List(j, "props")) {
      s.options.properties.push_back({p.at("k").get<std::string>(), p.at("v").get<std::string>(), p.at("pub").get<bool>(),
                                      p.at("i").get<int>()});
    }
    // The record holds no last-seen time, so 0.0 stands in; do not judge from it whether a member
    // is fresh.
    for (const auto& m : List(j, "mem")) s.members.push_back({m.at("p").get<std::string>(), 0.0, m.at("n").get<std::string>()});
    for (const auto& r : List(j, "rem")) s.removedPlayers.push_back(r.get<std::string>());
    for (const auto& e : List(j, "ev")) {
      // An event is a three-item array of sequence, kind and player, in the order addEvent writes
      // it.
      s.events.push_back({e.at(0).get<std::uint64_t>(), KindOf(e.at(1).get<std::string>()), e.at(2).get<std::string>()});
    }
    s.lastEventSequence = j.at("last").get<std::uint64_t>();
    s.ended = j.at("ended").get<bool>();
    s.createdAt = j.at("ca").get<double>();
    s.endedAt = j.at("ea").get<double>();
    s.relayInstance = j.at("ri").get<std::string>();
    s.relayAddress = j.at("ra").get<std::string>();
    s.allocationId = j.at("al").get<std::string>();
    return s;
  } catch (const json::exception&) {
    // at() and get() throw for a missing field or a wrong type, and both end up here as the
    // store's own exception.
    throw StoreUnavailable("unreadable session record");
  }
}

// Must have the same shape as the properties in ToBlob, since the Update script puts these objects
// into the record as they are.
json PropertiesBlob(const std::vector<SessionProperty>& properties) {
  json out = json::array();
  for (const auto& p : properties) out.push_back({{"k", p.key}, {"v", p.value}, {"pub", p.isPublic}, {"i", p.index}});
  return out;
}

// An unknown or empty code becomes ServiceUnavailable, so a malformed reply is not taken for a
// decision about the player.
RefusalCode CodeOf(const std::string& name) {
  if (name == "SessionNotFound") return RefusalCode::SessionNotFound;
  if (name == "SessionDeleted") return RefusalCode::SessionDeleted;
  if (name == "Forbidden") return RefusalCode::Forbidden;
  if (name == "InvalidOperation") return RefusalCode::InvalidOperation;
  if (name == "InvalidRequest") return RefusalCode::InvalidRequest;
  return RefusalCode::ServiceUnavailable;
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// What a member reads of a session: its state and the events after `since`.
HeartbeatAnswer AnswerFor(Session s, const std::string& playerId, std::uint64_t since) {
  HeartbeatAnswer a;
  // The end of the session outranks removal, so a removed player who asks after the end reads
  // Deleted.
  if (s.ended) {
    a.state = MembershipState::Deleted;
  } else if (!s.FindMember(playerId) && Contains(s.removedPlayers, playerId)) {
    a.state = MembershipState::Removed;
  }
  // The oldest event still held. With events 5 to 9 kept, since = 4 has missed nothing (5 < 5 is
  // false), but since = 3 has lost event 4 and is marked truncated. With an empty log, a reader
  // who is up to date is not marked.
  const std::uint64_t first = s.events.empty() ? s.lastEventSequence + 1 : s.events.front().sequence;
  if (since + 1 < first) a.eventsTruncated = true;
  for (const auto& e : s.events) {
    if (e.sequence > since) a.events.push_back(e);
  }
  // Only an active reader gets the session itself. The move comes last because the event loop
  // above still reads from s.
  if (a.state == MembershipState::Active) a.session = std::move(s);
  return a;
}

// Reads the scripts' err replies: item 1 is the code and item 2 the text. Shorter replies fall
// back to defaults instead of being indexed past their end.
template <class T>
StoreResult<T> RefusedBy(const std::vector<std::string>& reply) {
  return StoreResult<T>::Refused(CodeOf(reply.size() > 1 ? reply[1] : ""), reply.size() > 2 ? reply[2] : "Refused.");
}

}  // namespace

std::optional<RedisEndpoint> ParseRedisUrl(const std::string& url, std::string& error) {
  constexpr std::string_view Scheme = "redis://";
  if (url.compare(0, Scheme.size(), Scheme) != 0) {
    error = "the store URL must start with redis://";
    return std::nullopt;
  }
  std::string rest = url.substr(Scheme.size());
  // Checked before the text is split, so credentials are refused wherever they stand, and the
  // message does not echo the URL.
  if (rest.find('@') != std::string::npos) {
    error = "no password in the store URL: give it in a file (--redis-password-file) or ORVELLE_REDIS_PASSWORD";
    return std::nullopt;
  }
  RedisEndpoint e;
  // The database is cut off first, so the colon search below sees just host and port. A trailing
  // slash with nothing after it keeps the default.
  const auto slash = rest.find('/');
  if (slash != std::string::npos) {
    const std::string db = rest.substr(slash + 1);
    rest = rest.substr(0, slash);
    if (!db.empty()) {
      if (db.size() > 2 || db.find_first_not_of("0123456789") != std::string::npos) {
        error = "the database number must be 0 to 99";
        return std::nullopt;
      }
      e.database = std::stoi(db);
    }
  }
  const auto colon = rest.rfind(':');
  // Without a colon, substr gets npos as its length and takes the whole text as the host.
  e.host = rest.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string port = rest.substr(colon + 1);
    // The length and digit tests come first, so stoi sees one to five digits and can neither throw
    // nor overflow.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) > 65535 || std::stoi(port) == 0) {
      error = "the Redis port must be 1 to 65535";
      return std::nullopt;
    }
    e.port = std::stoi(port);
  }
  if (e.host == "localhost") e.host = "127.0.0.1";
  if (e.host.empty() || e.host.find_first_not_of("0123456789.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") !=
                            std::string::npos) {
    error = "the Redis host must be a name or a numeric address";
    return std::nullopt;
  }
  return e;
}

// One hiredis context with the scripts loaded; used by one thread only.
class RedisSessionStore::Connection {
 public:
  // The order matters: a Redis with a password refuses other commands before AUTH. Any failed step
  // throws, so a constructed Connection has the hashes of all scripts.
  Connection(const RedisStoreOptions& options) {
    const auto ms = options.connectTimeout.count();
    // Splits milliseconds into the two timeval fields: 2500 ms becomes 2 s and 500000 µs.
    const timeval connectTimeout{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    context_ = redisConnectWithTimeout(options.endpoint.host.c_str(), options.endpoint.port, connectTimeout);
    // hiredis may return null or a context with err set; both mean there is no connection.
    if (!context_ || context_->err) Fail("cannot reach Redis");
    const auto cms = options.commandTimeout.count();
    const timeval commandTimeout{static_cast<time_t>(cms / 1000), static_cast<suseconds_t>((cms % 1000) * 1000)};
    redisSetTimeout(context_, commandTimeout);
    if (!options.endpoint.password.empty()) Expect({"AUTH", options.endpoint.password}, "Redis refused the password");
    if (options.endpoint.database != 0) Expect({"SELECT", std::to_string(options.endpoint.database)}, "Redis refused the database");
    for (int i = 0; i < RedisScripts::Count(); ++i) {
      const auto* script = RedisScripts::All()[i];
      // The hash covers the prelude and the body together, so a change to either gives a new hash.
      // Loading the same text again on another connection gives the same one.
      std::string body(RedisScripts::PreludeText());
      body.append(script->body);
      shas_[script->name] = Expect({"SCRIPT", "LOAD", body}, "Redis refused a script");
    }
  }
  ~Connection() {
    if (context_) redisFree(context_);
  }
  // A copy would free the same hiredis context twice.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The reply, or throws StoreUnavailable (the connection is then unusable).
  redisReply* Send(const std::vector<std::string>& argv) {
    if (!context_) Fail("Redis connection lost");
    std::vector<const char*> parts;
    std::vector<std::size_t> sizes;
    // Passing lengths along with the pointers lets arguments hold spaces or zero bytes. The
    // pointers refer into argv, which must stay unchanged until the command returns.
    for (const auto& a : argv) {
      parts.push_back(a.data());
      sizes.push_back(a.size());
    }
    auto* reply = static_cast<redisReply*>(redisCommandArgv(context_, static_cast<int>(argv.size()), parts.data(), sizes.data()));
    // The error is read while the arguments are worked out, before Fail frees the context.
    if (!reply) Fail(context_->err == REDIS_ERR_IO ? "Redis timed out" : "Redis connection lost");
    return reply;
  }
  // Throws std::out_of_range, not StoreUnavailable, for a name that was not loaded.
  const std::string& Sha(const char* name) { return shas_.at(name); }

 private:
  // Frees the context first: thrown from the constructor, the destructor never runs.
  [[noreturn]] void Fail(const char* what) {
    if (context_) redisFree(context_);
    context_ = nullptr;
    throw StoreUnavailable(what);
  }
  // For setup commands that must answer with a status or a string, such as the hash from SCRIPT
  // LOAD. The text is copied and the reply freed before Fail can throw.
  std::string Expect(const std::vector<std::string>& argv, const char* what) {
    redisReply* reply = Send(argv);
    std::string out;
    const bool ok = reply->type == REDIS_REPLY_STATUS || reply->type == REDIS_REPLY_STRING;
    if (ok) out.assign(reply->str, reply->len);
    freeReplyObject(reply);
    if (!ok) Fail(what);
    return out;
  }
  redisContext* context_ = nullptr;
  std::map<std::string, std::string> shas_;
};

RedisSessionStore::RedisSessionStore(RedisStoreOptions options, StoreLimits limits)
    : options_(std::move(options)), limits_(limits) {
  // Connects at once, so an unreachable Redis or a wrong password shows up when the store is built
  // and not on the first request.
  ThisThreadConnection();
}

// Defined here because the pool owns Connection objects and their full type is known just in this
// file.
RedisSessionStore::~RedisSessionStore() = default;

// The returned reference stays usable after the lock is released: each entry is on the heap, so
// growth of the pool does not move it, and only the owning thread replaces or drops its own entry.
RedisSessionStore::Connection& RedisSessionStore::ThisThreadConnection() {
  const auto self = std::this_thread::get_id();
  {
    std::lock_guard lock(poolMutex_);
    auto it = pool_.find(self);
    if (it != pool_.end()) return *it->second;
  }
  auto made = std::make_unique<Connection>(options_);  // connects outside the lock
  std::lock_guard lock(poolMutex_);
  auto& slot = pool_[self];
  slot = std::move(made);
  return *slot;
}

void RedisSessionStore::DropThisThreadConnection() {
  // Declared before the lock, so it is destroyed after the lock is released and closing the socket
  // does not hold up other threads.
  std::unique_ptr<Connection> dropped;
  std::lock_guard lock(poolMutex_);
  auto it = pool_.find(std::this_thread::get_id());
  if (it == pool_.end()) return;
  dropped = std::move(it->second);
  pool_.erase(it);
}

namespace {

// Inside an array, a nil or other unexpected item becomes an empty string, so later items keep
// their positions. A top-level nil or error gives an empty list, which callers tell apart through
// the reply type.
std::vector<std::string> Strings(const redisReply* reply) {
  std::vector<std::string> out;
  if (reply->type == REDIS_REPLY_ARRAY) {
    for (std::size_t i = 0; i < reply->elements; ++i) {
      const redisReply* e = reply->element[i];
      if (e->type == REDIS_REPLY_STRING || e->type == REDIS_REPLY_STATUS) out.emplace_back(e->str, e->len);
      else if (e->type == REDIS_REPLY_INTEGER) out.push_back(std::to_string(e->integer));
      else out.emplace_back();
    }
  } else if (reply->type == REDIS_REPLY_STRING || reply->type == REDIS_REPLY_STATUS) {
    out.emplace_back(reply->str, reply->len);
  } else if (reply->type == REDIS_REPLY_INTEGER) {
    out.push_back(std::to_string(reply->integer));
  }
  return out;
}

}  // namespace

// For plain commands without a script. isNil may be null; when given, it separates a missing key
// from other empty replies.
std::vector<std::string> RedisSessionStore::Command(const std::vector<std::string>& argv, bool* isNil) {
  try {
    redisReply* reply = ThisThreadConnection().Send(argv);
    const bool error = reply->type == REDIS_REPLY_ERROR;
    if (isNil) *isNil = reply->type == REDIS_REPLY_NIL;
    std::vector<std::string> out = Strings(reply);
    freeReplyObject(reply);
    // Thrown inside the try, so even a command that Redis merely refuses costs this thread its
    // connection.
    if (error) throw StoreUnavailable("Redis refused a command");
    return out;
  } catch (const StoreUnavailable&) {
    DropThisThreadConnection();
    throw;
  }
}

// An empty string tells the prelude to use Redis's TIME, which spares the instances from having to
// agree on their clocks.
std::string RedisSessionStore::ClockArg(double now) const { return options_.useCallerClock ? Number(now) : std::string(); }

// Runs a loaded script and returns its reply as strings. An error reply other than the first
// NOSCRIPT throws, and so does a lost connection: it is not retried, because the script may
// already have run.
std::vector<std::string> RedisSessionStore::Run(const char* scriptName, const std::vector<std::string>& args, double now) {
  for (int attempt = 0;; ++attempt) {
    try {
      Connection& c = ThisThreadConnection();
      // The "1" is the number of keys, so the prefix becomes KEYS[1]. The clock and four limits
      // follow as ARGV[1] to ARGV[5] in the order the prelude reads them, which puts a script's
      // own arguments at ARGV[6] and up.
      std::vector<std::string> argv{"EVALSHA", c.Sha(scriptName), "1", options_.keyPrefix, ClockArg(now),
                                    std::to_string(limits_.maxEventLog), Number(limits_.endedRetention),
                                    Number(limits_.hostFreshness), Number(limits_.memberTimeToLive)};
      argv.insert(argv.end(), args.begin(), args.end());
      redisReply* reply = c.Send(argv);
      if (reply->type == REDIS_REPLY_ERROR) {
        const std::string text(reply->str, reply->len);
        freeReplyObject(reply);
        // A restarted or flushed Redis forgets scripts: reconnect (reloading them) once.
        if (text.rfind("NOSCRIPT", 0) == 0 && attempt == 0) {
          DropThisThreadConnection();
          continue;
        }
        // The handler below catches this too, drops the connection and passes the exception on.
        throw StoreUnavailable("Redis refused a script");
      }
      std::vector<std::string> out = Strings(reply);
      freeReplyObject(reply);
      return out;
    } catch (const StoreUnavailable&) {
      DropThisThreadConnection();
      throw;
    }
  }
}

void RedisSessionStore::SaveSignIn(const std::string& tokenHash, const PlayerSignIn& signIn, double now) {
  // Sends the life that is left, not the end time, so a difference between this clock and Redis's
  // does not shift the expiry. A life of zero or less stores nothing.
  Run(RedisScripts::SaveSignIn.name, {tokenHash, signIn.playerId, Number(signIn.expiresAt - now)}, now);
}

std::optional<PlayerSignIn> RedisSessionStore::FindSignIn(const std::string& tokenHash, double now) {
  const auto r = Run(RedisScripts::FindSignIn.name, {tokenHash}, now);
  if (r.size() < 3 || r[0] != "ok") return std::nullopt;
  // Turns the remaining life back into an end time on the caller's clock: 30 seconds left at now =
  // 1000 gives 1030.
  return PlayerSignIn{r[1], now + std::atof(r[2].c_str())};
}

// The key must be spelled as in the sign-in scripts. Deleting a missing key is no error.
void RedisSessionStore::DropSignIn(const std::string& tokenHash) { Command({"DEL", options_.keyPrefix + "signin:" + tokenHash}); }

bool RedisSessionStore::ConsumeRate(const std::string& key, int limit, double windowSeconds, double now) {
  const auto r = Run(RedisScripts::ConsumeRate.name, {key, std::to_string(limit), Number(windowSeconds)}, now);
  // A short reply counts as not allowed.
  return r.size() > 1 && r[1] == "1";
}

bool RedisSessionStore::RateExceeded(const std::string& key, int limit, double windowSeconds, double now) {
  const auto r = Run(RedisScripts::RateExceeded.name, {key, std::to_string(limit), Number(windowSeconds)}, now);
  return r.size() > 1 && r[1] == "1";
}

StoreResult<Session> RedisSessionStore::Create(const std::string& hostId, const SessionOptions& options,
                                               const RelayPin& relay, double now) {
  Session s;
  s.hostId = hostId;
  s.options = options;
  s.relayInstance = relay.instance;
  s.relayAddress = relay.address;
  // The host is the first member from the start. The time given here is not stored; the Create
  // script stamps the host with its own clock.
  s.members.push_back({hostId, now, SecureRandomHex(16)});
  // The id, code and allocation are all drawn anew on each try, since dup does not say which of
  // them clashed. Any other unexpected reply stops the loop, and after 16 clashes the caller is
  // refused.
  for (int attempt = 0; attempt < 16; ++attempt) {
    s.id = SecureRandomHex(16);
    s.joinCode = JoinCode::Generate();
    s.allocationId = SecureRandomHex(16);
    const auto r = Run(RedisScripts::Create.name, {ToBlob(s).dump()}, now);
    // Uses the record as the script returned it, which has the creation time and first event that
    // the local s lacks.
    if (r.size() > 1 && r[0] == "ok") return StoreResult<Session>::Success(FromBlob(r[1]));
    if (r.empty() || r[0] != "dup") break;
  }
  return StoreResult<Session>::Refused(RefusalCode::ServiceUnavailable, "No free room code.");
}

StoreResult<Session> RedisSessionStore::JoinByCode(const std::string& playerId, const std::string& code, double now) {
  // The random value is stored just when the player is newly added; a player who is already a
  // member keeps the earlier one.
  const auto r = Run(RedisScripts::JoinByCode.name, {code, playerId, SecureRandomHex(16)}, now);
  if (r.size() > 1 && r[0] == "ok") return StoreResult<Session>::Success(FromBlob(r[1]));
  return RefusedBy<Session>(r);
}

StoreResult<Session> RedisSessionStore::QuickJoin(const std::string& playerId, const std::vector<QuickJoinFilter>& filters,
                                                  double now) {
  json list = json::array();
  for (const auto& f : filters) {
    // The one-letter fields and the EQ and GT words are what the QuickJoin script compares. The
    // slot is sent with every filter but read for S alone.
    const char* field = f.field == QuickJoinFilter::Field::IndexedText ? "S"
                        : f.field == QuickJoinFilter::Field::AvailableSlots ? "A" : "L";
    list.push_back({{"f", field}, {"slot", f.slot}, {"op", f.op == QuickJoinFilter::Op::Equal ? "EQ" : "GT"}, {"v", f.value}});
  }
  const auto r = Run(RedisScripts::QuickJoin.name, {playerId, SecureRandomHex(16), list.dump()}, now);
  if (r.size() > 1 && r[0] == "ok") return StoreResult<Session>::Success(FromBlob(r[1]));
  return RefusedBy<Session>(r);
}

// One GET is atomic by itself, so no script is needed. It leaves the last-seen stamp alone, so
// reading a session does not keep a member alive.
StoreResult<Session> RedisSessionStore::Get(const std::string& sessionId, const std::string& playerId, double) {
  bool nil = false;
  const auto r = Command({"GET", options_.keyPrefix + "s:" + sessionId}, &nil);
  if (nil || r.empty()) return StoreResult<Session>::Refused(RefusalCode::SessionNotFound, "Session not found.");
  Session s = FromBlob(r[0]);
  // Tested before membership, so anyone asking about an ended session learns that it is closed.
  if (s.ended) return StoreResult<Session>::Refused(RefusalCode::SessionDeleted, "Session closed.");
  if (!s.FindMember(playerId)) return StoreResult<Session>::Refused(RefusalCode::Forbidden, "Not a member of this session.");
  return StoreResult<Session>::Success(std::move(s));
}

StoreResult<bool> RedisSessionStore::Leave(const std::string& sessionId, const std::string& playerId, double now) {
  const auto r = Run(RedisScripts::Leave.name, {sessionId, playerId}, now);
  // A successful leave answers a lone ok with no record, so the check asks for one item and not
  // two.
  if (!r.empty() && r[0] == "ok") return StoreResult<bool>::Success(true);
  return RefusedBy<bool>(r);
}

StoreResult<Session> RedisSessionStore::Update(const std::string& sessionId, const std::string& playerId,
                                               std::optional<bool> isLocked, const std::vector<SessionProperty>& properties,
                                               double now) {
  // Three states travel in one string: empty means leave the lock as it is. The last argument, 16,
  // is the highest number of properties a session may hold.
  const std::string lock = isLocked ? (*isLocked ? "true" : "false") : "";
  const auto r = Run(RedisScripts::Update.name, {sessionId, playerId, lock, PropertiesBlob(properties).dump(), "16"}, now);
  if (r.size() > 1 && r[0] == "ok") return StoreResult<Session>::Success(FromBlob(r[1]));
  return RefusedBy<Session>(r);
}

StoreResult<bool> RedisSessionStore::Delete(const std::string& sessionId, const std::string& playerId, double now) {
  const auto r = Run(RedisScripts::Delete.name, {sessionId, playerId}, now);
  if (!r.empty() && r[0] == "ok") return StoreResult<bool>::Success(true);
  return RefusedBy<bool>(r);
}

// The script refreshes the stamp and returns the whole record; the choice of events after `since`
// is made here. Clients must call this more often than the member lifetime, or a sweep removes
// them.
StoreResult<HeartbeatAnswer> RedisSessionStore::Heartbeat(const std::string& sessionId, const std::string& playerId,
                                                          std::uint64_t since, double now) {
  const auto r = Run(RedisScripts::Heartbeat.name, {sessionId, playerId}, now);
  if (r.size() > 1 && r[0] == "ok") return StoreResult<HeartbeatAnswer>::Success(AnswerFor(FromBlob(r[1]), playerId, since));
  return RefusedBy<HeartbeatAnswer>(r);
}

// Answers like Heartbeat but through a plain read, so it does not refresh the stamp; polling this
// alone lets the member lapse.
StoreResult<HeartbeatAnswer> RedisSessionStore::Events(const std::string& sessionId, const std::string& playerId,
                                                       std::uint64_t since, double) {
  bool nil = false;
  const auto r = Command({"GET", options_.keyPrefix + "s:" + sessionId}, &nil);
  if (nil || r.empty()) return StoreResult<HeartbeatAnswer>::Refused(RefusalCode::SessionNotFound, "Session not found.");
  Session s = FromBlob(r[0]);
  // The same test as in the Heartbeat script; change both together so that the two calls refuse
  // the same players.
  if (!s.FindMember(playerId) && !Contains(s.removedPlayers, playerId) && !s.ended) {
    return StoreResult<HeartbeatAnswer>::Refused(RefusalCode::Forbidden, "Not a member of this session.");
  }
  return StoreResult<HeartbeatAnswer>::Success(AnswerFor(std::move(s), playerId, since));
}

void RedisSessionStore::Sweep(double now) {
  // Batches until a sweep finds fewer lapses than it may take.
  for (int round = 0; round < 64; ++round) {
    const auto r = Run(RedisScripts::Sweep.name, {std::to_string(options_.sweepBatch)}, now);
    // The reply counts members removed, not stamps taken, and stamps left by sessions already gone
    // add nothing to it. Half a batch therefore still counts as busy: with a batch of 100, 50
    // removals lead to another round and 49 stop. After 64 rounds the rest waits for the next
    // call.
    if (r.size() < 2 || std::atoi(r[1].c_str()) < options_.sweepBatch / 2) return;
  }
}

// Two separate reads, so the record can expire between them; that gives no result, just as an
// unknown allocation does. An ended session is still found while it is retained, so callers must
// look at ended.
std::optional<Session> RedisSessionStore::FindByAllocation(const std::string& allocationId) {
  bool nil = false;
  const auto id = Command({"GET", options_.keyPrefix + "alloc:" + allocationId}, &nil);
  if (nil || id.empty()) return std::nullopt;
  const auto blob = Command({"GET", options_.keyPrefix + "s:" + id[0]}, &nil);
  if (nil || blob.empty()) return std::nullopt;
  return FromBlob(blob[0]);
}

void RedisSessionStore::RegisterRelay(const RelayPin& relay, int load, double timeToLive, double now) {
  // The lifetime runs on Redis's clock even when the store passes the caller's clock to scripts.
  Run(RedisScripts::RegisterRelay.name, {relay.instance, relay.address, std::to_string(load), Number(timeToLive)}, now);
}

std::optional<RelayPin> RedisSessionStore::PickRelay(double now) {
  const auto r = Run(RedisScripts::PickRelay.name, {}, now);
  // No relay with a live registration gives none, which becomes an empty optional.
  if (r.size() < 3 || r[0] != "ok") return std::nullopt;
  return RelayPin{r[1], r[2]};
}

// Counts record keys with SCAN, which works in steps and does not block Redis as KEYS would. Ended
// sessions still retained are included, and sessions that come or go during the scan may or may
// not be counted.
std::size_t RedisSessionStore::SessionCount() {
  std::size_t count = 0;
  std::string cursor = "0";
  do {
    bool nil = false;
    redisReply* reply = nullptr;
    try {
      // COUNT is a hint for the work per step, not a page size, so a step may return no keys
      // before the scan is over.
      reply = ThisThreadConnection().Send({"SCAN", cursor, "MATCH", options_.keyPrefix + "s:*", "COUNT", "1000"});
    } catch (const StoreUnavailable&) {
      DropThisThreadConnection();
      throw;
    }
    (void)nil;
    if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 2) {
      freeReplyObject(reply);
      throw StoreUnavailable("Redis refused a scan");
    }
    // Copied before the reply is freed. The scan is complete when Redis hands back cursor 0.
    cursor.assign(reply->element[0]->str, reply->element[0]->len);
    count += reply->element[1]->elements;
    freeReplyObject(reply);
  } while (cursor != "0");
  return count;
}

}  // namespace services
