/*
 * Runs real ServicesClient objects against a ServicesServer on loopback, or against bare sockets
 * that misbehave on purpose. A Device steps its world frame by frame, and the tests start a call
 * inside a World::Scope, run frames until its task is done, then read the value or failure. The
 * later tests destroy a client, its HTTP layer or its whole world while a call is under way, and
 * check that the call ends promptly. Several checks depend on real time, so the run lengths and
 * limits belong together.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/World.h"
#include "services/client/ServicesClient.h"
#include "services/client/ServicesFailure.h"
#include "services/server/MemorySessionStore.h"
#include "services/server/ServicesServer.h"

namespace {

using namespace services;
using Clock = std::chrono::steady_clock;

// One device: a world with its own services client, run in real time.
struct Device {
  // The order of the members matters: app is built on world, so world has to be constructed first
  // and destroyed last.
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  Clock::time_point last = Clock::now();

  ServicesClient& Client() { return world.Slot<ServicesClient>(); }
  // Passes the real time since the last frame, so heartbeats and timeouts run at wall-clock speed.
  // The 2 ms sleep keeps the loop from spinning while an answer is awaited.
  void Frame() {
    const auto now = Clock::now();
    app.Frame(std::chrono::duration<double>(now - last).count());
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Gives up silently once the time has passed, so a caller must check the task afterwards:
  // returning does not mean that it is done.
  template <class T>
  void RunUntilDone(const engine::Task<T>& task, double seconds = 5.0) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!task.IsDone() && Clock::now() < end) Frame();
  }
  // Keeps stepping frames for the whole time, whatever finishes meanwhile. Tests use it to let a
  // heartbeat fall due or to show that nothing further happens.
  void RunFor(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) Frame();
  }
};

// Turns a stored failure into text for messages and searches. The "other: " prefix marks an
// exception that was not caught as a ServicesFailureBase, so a test looking for a certain failure
// type can tell them apart. It needs a task that has really failed, since rethrowing a null
// exception_ptr is not allowed.
std::string FailureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ServicesFailureBase& f) {
    return f.FullDescription();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
}

// The store is declared before the server that is built on it, so it is destroyed after it.
struct ClientFixture : ::testing::Test {
  MemorySessionStore store;
  std::unique_ptr<ServicesServer> server;
  std::string url;

  // The url can be built only after Start has succeeded, because the port is asked of the running
  // server.
  void SetUp() override {
    server = std::make_unique<ServicesServer>(ServerOptions{}, store);
    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;
    url = "http://127.0.0.1:" + std::to_string(server->Port());
  }

  void Ready(Device& d) { Ready(d, d.Client()); }
  // Takes the client as a parameter so that a test can pass one it owns instead of the one in the
  // world's slot. The address is set before the first call, then initialise and sign-in each run
  // to their end in that order. An ASSERT that fails here leaves this helper only; the calling
  // test goes on.
  void Ready(Device& d, ServicesClient& client) {
    engine::World::Scope scope(d.world);
    client.SetConfiguredUrl(url);
    auto init = client.InitializeAsync();
    // Compares the tasks' shared state and not their results: two calls made before any frame has
    // run must give the same task.
    EXPECT_TRUE(client.InitializeAsync().State() == init.State()) << "a second initialise shares the first";
    d.RunUntilDone(init);
    ASSERT_TRUE(init.Succeeded()) << FailureText(init.Failure());
    auto signIn = client.SignInAnonymouslyAsync();
    d.RunUntilDone(signIn);
    ASSERT_TRUE(signIn.Succeeded()) << FailureText(signIn.Failure());
    ASSERT_TRUE(client.IsSignedIn());
  }
};

TEST_F(ClientFixture, TwoDevicesMeetInARoomAndSeeEachOthersEvents) {
  Device host, guest;
  Ready(host);
  Ready(guest);

  std::shared_ptr<SessionHandle> room;
  {
    // The scope makes the host's world the current one for the calls in this block. Each device
    // gets its own scope, since two worlds live side by side in this thread.
    engine::World::Scope scope(host.world);
    SessionRequestOptions options;
    options.session.name = "OrvelleSkorrun Private Room";
    options.session.isPrivate = true;
    auto created = host.Client().CreateSessionAsync(options);
    host.RunUntilDone(created);
    ASSERT_TRUE(created.Succeeded()) << FailureText(created.Failure());
    room = created.Value();
  }
  ASSERT_TRUE(room->IsHost());
  std::vector<std::string> hostSaw;
  // The handlers write to hostSaw by reference, so it must outlive the frames in which the events
  // are raised.
  room->PlayerJoined.Subscribe([&](const std::string& p) { hostSaw.push_back("joined " + p); });
  room->PlayerLeft.Subscribe([&](const std::string& p) { hostSaw.push_back("left " + p); });

  std::shared_ptr<SessionHandle> joined;
  {
    engine::World::Scope scope(guest.world);
    auto join = guest.Client().JoinSessionByCodeAsync(room->Code(), false);
    guest.RunUntilDone(join);
    ASSERT_TRUE(join.Succeeded()) << FailureText(join.Failure());
    joined = join.Value();
  }
  EXPECT_FALSE(joined->IsHost());
  EXPECT_EQ(joined->PlayerCount(), 2);
  int deleted = 0;
  joined->Deleted.Subscribe([&] { ++deleted; });

  host.RunFor(2.3);  // one heartbeat
  // Exactly one entry is expected: the guest's joining, learned through the host's heartbeat and
  // not through a call of its own.
  ASSERT_EQ(hostSaw.size(), 1u);
  EXPECT_EQ(hostSaw[0], "joined " + guest.Client().PlayerId());
  EXPECT_EQ(room->PlayerCount(), 2);

  {
    engine::World::Scope scope(host.world);
    auto del = room->DeleteAsync();
    host.RunUntilDone(del);
    ASSERT_TRUE(del.Succeeded()) << FailureText(del.Failure());
  }
  // The first run gives the guest time to learn from a heartbeat that the room is gone. The second
  // covers a further heartbeat's time, which would expose a Deleted event raised twice.
  guest.RunFor(2.3);
  guest.RunFor(2.1);
  EXPECT_EQ(deleted, 1) << "raised once";
  // Once the server has said that the room is deleted, reading its state throws. A handle that has
  // merely lost its client still answers, as
  // AHandleThatOutlivesItsClientRefusesInsteadOfReachingIt shows.
  EXPECT_THROW(joined->PlayerCount(), SessionFailure);
}

TEST_F(ClientFixture, RefusalsArriveAsSessionFailuresWithTheServersWords) {
  Device d;
  Ready(d);
  engine::World::Scope scope(d.world);
  // The code has the right shape but no room behind it, so the refusal comes from the server's
  // lookup.
  auto join = d.Client().JoinSessionByCodeAsync("ZZZZZZ", false);
  d.RunUntilDone(join);
  ASSERT_TRUE(join.IsFailed());
  try {
    // Any type other than SessionFailure passes the handler below and fails the test as an
    // uncaught exception.
    std::rethrow_exception(join.Failure());
  } catch (const SessionFailure& f) {
    EXPECT_EQ(f.Code(), SessionFailureCode::SessionNotFound);
    EXPECT_STREQ(f.what(), "Session not found.");
  }
}

// A handle already left or ended answers a second leave or delete at once, sending nothing.
TEST_F(ClientFixture, ASecondLeaveOrDeleteOfAHandleSendsNothing) {
  Device host, guest;
  Ready(host);
  Ready(guest);
  std::shared_ptr<SessionHandle> room, joined;
  {
    engine::World::Scope scope(host.world);
    SessionRequestOptions options;
    options.session.name = "OrvelleSkorrun Private Room";
    auto created = host.Client().CreateSessionAsync(options);
    host.RunUntilDone(created);
    ASSERT_TRUE(created.Succeeded()) << FailureText(created.Failure());
    room = created.Value();
  }
  {
    engine::World::Scope scope(guest.world);
    auto join = guest.Client().JoinSessionByCodeAsync(room->Code(), false);
    guest.RunUntilDone(join);
    ASSERT_TRUE(join.Succeeded()) << FailureText(join.Failure());
    joined = join.Value();
  }
  // Both calls are made without a frame between them, so the second is answered while the first is
  // still in flight. This holds only if the handle remembers the leave or delete when it is
  // requested, not when the reply arrives. Frames are run afterwards, for the first call alone.
  const auto twice = [](Device& d, const char* what, const std::function<engine::Task<void>()>& call) {
    SCOPED_TRACE(what);
    engine::World::Scope scope(d.world);
    auto first = call();
    EXPECT_FALSE(first.IsDone()) << "the first goes to the server";
    auto second = call();
    EXPECT_TRUE(second.Succeeded()) << "the second is answered at once";
    d.RunUntilDone(first);
    EXPECT_TRUE(first.Succeeded()) << FailureText(first.Failure());
  };
  // The guest leaves first, while the room still exists; the host's delete then ends it.
  twice(guest, "leave", [&] { return joined->LeaveAsync(); });
  twice(host, "delete", [&] { return room->DeleteAsync(); });
}

// A room handle kept after its client is destroyed: it keeps its last state to read, stops
// heartbeating, and every call that would reach the client fails as a SessionFailure.
TEST_F(ClientFixture, AHandleThatOutlivesItsClientRefusesInsteadOfReachingIt) {
  Device d;
  engine::World::Scope scope(d.world);
  // The test owns this client, apart from the world's slot, so that it can be destroyed while the
  // world and its frames carry on.
  auto client = std::make_unique<ServicesClient>();
  Ready(d, *client);
  SessionRequestOptions options;
  options.session.name = "OrvelleSkorrun Private Room";
  options.session.isPrivate = true;
  auto created = client->CreateSessionAsync(options);
  d.RunUntilDone(created);
  ASSERT_TRUE(created.Succeeded()) << FailureText(created.Failure());
  std::shared_ptr<SessionHandle> room = created.Value();
  ASSERT_TRUE(room->IsHost());
  // Copied before the client goes, to compare with what the handle still reports afterwards.
  const std::string code = room->Code();

  client.reset();
  EXPECT_FALSE(room->IsHost()) << "no client, no host";
  EXPECT_EQ(room->Code(), code);
  EXPECT_EQ(room->PlayerCount(), 1);
  d.RunFor(2.3);  // a heartbeat falls due and reaches nothing
  // A heartbeat without a client succeeds quietly, unlike the save, delete and leave below: nobody
  // waits for its result, and its failure would tell the player nothing.
  auto beat = room->HeartbeatAsync();
  d.RunUntilDone(beat);
  EXPECT_TRUE(beat.Succeeded());

  // Changing the lock on the handle does not throw without a client; the refusal comes with the
  // save that would send it.
  room->SetLocked(true);
  // All three calls are started before any is run to its end. A refused delete must therefore not
  // mark the room as ended, or the leave after it would succeed at once instead of failing.
  std::vector<std::pair<const char*, engine::Task<void>>> calls;
  calls.emplace_back("save", room->SavePropertiesAsync());
  calls.emplace_back("delete", room->DeleteAsync());
  calls.emplace_back("leave", room->LeaveAsync());
  for (auto& [name, call] : calls) {
    d.RunUntilDone(call);
    ASSERT_TRUE(call.IsFailed()) << name;
    try {
      std::rethrow_exception(call.Failure());
    } catch (const SessionFailure& f) {
      EXPECT_EQ(f.Code(), SessionFailureCode::InvalidOperation) << name;
    } catch (...) {
      ADD_FAILURE() << name << " failed with " << FailureText(call.Failure());
    }
  }
  EXPECT_TRUE(room->IsActive()) << "nothing was left or ended";
}

// The worker's answer has reached the world's queue; the frame has not taken it yet.
bool AnswerQueued(Device& d, double seconds = 3.0) {
  // Waits without calling Frame, because a frame would take the answer off the queue and the
  // moment under test would be lost. It returns false if nothing is queued in time.
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (d.world.Tasks().Queue().PendingCount() > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Drops the session handle from the result so that steps of different types fit one Task<void>.
// The task is taken by value, so the coroutine's own frame keeps it alive, and a failure passes
// through co_await to the caller.
engine::Task<void> Settled(engine::Task<std::shared_ptr<SessionHandle>> call) { co_await call; }

// The client goes while the server's answer is already on its way: each call ends as a failure
// that says so, and nothing of the client is reached once it is gone (the sanitizer build would
// flag a freed client being written).
TEST(ServicesClientTeardown, AClientDestroyedWithAnAnswerOnItsWayEndsItsCallWithoutReachingIt) {
  // One call to interrupt: how far the client must be prepared, how to start the call, and the
  // token lifetime the server hands out. A step with readyBefore 2 goes through both initialise
  // and sign-in.
  struct Step {
    const char* name;
    int readyBefore;  // 0 nothing, 1 initialised, 2 signed in
    std::function<engine::Task<void>(ServicesClient&)> start;
    double tokenLifetime = 3600.0;  // 121 s: renewed one second after sign-in
  };
  const std::vector<Step> steps = {
      {"initialise", 0, [](ServicesClient& c) { return c.InitializeAsync(); }},
      {"sign in", 1, [](ServicesClient& c) { return c.SignInAnonymouslyAsync(); }},
      {"create", 2,
       [](ServicesClient& c) {
         SessionRequestOptions options;
         options.session.name = "OrvelleSkorrun Private Room";
         options.session.isPrivate = true;
         return Settled(c.CreateSessionAsync(options));
       }},
      {"renew", 2,
       [](ServicesClient& c) {
         // The lambda captures nothing and gets the call as a parameter, which is moved into the
         // coroutine's frame. A capture would live in the temporary lambda, which is gone before
         // the coroutine resumes.
         return [](engine::Task<HttpReply> call) -> engine::Task<void> { co_await call; }(
                    c.AuthorizedSend("POST", "/v1/sessions/quick-join", "{\"filters\":[]}"));
       },
       121.0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Each step gets a new store, server and device, so no sign-in or queued answer carries over
    // from the step before.
    MemorySessionStore store;
    ServerOptions options;
    options.tokenLifetime = step.tokenLifetime;
    ServicesServer server(options, store);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    Device d;
    engine::World::Scope scope(d.world);
    auto client = std::make_unique<ServicesClient>();
    client->SetConfiguredUrl("http://127.0.0.1:" + std::to_string(server.Port()));
    if (step.readyBefore >= 1) {
      auto init = client->InitializeAsync();
      d.RunUntilDone(init);
      ASSERT_TRUE(init.Succeeded()) << FailureText(init.Failure());
    }
    if (step.readyBefore >= 2) {
      auto signIn = client->SignInAnonymouslyAsync();
      d.RunUntilDone(signIn);
      ASSERT_TRUE(signIn.Succeeded()) << FailureText(signIn.Failure());
    }
    // Only the renew step has a shorter lifetime. Its 1.1 s wait passes the renewal point, which
    // lies one second after sign-in for a 121 s token, so the call starts when a renewal is due.
    if (step.tokenLifetime < 3600.0) d.RunFor(1.1);
    engine::Task<void> call = step.start(*client);
    // The order here is the test itself: start the call, wait until its answer is queued, destroy
    // the client, and only then run the frames that take the answer. A frame any earlier could
    // finish the call while the client still exists.
    ASSERT_TRUE(AnswerQueued(d));
    client.reset();
    d.RunUntilDone(call, 1.0);
    EXPECT_TRUE(call.IsFailed()) << "a call of a client that is gone never succeeds";
    // The failure is read only when there is one; otherwise the loop goes on to the next step.
    if (!call.IsFailed()) continue;
    const std::string text = FailureText(call.Failure());
    EXPECT_NE(text.find("gone"), std::string::npos) << text;
  }
}

// Opens a listening socket and never calls accept. The kernel still completes the handshake for
// connections within the backlog, so a client connects, sends its request and waits in vain. The
// address is left at port 0, which makes the system pick a free port; getsockname then reads it
// back in network byte order for ntohs. The caller closes the returned descriptor.
int ListenerThatNeverAnswers(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(fd, 8);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return fd;
}

TEST(ServicesClientFailures, UnreachableSilentAndBadAddressesEachFailClearly) {
  {
    Device d;
    engine::World::Scope scope(d.world);
    d.Client().SetConfiguredUrl("http://127.0.0.1:1");  // nothing listens there
    auto init = d.Client().InitializeAsync();
    d.RunUntilDone(init);
    ASSERT_TRUE(init.IsFailed());
    EXPECT_NE(FailureText(init.Failure()).find("Connection refused"), std::string::npos) << FailureText(init.Failure());
  }
  {
    int port = 0;
    const int silent = ListenerThatNeverAnswers(port);
    Device d;
    engine::World::Scope scope(d.world);
    d.Client().SetConfiguredUrl("http://127.0.0.1:" + std::to_string(port));
    // The cap of 0.5 s lies well below the 3 s that the frames may run, so the task is ended by
    // the client's own timeout and not left undone by the loop.
    d.Client().SetCallCap(0.5);
    auto init = d.Client().InitializeAsync();
    d.RunUntilDone(init, 3.0);
    ASSERT_TRUE(init.IsFailed());
    const std::string text = FailureText(init.Failure());
    EXPECT_NE(text.find("ServicesRequestFailure"), std::string::npos) << text;
    EXPECT_NE(text.find("timed out"), std::string::npos) << text;
    close(silent);
  }
  {
    Device d;
    engine::World::Scope scope(d.world);
    // One address for each kind of mistake: a scheme other than http, a path after the host, a
    // port above 65535, and text with no scheme at all.
    for (const char* bad : {"ftp://x", "http://host/path", "http://a:99999", "nonsense"}) {
      d.Client().SetConfiguredUrl(bad);
      auto init = d.Client().InitializeAsync();
      d.RunUntilDone(init);
      EXPECT_TRUE(init.IsFailed()) << bad;
    }
  }
}

// A listener whose queue is full: a connect to it hangs until its own timeout.
int ListenerThatNeverAccepts(int& port, int& filler) {
  // Calling listen again with a backlog of 0 shrinks the queue of the same socket. On Linux one
  // finished connection still fits, and filler takes that place, so a later connect gets no answer
  // to its handshake. filler must stay open for as long as the blockage is needed, and the caller
  // closes both descriptors.
  int fd = ListenerThatNeverAnswers(port);
  listen(fd, 0);
  filler = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

// Letting go of the HTTP layer never holds the frame, whether its call is still connecting or
// waiting for an answer, and the call fails at the next frame instead of at its cap.
TEST(ServicesClientFailures, DestroyingTheHttpLayerMidCallLetsGoAtOnceAndFailsTheCall) {
  for (const bool connecting : {true, false}) {
    SCOPED_TRACE(connecting ? "connecting" : "waiting for the answer");
    // filler stays -1 when only the silent listener is used, which tells the clean-up at the end
    // that there is nothing more to close.
    int port = 0, filler = -1;
    const int listener = connecting ? ListenerThatNeverAccepts(port, filler) : ListenerThatNeverAnswers(port);
    Device d;
    engine::World::Scope scope(d.world);
    ServicesUrl url;
    std::string error;
    ASSERT_TRUE(ParseServicesUrl("http://127.0.0.1:" + std::to_string(port), url, error)) << error;
    auto http = std::make_unique<ServicesHttp>(url);
    engine::Task<HttpReply> call = http->Send("GET", "/v1/health", "", "");
    // Gives the call 0.3 s to reach the connecting or waiting stage; the check that follows makes
    // sure that it has not ended by itself.
    d.RunFor(0.3);
    ASSERT_FALSE(call.IsDone());
    const auto before = Clock::now();
    http.reset();
    // Measures the destructor alone. Joining a worker stuck in connect or read would hold the
    // thread far longer than a quarter of a second.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - before).count(), 0.25);
    // The task outlives the layer that made it. Half a second of frames is enough for the
    // cancellation to arrive.
    d.RunUntilDone(call, 0.5);
    ASSERT_TRUE(call.IsFailed());
    const std::string text = FailureText(call.Failure());
    EXPECT_NE(text.find("canceled"), std::string::npos) << text;
    close(listener);
    if (filler >= 0) close(filler);
  }
}

TEST(ServicesClientFailures, AWorldTornDownMidCallEndsWithinASecond) {
  for (const bool connecting : {false, true}) {
    SCOPED_TRACE(connecting ? "connecting" : "waiting for the answer");
    int port = 0, filler = -1;
    const int silent = connecting ? ListenerThatNeverAccepts(port, filler) : ListenerThatNeverAnswers(port);
    // The clock starts before the Device is built and stops after the inner block has destroyed
    // it. Of the 1.6 s allowed, 0.2 s is spent running frames, which leaves 1.4 s for set-up and
    // teardown together.
    const auto start = Clock::now();
    {
      Device d;
      engine::World::Scope scope(d.world);
      d.Client().SetConfiguredUrl("http://127.0.0.1:" + std::to_string(port));
      auto init = d.Client().InitializeAsync();
      d.RunFor(0.2);
      EXPECT_FALSE(init.IsDone());
    }
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.6);
    close(silent);
    if (filler >= 0) close(filler);
  }
}

}  // namespace
