/*
 * Gives each compound store operation a Lua body that runs behind one shared prelude. The session
 * scripts decode a JSON record, change that copy and write it back with save, so an early return
 * leaves the stored record as it was. Next to the record they keep the code and allocation keys,
 * the set of open sessions and the sorted set of last-seen stamps in step. A live record has no
 * expiry; once a session ends, save gives it what is left of the retention time and Redis then
 * drops it. Replies are lists whose first item is ok, err, none or dup, and the C++ caller
 * branches on that word.
 */
#include "services/server/RedisScripts.h"

namespace services::RedisScripts {
namespace {

// Shared head of every script: the clock, the limits (ARGV[2..5]) and the session helpers.
// A script's own arguments start at ARGV[6].
constexpr std::string_view Prelude = R"lua(
local P = KEYS[1]
local now
if ARGV[1] ~= '' then
  now = tonumber(ARGV[1])
else
  local t = redis.call('TIME')
  now = tonumber(t[1]) + tonumber(t[2]) / 1000000
end
local MAXEV, RETAIN, FRESH, TTL = tonumber(ARGV[2]), tonumber(ARGV[3]), tonumber(ARGV[4]), tonumber(ARGV[5])
local function skey(id) return P .. 's:' .. id end
local function seenKey(s, p) return s.id .. '|' .. p end
local function find(list, value, field)
  for i, v in ipairs(list) do
    if field then
      if v[field] == value then return i end
    elseif v == value then
      return i
    end
  end
  return nil
end
local function load(id)
  local b = redis.call('GET', skey(id))
  if not b then return nil end
  return cjson.decode(b)
end
local function save(s)
  if s.ended then
    local ms = math.max(1, math.floor((s.ea + RETAIN - now) * 1000))
    redis.call('SET', skey(s.id), cjson.encode(s), 'PX', ms)
    redis.call('PEXPIRE', P .. 'alloc:' .. s.al, ms)
  else
    redis.call('SET', skey(s.id), cjson.encode(s), 'KEEPTTL')
  end
end
local function addEvent(s, kind, p)
  s.last = s.last + 1
  s.ev[#s.ev + 1] = {s.last, kind, p}
  while #s.ev > MAXEV do table.remove(s.ev, 1) end
end
local function indexOpen(s)
  if (not s.ended) and (not s.priv) and (not s.lock) then
    redis.call('SADD', P .. 'open', s.id)
  else
    redis.call('SREM', P .. 'open', s.id)
  end
end
local function endSession(s)
  if s.ended then return end
  s.ended = true
  s.ea = now
  addEvent(s, 'SessionDeleted', s.host)
  redis.call('DEL', P .. 'code:' .. s.code)
  redis.call('SREM', P .. 'open', s.id)
  for _, m in ipairs(s.mem) do redis.call('ZREM', P .. 'seen', seenKey(s, m.p)) end
end
local function removeMember(s, p, kind)
  local i = find(s.mem, p, 'p')
  if not i then return end
  table.remove(s.mem, i)
  addEvent(s, kind, p)
  if kind == 'PlayerRemoved' then s.rem[#s.rem + 1] = p end
  redis.call('ZREM', P .. 'seen', seenKey(s, p))
  if p == s.host or #s.mem == 0 then endSession(s) end
end
local function join(s, p, nonce)
  if s.ended then return {'err', 'SessionNotFound', 'Session not found.'} end
  if find(s.mem, p, 'p') then return {'ok', cjson.encode(s)} end
  if s.lock then return {'err', 'InvalidOperation', 'Session closed.'} end
  if s.max - #s.mem <= 0 then return {'err', 'InvalidOperation', 'Session is full.'} end
  local r = find(s.rem, p)
  if r then table.remove(s.rem, r) end
  s.mem[#s.mem + 1] = {p = p, n = nonce}
  addEvent(s, 'PlayerJoined', p)
  redis.call('ZADD', P .. 'seen', now, seenKey(s, p))
  save(s)
  return {'ok', cjson.encode(s)}
end
local NOTFOUND = {'err', 'SessionNotFound', 'Session not found.'}
)lua";

}  // namespace

// Both the code and the id are checked before anything is written, so a clash answers dup with no
// trace left and the caller can retry with new values. The blob arrives with last = 0, so the
// host's PlayerJoined becomes event 1. The creation time is overwritten with the script's clock,
// which quick join later compares.
const Script Create{"create", R"lua(
local s = cjson.decode(ARGV[6])
if redis.call('EXISTS', P .. 'code:' .. s.code) == 1 or redis.call('EXISTS', skey(s.id)) == 1 then return {'dup'} end
s.ca = now
addEvent(s, 'PlayerJoined', s.host)
redis.call('SET', P .. 'code:' .. s.code, s.id)
redis.call('SET', P .. 'alloc:' .. s.al, s.id)
redis.call('ZADD', P .. 'seen', now, seenKey(s, s.host))
save(s)
indexOpen(s)
return {'ok', cjson.encode(s)}
)lua"};

// Ending a session deletes its code key, so an old code answers not found even while the ended
// record is retained. The shared join looks for an existing membership before the lock and the
// free slots: with max 4 and 4 members, a member who joins again gets ok and the unchanged record,
// while a fifth player is refused.
const Script JoinByCode{"join", R"lua(
local id = redis.call('GET', P .. 'code:' .. ARGV[6])
if not id then return NOTFOUND end
local s = load(id)
if not s then return NOTFOUND end
return join(s, ARGV[7], ARGV[8])
)lua"};

// Walks the whole open set and drops ids whose record is gone. Full sessions stay in that set, so
// free slots are checked here, as is a host stamp no older than FRESH. All filters must match:
// with max 4 and 3 members one slot is free, so GT 0 and EQ 1 both pass. GT on a property compares
// text, so "9" is above "10". The fullest match wins, then the oldest, then the smallest id.
// Candidates are unlocked, so a lock filter asking for true matches none.
const Script QuickJoin{"quickjoin", R"lua(
local player, filters = ARGV[6], cjson.decode(ARGV[8])
local function matches(s, f)
  if f.f == 'S' then
    for _, q in ipairs(s.props) do
      if q.i == f.slot then
        if f.op == 'EQ' then return q.v == f.v end
        return q.v > f.v
      end
    end
    return false
  elseif f.f == 'A' then
    local n = tonumber(f.v)
    if not n then return false end
    local a = s.max - #s.mem
    if f.op == 'GT' then return a > n end
    return a == n
  end
  return f.op == 'EQ' and s.lock == (f.v == 'true')
end
local best
for _, id in ipairs(redis.call('SMEMBERS', P .. 'open')) do
  local s = load(id)
  if not s then
    redis.call('SREM', P .. 'open', id)
  elseif (not s.ended) and (not s.priv) and (not s.lock) and s.max - #s.mem > 0 and not find(s.mem, player, 'p') then
    local seen = redis.call('ZSCORE', P .. 'seen', seenKey(s, s.host))
    if seen and now - tonumber(seen) <= FRESH then
      local ok = true
      for _, f in ipairs(filters) do
        if not matches(s, f) then ok = false break end
      end
      if ok and ((not best) or #s.mem > #best.mem or
                 (#s.mem == #best.mem and (s.ca < best.ca or (s.ca == best.ca and s.id < best.id)))) then
        best = s
      end
    end
  end
end
if not best then return NOTFOUND end
return join(best, player, ARGV[7])
)lua"};

// An ended session answers ok before membership is checked, so leaving late is no error; leaving a
// live session twice is Forbidden. When the host or the last member goes, removeMember also ends
// the session. The open set needs no refresh here, because it depends on the private and lock
// flags and endSession takes the id out itself.
const Script Leave{"leave", R"lua(
local s = load(ARGV[6])
if not s then return NOTFOUND end
if s.ended then return {'ok'} end
if not find(s.mem, ARGV[7], 'p') then return {'err', 'Forbidden', 'Not a member of this session.'} end
removeMember(s, ARGV[7], 'PlayerLeft')
save(s)
return {'ok'}
)lua"};

// The new total is checked before anything changes: with 15 stored properties and a limit of 16, a
// request with one known and two new keys makes 17 and is refused, its lock change included. A
// known key is replaced in place and a new one appended. An empty lock argument leaves the lock
// alone. indexOpen runs last because the lock decides whether quick join may see the session.
const Script Update{"update", R"lua(
local s = load(ARGV[6])
if not s then return NOTFOUND end
if s.ended then return {'err', 'SessionDeleted', 'Session closed.'} end
if s.host ~= ARGV[7] then return {'err', 'Forbidden', 'Only the host may change the session.'} end
local props = cjson.decode(ARGV[9])
local count = #s.props
for _, p in ipairs(props) do
  if not find(s.props, p.k, 'k') then count = count + 1 end
end
if count > tonumber(ARGV[10]) then return {'err', 'InvalidRequest', 'Too many properties.'} end
if ARGV[8] ~= '' then s.lock = (ARGV[8] == 'true') end
for _, p in ipairs(props) do
  local i = find(s.props, p.k, 'k')
  if i then s.props[i] = p else s.props[#s.props + 1] = p end
end
save(s)
indexOpen(s)
return {'ok', cjson.encode(s)}
)lua"};

// Repeating the call on a retained, ended session answers ok to the host without logging a second
// SessionDeleted or restarting the retention.
const Script Delete{"delete", R"lua(
local s = load(ARGV[6])
if not s then return NOTFOUND end
if s.host ~= ARGV[7] then return {'err', 'Forbidden', 'Only the host may delete the session.'} end
if not s.ended then
  endSession(s)
  save(s)
end
return {'ok'}
)lua"};

// Writes just the stamp and returns the stored text as read, which saves encoding the record
// again. Removed players, and anyone asking about an ended session, still get the record so that
// the caller can tell them what happened; they get no stamp, since they are no longer live
// members.
const Script Heartbeat{"heartbeat", R"lua(
local b = redis.call('GET', skey(ARGV[6]))
if not b then return NOTFOUND end
local s = cjson.decode(b)
local member = find(s.mem, ARGV[7], 'p')
if (not member) and (not find(s.rem, ARGV[7])) and not s.ended then
  return {'err', 'Forbidden', 'Not a member of this session.'}
end
if member and not s.ended then redis.call('ZADD', P .. 'seen', now, seenKey(s, ARGV[7])) end
return {'ok', b}
)lua"};

// Lapsed members by their stamps; one script, so two instances sweeping at once never log a
// removal twice. Within a session the others go before a lapsed host, whose removal ends it.
const Script Sweep{"sweep", R"lua(
local lapsed = redis.call('ZRANGEBYSCORE', P .. 'seen', '-inf', '(' .. tostring(now - TTL), 'LIMIT', 0, tonumber(ARGV[6]))
local bySession, order = {}, {}
for _, key in ipairs(lapsed) do
  local bar = string.find(key, '|', 1, true)
  if bar then
    local id, p = string.sub(key, 1, bar - 1), string.sub(key, bar + 1)
    if not bySession[id] then
      bySession[id] = {}
      order[#order + 1] = id
    end
    bySession[id][p] = true
  else
    redis.call('ZREM', P .. 'seen', key)
  end
end
local removed = 0
for _, id in ipairs(order) do
  local s = load(id)
  local gone = bySession[id]
  if s and not s.ended then
    local names = {}
    for _, m in ipairs(s.mem) do
      if gone[m.p] and m.p ~= s.host then names[#names + 1] = m.p end
    end
    if gone[s.host] then names[#names + 1] = s.host end
    for _, p in ipairs(names) do
      if not s.ended then
        removeMember(s, p, 'PlayerRemoved')
        removed = removed + 1
      end
    end
    save(s)
  end
  for p, _ in pairs(gone) do redis.call('ZREM', P .. 'seen', id .. '|' .. p) end
end
return {'ok', tostring(removed)}
)lua"};

// Takes a remaining life instead of an end time, so the end is set on the script's clock. The key
// outlives the stored end by a second: the e field decides validity and the key expiry just cleans
// up.
const Script SaveSignIn{"signin-save", R"lua(
local life = tonumber(ARGV[8])
if life <= 0 then return {'ok'} end
local k = P .. 'signin:' .. ARGV[6]
redis.call('HSET', k, 'p', ARGV[7], 'e', tostring(now + life))
redis.call('PEXPIRE', k, math.ceil(life * 1000) + 1000)
return {'ok'}
)lua"};

// Valid while e is greater than now; at the exact end it is already gone. Returns the time left,
// not the end, because the caller's clock may differ from the one used here.
const Script FindSignIn{"signin-find", R"lua(
local k = P .. 'signin:' .. ARGV[6]
local v = redis.call('HMGET', k, 'p', 'e')
if not v[1] then return {'none'} end
local e = tonumber(v[2])
if (not e) or e <= now then
  redis.call('DEL', k)
  return {'none'}
end
return {'ok', v[1], tostring(e - now)}
)lua"};

// A fixed window that opens with the first call. With limit 3 and a window of 60, calls at 0, 10
// and 20 pass, one at 30 is the fourth and is refused, and one at 60 opens a new window. Refused
// calls are counted too but do not move the window's start.
const Script ConsumeRate{"rate-consume", R"lua(
local k, w = P .. 'rate:' .. ARGV[6], tonumber(ARGV[8])
local v = redis.call('HMGET', k, 's', 'n')
local st, n = tonumber(v[1]), tonumber(v[2])
if (not st) or (not n) or n == 0 or now - st >= w then
  st = now
  n = 0
end
n = n + 1
redis.call('HSET', k, 's', tostring(st), 'n', tostring(n))
redis.call('PEXPIRE', k, math.ceil(w * 1000) + 1000)
if n <= tonumber(ARGV[7]) then return {'ok', '1'} end
return {'ok', '0'}
)lua"};

// Reads without counting. It turns true once the limit is used up: with limit 3, after the third
// consumed call, which is when the next one would be refused.
const Script RateExceeded{"rate-exceeded", R"lua(
local k, w = P .. 'rate:' .. ARGV[6], tonumber(ARGV[8])
local v = redis.call('HMGET', k, 's', 'n')
local st, n = tonumber(v[1]), tonumber(v[2])
if (not st) or (not n) or now - st >= w then return {'ok', '0'} end
if n >= tonumber(ARGV[7]) then return {'ok', '1'} end
return {'ok', '0'}
)lua"};

// The address key carries the lifetime and the sorted set carries the load, so a relay must
// register again before the time runs out. ZADD replaces the score, which discards the picks
// counted since the last report.
const Script RegisterRelay{"relay-register", R"lua(
redis.call('SET', P .. 'relay:' .. ARGV[6], ARGV[7], 'PX', math.max(1, math.floor(tonumber(ARGV[9]) * 1000)))
redis.call('ZADD', P .. 'relays', tonumber(ARGV[8]), ARGV[6])
return {'ok'}
)lua"};

// Tries relays from the lowest load up and drops those whose address key has expired. Each pick
// adds 1 to the score, so picks spread out between reports: with a at 2 and b at 3, a is picked
// twice (the tie at 3 goes to the smaller id) and then b.
const Script PickRelay{"relay-pick", R"lua(
for _, id in ipairs(redis.call('ZRANGE', P .. 'relays', 0, -1)) do
  local addr = redis.call('GET', P .. 'relay:' .. id)
  if addr then
    redis.call('ZINCRBY', P .. 'relays', 1, id)
    return {'ok', id, addr}
  end
  redis.call('ZREM', P .. 'relays', id)
end
return {'none'}
)lua"};

namespace {
// Each new connection loads what is listed here and files the hash under the script's name. A new
// script must be added with a unique name, or looking up its hash throws.
const Script* const Scripts[] = {&Create,    &JoinByCode, &QuickJoin,   &Leave,        &Update,
                                 &Delete,    &Heartbeat,  &Sweep,       &SaveSignIn,   &FindSignIn,
                                 &ConsumeRate, &RateExceeded, &RegisterRelay, &PickRelay};
}  // namespace

const Script* const* All() { return Scripts; }
int Count() { return static_cast<int>(sizeof(Scripts) / sizeof(Scripts[0])); }
std::string_view PreludeText() { return Prelude; }

}  // namespace services::RedisScripts
