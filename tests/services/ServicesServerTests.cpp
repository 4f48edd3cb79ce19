/*
 * Talks to a ServicesServer over real HTTP and checks statuses, JSON bodies, counters and the
 * access log. Every test gets a new server and store; SignIn supplies tokens, CreateRoom a room,
 * and Send carries each request on a connection of its own. Token expiry and rate windows follow
 * the fixture's manual clock, so the tests move time forward by changing one number. Only the
 * idle-connection test measures real time.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "services/server/MemorySessionStore.h"
#include "services/server/ServicesServer.h"

namespace {

using namespace services;
using nlohmann::json;

// A server on a free loopback port with a manual clock and a captured access log.
struct ServerFixture : ::testing::Test {
  // Atomic because the server reads the clock through a callback, from its own threads, while the
  // test changes it.
  std::atomic<double> now{1000.0};
  MemorySessionStore store;
  std::unique_ptr<ServicesServer> server;
  // Guards accessLines, which the log callback fills while requests are being served.
  std::mutex logMutex;
  std::vector<std::string> accessLines;

  void SetUp() override {
    ServerOptions options;
    options.failedJoinsPerPlayer = 5;
    server = std::make_unique<ServicesServer>(options, store, [this] { return now.load(); });
    // The log callback is installed before Start, so no request can be served without being
    // recorded.
    server->SetAccessLog([this](const std::string& line) {
      std::lock_guard lock(logMutex);
      accessLines.push_back(line);
    });
    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;
  }
  // Stops the server while everything its callbacks use still exists. logMutex and accessLines are
  // declared after server, so they would be destroyed before it, and a late log line would write
  // to a dead vector.
  void TearDown() override { server->Stop(); }

  // The timeouts of 2 s and 3 s turn a server that hangs into a failed check instead of a stuck
  // test run.
  httplib::Client Client() {
    httplib::Client c("127.0.0.1", server->Port());
    c.set_connection_timeout(2, 0);
    c.set_read_timeout(3, 0);
    return c;
  }
  struct Answer {
    int status = 0;
    json body;
  };
  // An empty token sends no Authorization header at all. Any method other than GET, DELETE or
  // PATCH goes out as POST, and a body is ignored for GET. When no reply arrives the result has
  // status 0 and a null body; a reply that is not JSON keeps its status with a discarded body.
  Answer Send(const std::string& method, const std::string& path, const std::string& token, const std::string& body = "{}",
              httplib::Headers extra = {}) {
    auto c = Client();
    httplib::Headers headers = extra;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result r = method == "GET"      ? c.Get(path.c_str(), headers)
                        : method == "DELETE" ? c.Delete(path.c_str(), headers, body, "application/json")
                        : method == "PATCH"  ? c.Patch(path.c_str(), headers, body, "application/json")
                                             : c.Post(path.c_str(), headers, body, "application/json");
    if (!r) return {};
    Answer a{r->status, json::parse(r->body, nullptr, false)};
    return a;
  }
  // Returns the player id and the token, in that order; a field missing from the reply becomes an
  // empty string.
  std::pair<std::string, std::string> SignIn() {
    Answer a = Send("POST", "/v1/auth/anonymous", "");
    return {a.body.value("playerId", ""), a.body.value("token", "")};
  }
  // Returns the code and the id joined by a bar, such as "ABCDEF|id". Callers cut it with
  // substr(0, 6) and substr(7), which works only while codes are six characters long.
  std::string CreateRoom(const std::string& token, int size = 4) {
    Answer a = Send("POST", "/v1/sessions", token,
                    json{{"name", "Room"}, {"maxPlayers", size}, {"isPrivate", true}}.dump());
    EXPECT_EQ(a.status, 201) << a.body.dump();
    return a.body.value("code", "") + "|" + a.body.value("id", "");
  }
};

TEST_F(ServerFixture, SignInCreateJoinHeartbeatAndLeave) {
  auto [hostId, hostToken] = SignIn();
  auto [guestId, guestToken] = SignIn();
  ASSERT_EQ(hostToken.size(), 64u);
  const std::string room = CreateRoom(hostToken);
  const std::string code = room.substr(0, 6), id = room.substr(7);

  Answer joined = Send("POST", "/v1/sessions/join", guestToken, json{{"code", code}}.dump());
  ASSERT_EQ(joined.status, 200) << joined.body.dump();
  EXPECT_EQ(joined.body["playerCount"], 2);
  EXPECT_EQ(joined.body["relay"]["token"].get<std::string>().size(), 64u);

  // The host's own joining is event 1, so asking for events since 1 returns just the guest's
  // joining.
  Answer beat = Send("POST", "/v1/sessions/" + id + "/heartbeat", hostToken, json{{"since", 1}}.dump());
  ASSERT_EQ(beat.status, 200);
  EXPECT_EQ(beat.body["state"], "active");
  ASSERT_EQ(beat.body["events"].size(), 1u);
  EXPECT_EQ(beat.body["events"][0]["kind"], "PlayerJoined");
  EXPECT_EQ(beat.body["events"][0]["playerId"], guestId);

  EXPECT_EQ(Send("DELETE", "/v1/sessions/" + id, guestToken).status, 403) << "only the host deletes";
  // The host leaving ends the room for everyone, which the guest then learns from a heartbeat that
  // still answers, with the state "deleted".
  EXPECT_EQ(Send("POST", "/v1/sessions/" + id + "/leave", hostToken).status, 200);
  Answer after = Send("POST", "/v1/sessions/" + id + "/heartbeat", guestToken, json{{"since", 2}}.dump());
  EXPECT_EQ(after.body["state"], "deleted");

  // Renewal keeps the player id and retires the old token.
  Answer renewed = Send("POST", "/v1/auth/renew", hostToken);
  ASSERT_EQ(renewed.status, 200);
  EXPECT_EQ(renewed.body["playerId"], hostId);
  EXPECT_EQ(Send("POST", "/v1/auth/renew", hostToken).status, 401);
}

TEST_F(ServerFixture, RefusalsCarryACodeAndAMessageTheClientMaps) {
  auto [hostId, hostToken] = SignIn();
  auto [guestId, guestToken] = SignIn();
  auto [thirdId, thirdToken] = SignIn();
  // Two seats: the host takes one and the guest the other, so the third player finds the room
  // full.
  const std::string room = CreateRoom(hostToken, 2);
  const std::string code = room.substr(0, 6);
  Send("POST", "/v1/sessions/join", guestToken, json{{"code", code}}.dump());

  // A null message means that the wording is not checked for that case, only the status and the
  // code.
  struct Case {
    const char* name;
    Answer answer;
    int status;
    const char* code;
    const char* message;
  };
  // The requests are sent while this array is being built, from top to bottom, so all the answers
  // are in before the first check. The join by the third player depends on the guest having joined
  // already.
  const Case cases[] = {
      {"full", Send("POST", "/v1/sessions/join", thirdToken, json{{"code", code}}.dump()), 409, "InvalidOperation",
       "Session is full."},
      {"unknown code", Send("POST", "/v1/sessions/join", thirdToken, R"({"code":"ZZZZZZ"})"), 404, "SessionNotFound", nullptr},
      {"malformed code", Send("POST", "/v1/sessions/join", thirdToken, R"({"code":"bad code"})"), 404, "SessionNotFound", nullptr},
      {"no match", Send("POST", "/v1/sessions/quick-join", thirdToken, R"({"filters":[{"field":"S1","op":"EQ","value":"x"}]})"),
       404, "SessionNotFound", nullptr},
      {"forged token", Send("POST", "/v1/sessions", std::string(64, 'a'), "{}"), 401, "NotAuthorized", nullptr},
      {"no token", Send("POST", "/v1/sessions", "", "{}"), 401, "NotAuthorized", nullptr},
      {"bad id", Send("GET", "/v1/sessions/..%2f..%2fetc", hostToken), 404, "SessionNotFound", nullptr},
      {"unknown field", Send("POST", "/v1/sessions", hostToken, R"({"name":"R","maxPlayers":4,"admin":true})"), 400,
       "InvalidRequest", nullptr},
      {"bad json", Send("POST", "/v1/sessions", hostToken, "{\"name\":"), 400, "InvalidRequest", nullptr},
      {"compressed", Send("POST", "/v1/sessions", hostToken, "\x1f\x8b", {{"Content-Encoding", "gzip"}}), 415,
       "InvalidRequest", nullptr},
      {"oversize", Send("POST", "/v1/sessions", hostToken, "{\"name\":\"" + std::string(9000, 'x') + "\"}"), 413,
       "InvalidRequest", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.answer.status, c.status) << c.name << " " << c.answer.body.dump();
    EXPECT_EQ(c.answer.body.value("code", ""), c.code) << c.name;
    if (c.message) {
      EXPECT_EQ(c.answer.body.value("message", ""), c.message) << c.name;
    }
  }
  // A lower bound, not an exact count: the table above holds eleven refused requests.
  EXPECT_GE(server->Counters().refused.load(), 9u);

  // Expired tokens are refused.
  now = now + 4000.0;
  // The clock has jumped from 1000 to 5000, so the guest's token, good a moment ago, is now too
  // old for the very same request.
  EXPECT_EQ(Send("POST", "/v1/sessions/join", guestToken, json{{"code", code}}.dump()).status, 401);
}

TEST_F(ServerFixture, GuessingCodesIsRateLimitedAndTokensNeverReachTheLog) {
  auto [playerId, token] = SignIn();
  int limited = 0;
  // Sends eight wrong codes, "ZZZZZA" to "ZZZZZH". With failedJoinsPerPlayer at 5, the first five
  // are answered as unknown and the other three with 429.
  for (int i = 0; i < 8; ++i) {
    Answer a = Send("POST", "/v1/sessions/join", token, R"({"code":"ZZZZZ)" + std::string(1, char('A' + i)) + "\"}");
    if (a.status == 429) ++limited;
  }
  EXPECT_EQ(limited, 3) << "five failures allowed a minute";
  EXPECT_GT(server->Counters().rateLimited.load(), 0u);
  // One second more than the minute, so the count of failures starts afresh and the same kind of
  // guess is a plain 404 again.
  now = now + 61.0;
  EXPECT_EQ(Send("POST", "/v1/sessions/join", token, R"({"code":"ZZZZZZ"})").status, 404) << "a new window";

  // Server threads may still be writing log lines. The lock ends with the test body, before
  // TearDown stops the server.
  std::lock_guard lock(logMutex);
  ASSERT_FALSE(accessLines.empty());
  for (const auto& line : accessLines) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST_F(ServerFixture, IdleConnectionsDoNotStarveANewClient) {
  std::vector<int> idle;
  // These connections send nothing. A server that gave each one a thread to wait on would have
  // none left for the real request.
  for (int i = 0; i < 64; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server->Port()));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    idle.push_back(fd);
  }
  const auto start = std::chrono::steady_clock::now();
  auto c = Client();
  auto r = c.Get("/v1/health");
  // Taken right after the reply and before the idle sockets are closed, so closing them cannot be
  // what let the request through.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_LT(seconds, 1.5) << "answered before any idle connection timed out";
  for (int fd : idle) close(fd);
}

}  // namespace
