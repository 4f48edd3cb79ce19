/*
 * Keeps sign-ins, rate windows, sessions and relays in maps in memory, all guarded by mutex_.
 * Every store operation takes the lock for its whole length, and most session operations then run
 * SweepLocked first, so they judge a session after lapsed members are gone. They look the session
 * up, check for refusals, change it and return a copy, so no caller holds a reference into the
 * maps. The private helpers take no lock and rely on the caller's. Member removals go through
 * RemoveMember, which logs the event and ends the session when its host goes.
 */
#include "services/server/MemorySessionStore.h"

#include <algorithm>

#include "services/common/SecureRandom.h"
#include "services/server/JoinCode.h"

namespace services {
namespace {

// Lapses are looked for at most this often by the operations themselves; the server's own
// sweeper runs besides.
constexpr double LazySweepInterval = 0.5;

// Tests one filter; QuickJoin needs all of them to hold. For text, the first property whose index
// equals the filter's slot decides, and a session without one does not match.
bool Matches(const Session& s, const QuickJoinFilter& f) {
  switch (f.field) {
    case QuickJoinFilter::Field::IndexedText: {
      for (const auto& p : s.options.properties) {
        if (p.index == f.slot) return f.op == QuickJoinFilter::Op::Equal ? p.value == f.value : p.value > f.value;
      }
      return false;
    }
    case QuickJoinFilter::Field::AvailableSlots: {
      int n = 0;
      try {
        // stoi throws when the value is no number or does not fit an int, and the filter then
        // fails. With maxPlayers 4 and one member, 3 slots are free, so Greater with "2" matches.
        n = std::stoi(f.value);
      } catch (...) {
        return false;
      }
      return f.op == QuickJoinFilter::Op::Greater ? s.AvailableSlots() > n : s.AvailableSlots() == n;
    }
    case QuickJoinFilter::Field::IsLocked: {
      const bool wanted = f.value == "true";
      // Greater does not apply to a flag and never matches.
      return f.op == QuickJoinFilter::Op::Equal && s.options.isLocked == wanted;
    }
  }
  return false;
}

}  // namespace

MemorySessionStore::MemorySessionStore(StoreLimits limits) : limits_(limits) {}

void MemorySessionStore::SaveSignIn(const std::string& tokenHash, const PlayerSignIn& signIn, double) {
  std::lock_guard lock(mutex_);
  signIns_[tokenHash] = signIn;
}

std::optional<PlayerSignIn> MemorySessionStore::FindSignIn(const std::string& tokenHash, double now) {
  std::lock_guard lock(mutex_);
  auto it = signIns_.find(tokenHash);
  if (it == signIns_.end()) return std::nullopt;
  // A sign-in is over at expiresAt itself, and the lookup that finds it expired also erases it.
  if (it->second.expiresAt <= now) {
    signIns_.erase(it);
    return std::nullopt;
  }
  return it->second;
}

void MemorySessionStore::DropSignIn(const std::string& tokenHash) {
  std::lock_guard lock(mutex_);
  signIns_.erase(tokenHash);
}

bool MemorySessionStore::ConsumeRate(const std::string& key, int limit, double windowSeconds, double now) {
  std::lock_guard lock(mutex_);
  RateWindow& w = rates_[key];
  // The window starts at its first event and later ones do not prolong it. With limit 3 and a 10
  // second window, calls at 0, 1 and 2 pass, one at 3 is refused though still counted, and one at
  // 10 opens a new window.
  if (now - w.start >= windowSeconds || w.count == 0) {
    w.start = now;
    w.count = 0;
  }
  ++w.count;
  if (rates_.size() > 100000) {
    // Forget windows long past so abusers cannot grow the table without end.
    for (auto it = rates_.begin(); it != rates_.end();) {
      // The entry behind w was started less than windowSeconds ago, so with a positive window it
      // stays and w is still valid below.
      it = now - it->second.start >= windowSeconds ? rates_.erase(it) : std::next(it);
    }
  }
  return w.count <= limit;
}

bool MemorySessionStore::RateExceeded(const std::string& key, int limit, double windowSeconds, double now) {
  std::lock_guard lock(mutex_);
  auto it = rates_.find(key);
  if (it == rates_.end() || now - it->second.start >= windowSeconds) return false;
  // True once the limit is used up, which is when the next ConsumeRate in this window would return
  // false.
  return it->second.count >= limit;
}

// Also returns ended sessions until the sweep forgets them, so callers must check `ended`
// themselves. The pointer is good only while the lock is held and the session stays in the map.
Session* MemorySessionStore::FindLive(const std::string& sessionId) {
  auto it = sessions_.find(sessionId);
  return it == sessions_.end() ? nullptr : &it->second;
}

void MemorySessionStore::AddEvent(Session& session, SessionEventKind kind, const std::string& playerId) {
  // The counter goes up before use, so the first event is number 1. Numbers go on after old events
  // are trimmed: with a log of 256, event 257 pushes out event 1.
  session.events.push_back({++session.lastEventSequence, kind, playerId});
  if (session.events.size() > limits_.maxEventLog) {
    session.events.erase(session.events.begin(),
                         session.events.begin() + static_cast<std::ptrdiff_t>(session.events.size() - limits_.maxEventLog));
  }
}

void MemorySessionStore::End(Session& session, double now) {
  // A second call changes nothing, so endedAt keeps the first time and SessionDeleted is logged
  // once.
  if (session.ended) return;
  session.ended = true;
  session.endedAt = now;
  AddEvent(session, SessionEventKind::SessionDeleted, session.hostId);
  // The code stops working at once, while the session stays in sessions_ so that members can still
  // learn it ended.
  byCode_.erase(session.joinCode);
}

// Takes the member out, logs `kind`, and ends the session if the host went or nobody is left.
// Ending comes last so that SessionDeleted follows the removal in the log. An unknown player is
// ignored.
void MemorySessionStore::RemoveMember(Session& session, const std::string& playerId, SessionEventKind kind, double now) {
  auto it = std::find_if(session.members.begin(), session.members.end(),
                         [&](const SessionMember& m) { return m.playerId == playerId; });
  if (it == session.members.end()) return;
  session.members.erase(it);
  AddEvent(session, kind, playerId);
  // Only a lapse is remembered here; Answer uses the list to tell such a player they were removed,
  // while one who left by choice is refused as no member.
  if (kind == SessionEventKind::PlayerRemoved) session.removedPlayers.push_back(playerId);
  if (playerId == session.hostId || session.members.empty()) End(session, now);
}

StoreResult<Session> MemorySessionStore::Create(const std::string& hostId, const SessionOptions& options,
                                                const RelayPin& relay, double now) {
  std::lock_guard lock(mutex_);
  SweepLocked(now);
  Session s;
  // Ids and codes are drawn again until no stored session uses them.
  do {
    s.id = SecureRandomHex(16);
  } while (sessions_.count(s.id));
  do {
    s.joinCode = JoinCode::Generate();
  } while (byCode_.count(s.joinCode));
  s.allocationId = SecureRandomHex(16);
  s.hostId = hostId;
  s.options = options;
  s.createdAt = now;
  s.relayInstance = relay.instance;
  s.relayAddress = relay.address;
  // The host counts as seen now, so the session can be offered by quick-join before the first
  // heartbeat.
  s.members.push_back({hostId, now, SecureRandomHex(16)});
  AddEvent(s, SessionEventKind::PlayerJoined, hostId);
  // Both indexes are filled before the emplace, because the move empties the strings of s.
  byCode_[s.joinCode] = s.id;
  byAllocation_[s.allocationId] = s.id;
  auto [it, _] = sessions_.emplace(s.id, std::move(s));
  return StoreResult<Session>::Success(it->second);
}

StoreResult<Session> MemorySessionStore::JoinLocked(Session& session, const std::string& playerId, double now) {
  if (session.ended) return StoreResult<Session>::Refused(RefusalCode::SessionNotFound, "Session not found.");
  // This comes before the lock and size checks, so a repeated join succeeds even when the session
  // is now locked or full. It adds no event and keeps the old relay nonce.
  if (session.FindMember(playerId)) return StoreResult<Session>::Success(session);
  if (session.options.isLocked) return StoreResult<Session>::Refused(RefusalCode::InvalidOperation, "Session closed.");
  if (session.AvailableSlots() <= 0) return StoreResult<Session>::Refused(RefusalCode::InvalidOperation, "Session is full.");
  // Without this, a player who lapsed, came back and then left by choice would still be reported
  // as removed.
  std::erase(session.removedPlayers, playerId);
  session.members.push_back({playerId, now, SecureRandomHex(16)});
  AddEvent(session, SessionEventKind::PlayerJoined, playerId);
  return StoreResult<Session>::Success(session);
}

StoreResult<Session> MemorySessionStore::JoinByCode(const std::string& playerId, const std::string& code, double now) {
  std::lock_guard lock(mutex_);
  SweepLocked(now);
  auto it = byCode_.find(code);
  if (it == byCode_.end()) return StoreResult<Session>::Refused(RefusalCode::SessionNotFound, "Session not found.");
  Session* s = FindLive(it->second);
  if (!s) return StoreResult<Session>::Refused(RefusalCode::SessionNotFound, "Session not found.");
  return JoinLocked(*s, playerId, now);
}

StoreResult<Session> MemorySessionStore::QuickJoin(const std::string& playerId, const std::vector<QuickJoinFilter>& filters,
                                                   double now) {
  std::lock_guard lock(mutex_);
  SweepLocked(now);
  Session* best = nullptr;
  for (auto& entry : sessions_) {
    Session& s = entry.second;  // clang cannot capture a structured binding below
    if (s.ended || s.options.isPrivate || s.options.isLocked || s.AvailableSlots() <= 0) continue;
    const SessionMember* host = s.FindMember(s.hostId);
    // With the default of 4 seconds, a host last seen at 10 is passed over at 14.5, well before
    // the member limit would remove them.
    if (!host || now - host->lastSeen > limits_.hostFreshness) continue;
    if (s.FindMember(playerId)) continue;
    if (!std::all_of(filters.begin(), filters.end(), [&](const QuickJoinFilter& f) { return Matches(s, f); })) continue;
    // The fullest session wins, and among equals the oldest: 3 members beat 2, and of two sessions
    // with 3 the one created first is taken.
    if (!best || s.members.size() > best->members.size() ||
        (s.members.size() == best->members.size() && s.createdAt < best->createdAt)) {
      best = &s;
    }
  }
  if (!best) return StoreResult<Session>::Refused(RefusalCode::SessionNotFound, "Session not found.");
  return JoinLocked(*best, playerId, now);
}

StoreResult<Session> MemorySessionStore::Get(const std::string& sessionId, const std::string& playerId, double now) {
  std::lock_guard lock(mutex_);
  SweepLocked(now);
  Session* s = FindLive(sessionId);
  if (!s) return StoreResult<Session>::Refused(RefusalCode::SessionNotFound, "Session not found.");
  // Ended is checked before membership, so a removed player also hears that the session closed
  // rather than Forbidden.
  if (s->ended) return StoreResult<Session>::Refused(RefusalCode::SessionDeleted, "Session closed.");
  if (!s->FindMember(playerId)) return StoreResult<Session>::Refused(RefusalCode::Forbidden, "Not a member of this session.");
  return StoreResult<Session>::Success(*s);
}

StoreResult<bool> MemorySessionStore::Leave(const std::string& sessionId, const std::string& playerId, double now) {
  std::lock_guard lock(mutex_);
  SweepLocked(now);
  Session* s = FindLive(sessionId);
  if (!s) return StoreResult<bool>::Refused(RefusalCode::SessionNotFound, "Session not found.");
  if (s->ended) return StoreResult<bool>::Success(true);  // nothing left to leave
  if (!s->FindMember(playerId)) return StoreResult<bool>::Refused(RefusalCode::Forbidden, "Not a member of this session.");
  RemoveMember(*s, playerId, SessionEventKind::PlayerLeft, now);
  return StoreResult<bool>::Success(true);
}

StoreResult<Session> MemorySessionStore::Update(const std::string& sessionId, const std::string& playerId,
                                                std::optional<bool> isLocked, const std::vector<SessionProperty>& properties,
                                                double now) {
  std::lock_guard lock(mutex_);
  SweepLocked(now);
  Session* s = FindLive(sessionId);
  if (!s) return StoreResult<Session>::Refused(RefusalCode::SessionNotFound, "Session not found.");
  if (s->ended) return StoreResult<Session>::Refused(RefusalCode::SessionDeleted, "Session closed.");
  if (s->hostId != playerId) return StoreResult<Session>::Refused(RefusalCode::Forbidden, "Only the host may change the session.");
  // Count first, so a refused update changes nothing.
  std::size_t count = s->options.properties.size();
  // With 14 properties stored, an update of one known key and two new ones counts to 16 and
  // passes; a third new key would make 17 and be refused.
  for (const auto& p : properties) {
    const bool known = std::any_of(s->options.properties.begin(), s->options.properties.end(),
                                   [&](const SessionProperty& q) { return q.key == p.key; });
    if (!known) ++count;
  }
  if (count > 16) return StoreResult<Session>::Refused(RefusalCode::InvalidRequest, "Too many properties.");
  // This asks whether a value was given, not what it is: an explicit false unlocks, an absent one
  // leaves the flag alone.
  if (isLocked) s->options.isLocked = *isLocked;
  for (const auto& p : properties) {
    auto it = std::find_if(s->options.properties.begin(), s->options.properties.end(),
                           [&](const SessionProperty& q) { return q.key == p.key; });
    if (it == s->options.properties.end()) {
      s->options.properties.push_back(p);
    } else {
      *it = p;
    }
  }
  return StoreResult<Session>::Success(*s);
}

StoreResult<bool> MemorySessionStore::Delete(const std::string& sessionId, const std::string& playerId, double now) {
  std::lock_guard lock(mutex_);
  SweepLocked(now);
  Session* s = FindLive(sessionId);
  if (!s) return StoreResult<bool>::Refused(RefusalCode::SessionNotFound, "Session not found.");
  if (s->hostId != playerId) return StoreResult<bool>::Refused(RefusalCode::Forbidden, "Only the host may delete the session.");
  // End ignores a session that is already over, so the host may repeat a delete and still get
  // success until the session is forgotten.
  End(*s, now);
  return StoreResult<bool>::Success(true);
}

HeartbeatAnswer MemorySessionStore::Answer(const Session& s, const std::string& playerId, std::uint64_t since) const {
  HeartbeatAnswer a;
  if (s.ended) {
    a.state = MembershipState::Deleted;
  } else if (!s.FindMember(playerId) && std::find(s.removedPlayers.begin(), s.removedPlayers.end(), playerId) != s.removedPlayers.end()) {
    a.state = MembershipState::Removed;
  }
  // This is the oldest event still held, or the next one to come if there are none. If the log
  // starts at 5, a reader at 4 has missed nothing, but one at 3 has lost event 4 and is marked
  // truncated.
  const std::uint64_t first = s.events.empty() ? s.lastEventSequence + 1 : s.events.front().sequence;
  if (since + 1 < first) a.eventsTruncated = true;
  for (const auto& e : s.events) {
    if (e.sequence > since) a.events.push_back(e);
  }
  if (a.state == MembershipState::Active) a.session = s;
  return a;
}

StoreResult<HeartbeatAnswer> MemorySessionStore::Heartbeat(const std::string& sessionId, const std::string& playerId,
                                                           std::uint64_t since, double now) {
  std::lock_guard lock(mutex_);
  SweepLocked(now);
  Session* s = FindLive(sessionId);
  if (!s) return StoreResult<HeartbeatAnswer>::Refused(RefusalCode::SessionNotFound, "Session not found.");
  const bool removed = std::find(s->removedPlayers.begin(), s->removedPlayers.end(), playerId) != s->removedPlayers.end();
  auto* member = const_cast<SessionMember*>(s->FindMember(playerId));
  // Removed players and ended sessions get an answer instead of a refusal, since Answer has to
  // tell them what happened.
  if (!member && !removed && !s->ended) {
    return StoreResult<HeartbeatAnswer>::Refused(RefusalCode::Forbidden, "Not a member of this session.");
  }
  // Set before Answer copies the session, so the reply shows the new time. A player the sweep
  // above has just removed has no entry here and cannot come back by a heartbeat.
  if (member && !s->ended) member->lastSeen = now;
  return StoreResult<HeartbeatAnswer>::Success(Answer(*s, playerId, since));
}

// Same checks and answer as Heartbeat, but lastSeen is not touched: reading events alone does not
// keep a member in.
StoreResult<HeartbeatAnswer> MemorySessionStore::Events(const std::string& sessionId, const std::string& playerId,
                                                        std::uint64_t since, double now) {
  std::lock_guard lock(mutex_);
  SweepLocked(now);
  Session* s = FindLive(sessionId);
  if (!s) return StoreResult<HeartbeatAnswer>::Refused(RefusalCode::SessionNotFound, "Session not found.");
  const bool removed = std::find(s->removedPlayers.begin(), s->removedPlayers.end(), playerId) != s->removedPlayers.end();
  if (!s->FindMember(playerId) && !removed && !s->ended) {
    return StoreResult<HeartbeatAnswer>::Refused(RefusalCode::Forbidden, "Not a member of this session.");
  }
  return StoreResult<HeartbeatAnswer>::Success(Answer(*s, playerId, since));
}

void MemorySessionStore::Sweep(double now) {
  std::lock_guard lock(mutex_);
  // A time this far back makes the interval check in SweepLocked pass, so an explicit sweep is
  // never skipped.
  lastSweep_ = -1e300;
  SweepLocked(now);
}

void MemorySessionStore::SweepLocked(double now) {
  if (now - lastSweep_ < LazySweepInterval) return;
  lastSweep_ = now;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    Session& s = it->second;
    if (!s.ended) {
      // Ids are collected as copies first, because RemoveMember erases from s.members and would
      // upset the loop over it.
      std::vector<std::string> lapsed;
      for (const auto& m : s.members) {
        if (now - m.lastSeen > limits_.memberTimeToLive) lapsed.push_back(m.playerId);
      }
      // Others first, so a lapsed host's own removal is the last event before the end.
      std::stable_partition(lapsed.begin(), lapsed.end(), [&](const std::string& p) { return p != s.hostId; });
      // If a lapsed host went first, the session would end and the check below would skip the
      // others, leaving their removals out of the log.
      for (const auto& p : lapsed) {
        if (!s.ended) RemoveMember(s, p, SessionEventKind::PlayerRemoved, now);
      }
    }
    // A session that ended in this pass has endedAt equal to now, so it stays for its retention
    // time and members can still see the end.
    if (s.ended && now - s.endedAt > limits_.endedRetention) {
      byCode_.erase(s.joinCode);
      byAllocation_.erase(s.allocationId);
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
}

// Takes no time and does not sweep, so the copy may be of an ended session or still list lapsed
// members.
std::optional<Session> MemorySessionStore::FindByAllocation(const std::string& allocationId) {
  std::lock_guard lock(mutex_);
  auto it = byAllocation_.find(allocationId);
  if (it == byAllocation_.end()) return std::nullopt;
  Session* s = FindLive(it->second);
  if (!s) return std::nullopt;
  return *s;
}

void MemorySessionStore::RegisterRelay(const RelayPin& relay, int load, double timeToLive, double now) {
  std::lock_guard lock(mutex_);
  // A new announcement replaces the whole entry, so the reported load overrides what PickRelay had
  // added on its own.
  relays_[relay.instance] = {relay.address, load, now + timeToLive};
}

std::optional<RelayPin> MemorySessionStore::PickRelay(double now) {
  std::lock_guard lock(mutex_);
  // Lapsed relays are dropped before the choice, so the loop below sees live ones only.
  std::erase_if(relays_, [&](const auto& entry) { return entry.second.expiresAt <= now; });
  auto best = relays_.end();
  for (auto it = relays_.begin(); it != relays_.end(); ++it) {
    if (best == relays_.end() || it->second.load < best->second.load) best = it;
  }
  if (best == relays_.end()) return std::nullopt;
  // Counts the session about to be placed, so picks between two announcements spread out: with two
  // relays at load 2, the first pick makes one 3 and the next goes to the other.
  ++best->second.load;
  return RelayPin{best->first, best->second.address};
}

std::size_t MemorySessionStore::SessionCount() {
  std::lock_guard lock(mutex_);
  // Ended sessions count too until the sweep forgets them.
  return sessions_.size();
}

}  // namespace services
