#pragma once
// The Lua scripts of the Redis store, one per compound operation, each run atomically by Redis.
// Every script takes KEYS[1] = the key prefix and ARGV[1] = the caller's clock or "" for
// Redis's own TIME (the stamp every instance agrees on). Sessions are JSON blobs under
// <prefix>s:<id>; last-seen stamps live in the sorted set <prefix>seen ("<id>|<player>").
#include <string_view>

namespace services::RedisScripts {

struct Script {
  const char* name;
  std::string_view body;
};

extern const Script Create, JoinByCode, QuickJoin, Leave, Update, Delete, Heartbeat, Sweep, SaveSignIn, FindSignIn,
    ConsumeRate, RateExceeded, RegisterRelay, PickRelay;

// Every script, for loading on each new connection.
const Script* const* All();
int Count();
// Prepended to every script body before loading.
std::string_view PreludeText();

}  // namespace services::RedisScripts
