// Two server instances (HTTP and relay each) sharing one Redis on loopback. This proves that
// sessions, codes, quick-join and relay pinning are shared atomically and in order between
// instances; it says nothing about latency or fail-over between machines.
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "services/client/RelayClientSocket.h"
#include "services/common/SecureRandom.h"
#include "services/server/RedisSessionStore.h"
#include "services/server/RelayServer.h"
#include "services/server/ServicesServer.h"
#include "tests/services/RedisTestServer.h"

namespace {

using namespace services;
using nlohmann::json;

// Runs two complete service instances in one process, each with its own store object, HTTP server
// and relay, against one Redis server. SetUp builds and starts both before a test body runs; the
// tests then send JSON requests through Call to whichever instance they choose and open relay
// sockets through Bind. Call also collects the tokens it sees, which the first test later looks
// for in a Redis dump and in the shared access log. Deadlines are seconds on the steady clock, so
// a wall clock change cannot shorten or stretch a wait.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Both servers are built on *store, so store is declared first: members are destroyed in reverse
// order and it goes last.
struct Instance {
  std::unique_ptr<RedisSessionStore> store;
  std::unique_ptr<ServicesServer> http;
  std::unique_ptr<RelayServer> relay;
};

class TwoInstances : public ::testing::Test {
 protected:
  void SetUp() override {
    RedisStoreOptions o;
    o.endpoint.port = redis.Port();
    for (const char* name : {"a", "b"}) {
      Instance i;
      i.store = std::make_unique<RedisSessionStore>(o);
      ServerOptions so;
      so.instanceId = name;
      // Both instances get the same secret for HTTP and relay, since a session made through one
      // may be pinned to the relay of the other.
      so.relaySecret = secret;
      i.http = std::make_unique<ServicesServer>(so, *i.store);
      // Both servers append to one string, so each line is added under logMutex.
      i.http->SetAccessLog([this](const std::string& line) {
        std::lock_guard lock(logMutex);
        log += line + "\n";
      });
      RelayOptions ro;
      ro.instanceId = name;
      ro.relaySecret = secret;
      ro.registerInterval = 30;  // the picks' own counts decide within a test
      ro.registerTimeToLive = 60;
      i.relay = std::make_unique<RelayServer>(ro, *i.store);
      // ASSERT leaves SetUp at the first failure. TearDown still runs, but it stops just the
      // instances already pushed; the half-built one is released by its own unique_ptrs.
      std::string error;
      ASSERT_TRUE(i.relay->Start(error)) << error;
      ASSERT_TRUE(i.http->Start(error)) << error;
      // Moving the Instance moves the pointers, not the objects they own, so the store stays at
      // the address the two servers were given, also when the vector grows.
      instances.push_back(std::move(i));
    }
  }

  void TearDown() override {
    for (auto& i : instances) {
      i.http->Stop();
      i.relay->Stop();
    }
  }

  // Sends one request and returns the parsed answer. It uses EXPECT because gtest's ASSERT needs a
  // function returning void; with no answer it returns a null json. A GET ignores body.
  json Call(Instance& at, const std::string& method, const std::string& path, const std::string& token, const json& body,
            int expected = 200) {
    httplib::Client c("127.0.0.1", at.http->Port());
    // Longer than the one second that the stalled-Redis test allows, so an answer after 1.5 s
    // fails there on its time and still arrives to be checked.
    c.set_read_timeout(3, 0);
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    auto r = method == "GET" ? c.Get(path, h) : c.Post(path, h, body.dump(), "application/json");
    EXPECT_TRUE(r) << path;
    if (!r) return {};
    EXPECT_EQ(r->status, expected) << path << " " << r->body;
    tokensSeen.insert(token);
    // With exceptions off, a body that is not JSON gives a discarded value, for which contains()
    // is false, so the token lines below are skipped.
    json j = json::parse(r->body, nullptr, false);
    if (j.contains("token")) tokensSeen.insert(j["token"].get<std::string>());
    if (j.contains("relay")) tokensSeen.insert(j["relay"]["token"].get<std::string>());
    return j;
  }
  std::pair<std::string, std::string> SignIn(Instance& at) {
    const json j = Call(at, "POST", "/v1/auth/anonymous", "", json::object());
    return {j["playerId"], j["token"]};
  }

  // Opens the socket and polls it until the state leaves Binding or two seconds pass. A result of
  // Binding therefore means that no verdict came in time, which differs from Refused.
  RelayClientSocket::State Bind(RelayClientSocket& socket, const RelayCredentials& c) {
    std::string error;
    EXPECT_TRUE(socket.Open(c, Now(), error)) << error;
    const double end = Now() + 2;
    while (Now() < end && socket.GetState() == RelayClientSocket::State::Binding) {
      socket.Poll(Now(), {});
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return socket.GetState();
  }

  // Every string the shared Redis holds: keys and values.
  std::string RedisDump() {
    redisContext* c = redisConnect("127.0.0.1", redis.Port());
    std::string out;
    auto* keys = static_cast<redisReply*>(redisCommand(c, "KEYS *"));
    for (std::size_t i = 0; i < keys->elements; ++i) {
      const std::string key(keys->element[i]->str, keys->element[i]->len);
      out += key + "\n";
      // DUMP serialises a value of whatever type, so hashes and sets need no reading of their own.
      // %b passes the key with its length, which keeps keys with zero bytes whole.
      auto* dump = static_cast<redisReply*>(redisCommand(c, "DUMP %b", key.data(), key.size()));
      // A key that expired since KEYS gives a nil reply and is passed over.
      if (dump && dump->type == REDIS_REPLY_STRING) out.append(dump->str, dump->len);
      freeReplyObject(dump);
    }
    freeReplyObject(keys);
    redisFree(c);
    return out;
  }

  // The log outlives the servers that write it; Redis outlives them all.
  test::RedisTestServer redis;
  const std::string secret = SecureRandomHex(32);
  std::mutex logMutex;
  std::string log;
  std::set<std::string> tokensSeen;
  std::vector<Instance> instances;
};

// The host signs in on a; both joiners sign in and join on b. Since either relay may be picked,
// the test reads the pinned one from the answer and names the two relays own and other from there.
TEST_F(TwoInstances, ASessionMadeOnOneIsJoinedOnTheOtherAndOnlyItsOwnRelayForwards) {
  Instance& a = instances[0];
  Instance& b = instances[1];
  const auto [hostId, hostToken] = SignIn(a);
  const auto [codeId, codeToken] = SignIn(b);
  const auto [quickId, quickToken] = SignIn(b);
  // The property has index 1, and the quick-join filter below addresses its value as field S1.
  const json props = json::array({{{"key", "game"}, {"value", "OrvelleSkorrun"}, {"index", 1}}});
  const json made = Call(a, "POST", "/v1/sessions", hostToken,
                         {{"name", "Room"}, {"maxPlayers", 4}, {"isPrivate", false}, {"properties", props}}, 201);
  ASSERT_TRUE(made.contains("relay"));
  const std::string pinned = made["relay"]["instance"];
  ASSERT_TRUE(pinned == "a" || pinned == "b");

  const json byCode = Call(b, "POST", "/v1/sessions/join", codeToken, {{"code", made["code"]}});
  EXPECT_EQ(byCode["id"], made["id"]);
  const json quick = Call(b, "POST", "/v1/sessions/quick-join", quickToken,
                          {{"filters", json::array({{{"field", "S1"}, {"op", "EQ"}, {"value", "OrvelleSkorrun"}}})}});
  EXPECT_EQ(quick["id"], made["id"]);
  // Host, code joiner and quick joiner make three, within the four places of the room.
  EXPECT_EQ(quick["playerCount"], 3);
  // Both joins went through b, so a can list three players only by reading the shared state.
  const json seenOnA = Call(a, "GET", "/v1/sessions/" + made["id"].get<std::string>(), hostToken, {});
  EXPECT_EQ(seenOnA["players"].size(), 3u);

  // The pinned relay binds all three and forwards; the other refuses the session.
  Instance& own = pinned == "a" ? a : b;
  Instance& other = pinned == "a" ? b : a;
  auto credentials = [&](const json& answer, const std::string& player, const std::string& address) {
    return RelayCredentials{address, answer["relay"]["allocationId"], player, answer["relay"]["token"]};
  };
  EXPECT_EQ(made["relay"]["address"], own.relay->PublicAddress());
  RelayClientSocket host, byCodeSocket, quickSocket, wrong;
  ASSERT_EQ(Bind(host, credentials(made, hostId, own.relay->PublicAddress())), RelayClientSocket::State::Bound);
  ASSERT_EQ(Bind(byCodeSocket, credentials(byCode, codeId, own.relay->PublicAddress())), RelayClientSocket::State::Bound);
  ASSERT_EQ(Bind(quickSocket, credentials(quick, quickId, own.relay->PublicAddress())), RelayClientSocket::State::Bound);
  // These are the credentials the host has just bound with on its own relay, so the refusal comes
  // from the relay chosen and not from a bad token.
  EXPECT_EQ(Bind(wrong, credentials(made, hostId, other.relay->PublicAddress())), RelayClientSocket::State::Refused);
  EXPECT_EQ(wrong.LastRefusal(), relay::BindStatus::WrongRelay);

  const std::vector<std::uint8_t> hello{1, 2, 3};
  ASSERT_TRUE(quickSocket.Send(relay::HostSlot, hello));
  std::vector<std::uint8_t> got;
  const double end = Now() + 1;
  // The host must be polled to receive; the loop ends at the first payload or after one second,
  // and got then stays empty and fails the comparison.
  while (Now() < end && got.empty()) {
    host.Poll(Now(), [&](std::uint8_t, std::span<const std::uint8_t> d) { got.assign(d.begin(), d.end()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(got, hello);
  EXPECT_EQ(other.relay->Counters().forwarded.load(), 0u);

  // Neither a bearer nor a relay token is kept in Redis or written to an access line.
  const std::string dump = RedisDump();
  // Held to the end of the body, so no Call may follow: the access log callback takes the same
  // mutex.
  std::lock_guard lock(logMutex);
  for (const auto& token : tokensSeen) {
    // Sign-in passes an empty token, and find("") succeeds at position 0, which would fail both
    // checks.
    if (token.empty()) continue;
    EXPECT_EQ(dump.find(token), std::string::npos) << "a token in Redis";
    EXPECT_EQ(log.find(token), std::string::npos) << "a token in the access log";
  }
  // Three bearer tokens and three relay tokens make six. Without this check the loop could pass by
  // having nothing to look for.
  EXPECT_GE(tokensSeen.size(), 6u);
}

TEST_F(TwoInstances, NewSessionsGoToTheLeastLoadedRelay) {
  std::map<std::string, int> pins;
  // Sessions are created on a and b in turn, yet the picks must balance over both: from 0 and 0
  // the counts level out after every second session and end at 3 and 3.
  for (int i = 0; i < 6; ++i) {
    const auto [id, token] = SignIn(instances[i % 2]);
    const json made = Call(instances[i % 2], "POST", "/v1/sessions", token, {{"name", "R"}, {"maxPlayers", 2}}, 201);
    pins[made["relay"]["instance"]]++;
  }
  EXPECT_EQ(pins["a"], 3);
  EXPECT_EQ(pins["b"], 3);
}

TEST_F(TwoInstances, AStalledRedisIsAnsweredWithServiceUnavailableWithinASecond) {
  // Signing in comes before the pause, so the session request alone meets the stalled Redis.
  const auto [id, token] = SignIn(instances[0]);
  redis.Pause();
  const auto start = std::chrono::steady_clock::now();
  const json refused = Call(instances[1], "POST", "/v1/sessions", token, {{"name", "R"}, {"maxPlayers", 2}}, 503);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(refused["code"], "ServiceUnavailable");
  redis.Resume();
  // The same instance and the same token now succeed, so the stall leaves neither the store
  // unusable nor the player blocked.
  Call(instances[1], "POST", "/v1/sessions", token, {{"name", "R"}, {"maxPlayers", 2}}, 201);
}

}  // namespace
