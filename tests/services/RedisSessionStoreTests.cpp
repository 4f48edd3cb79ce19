#include <gtest/gtest.h>

#include <hiredis/hiredis.h>

#include <chrono>
#include <thread>

#include "services/common/SecureRandom.h"
#include "services/server/RedisSessionStore.h"
#include "tests/services/RedisTestServer.h"

namespace {

using namespace services;
using Clock = std::chrono::steady_clock;

RedisStoreOptions On(const test::RedisTestServer& redis) {
  RedisStoreOptions o;
  o.endpoint.port = redis.Port();
  o.keyPrefix = "r" + SecureRandomHex(6) + ":";
  return o;
}

SessionOptions Room() {
  SessionOptions o;
  o.name = "Room";
  o.maxPlayers = 4;
  return o;
}

TEST(RedisUrl, ReadsHostPortAndDatabaseAndRefusesPasswords) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    int port;
    int db;
  };
  const Case cases[] = {
      {"redis://127.0.0.1:6380", true, "127.0.0.1", 6380, 0},
      {"redis://localhost", true, "127.0.0.1", 6379, 0},
      {"redis://cache.internal:7000/3", true, "cache.internal", 7000, 3},
      {"redis://:secret@127.0.0.1:6379", false, "", 0, 0},
      {"redis://user:secret@127.0.0.1", false, "", 0, 0},
      {"http://127.0.0.1:6379", false, "", 0, 0},
      {"redis://127.0.0.1:99999", false, "", 0, 0},
      {"redis://127.0.0.1:0", false, "", 0, 0},
      {"redis://127.0.0.1:63x9", false, "", 0, 0},
      {"redis://127.0.0.1/db", false, "", 0, 0},
      {"redis://", false, "", 0, 0},
      {"redis://a b:1", false, "", 0, 0},
  };
  for (const auto& c : cases) {
    std::string error;
    auto e = ParseRedisUrl(c.url, error);
    EXPECT_EQ(e.has_value(), c.ok) << c.url;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.url;
      continue;
    }
    if (!e) continue;
    EXPECT_EQ(e->host, c.host) << c.url;
    EXPECT_EQ(e->port, c.port) << c.url;
    EXPECT_EQ(e->database, c.db) << c.url;
  }
}

// With Redis's own clock: a member that stops heartbeating is removed by a sweep from any
// instance, and the session's keys all expire together after its end.
TEST(RedisSessionStore, StampsWithRedisTimeAndExpiresAnEndedSessionsKeysTogether) {
  StoreLimits limits;
  limits.memberTimeToLive = 0.3;
  limits.endedRetention = 0.4;
  const RedisStoreOptions options = On(test::SharedRedis());
  RedisSessionStore one(options, limits), two(options, limits);
  const Session s = *one.Create("host", Room(), {"r1", "127.0.0.1:1"}, 1e9).value;  // `now` is ignored
  ASSERT_TRUE(two.JoinByCode("a", s.joinCode, -5).Ok());
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(600)) {
    ASSERT_TRUE(one.Heartbeat(s.id, "host", 0, 0).Ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    one.Sweep(0);
    two.Sweep(0);
  }
  auto seen = two.Heartbeat(s.id, "a", 0, 0);
  ASSERT_TRUE(seen.Ok());
  EXPECT_EQ(seen.value->state, MembershipState::Removed);
  int removals = 0;
  for (const auto& e : seen.value->events) removals += e.kind == SessionEventKind::PlayerRemoved;
  EXPECT_EQ(removals, 1) << "two sweeping instances log one removal";

  ASSERT_TRUE(one.Delete(s.id, "host", 0).Ok());
  EXPECT_TRUE(two.FindByAllocation(s.allocationId));
  EXPECT_EQ(two.JoinByCode("b", s.joinCode, 0).refusal.code, RefusalCode::SessionNotFound) << "the code goes at once";
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_FALSE(two.FindByAllocation(s.allocationId));
  EXPECT_EQ(two.Get(s.id, "host", 0).refusal.code, RefusalCode::SessionNotFound);
}

TEST(RedisSessionStore, UnreachableOrStalledRedisFailsWithinASecond) {
  test::RedisTestServer redis;
  RedisSessionStore store(On(redis));
  const Session s = *store.Create("host", Room(), "r1", 0).value;
  redis.Pause();
  auto start = Clock::now();
  EXPECT_THROW(store.Heartbeat(s.id, "host", 0, 0), StoreUnavailable);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  redis.Resume();
  EXPECT_TRUE(store.Heartbeat(s.id, "host", 0, 0).Ok()) << "a new connection once Redis is back";

  RedisStoreOptions nowhere = On(redis);
  nowhere.endpoint.port = 1;
  start = Clock::now();
  EXPECT_THROW(RedisSessionStore{nowhere}, StoreUnavailable);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST(RedisSessionStore, RelaysRegisterWithATimeToLiveAndTheLeastLoadedWins) {
  RedisSessionStore store(On(test::SharedRedis()));
  EXPECT_FALSE(store.PickRelay(0));
  store.RegisterRelay({"a", "127.0.0.1:1000"}, 5, 10, 0);
  store.RegisterRelay({"b", "127.0.0.1:2000"}, 3, 0.2, 0);
  EXPECT_EQ(store.PickRelay(0)->instance, "b");
  EXPECT_EQ(store.PickRelay(0)->instance, "b");
  EXPECT_EQ(store.PickRelay(0)->instance, "a") << "b at 5 ties a, which wins on name";
  EXPECT_EQ(store.PickRelay(0)->instance, "b");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(store.PickRelay(0)->address, "127.0.0.1:1000") << "b lapsed";
}

}  // namespace
