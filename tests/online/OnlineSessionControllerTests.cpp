// The session controller on the manual clock: two worlds over the in-memory network (a remote
// host the test world joins, or the test world hosting), a scriptable session service and a
// signed-in services fake. Failures, host loss, leave, the fence's drain and quick play.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "game/app/StateLineProbe.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/online/OnlineServiceRequests.h"
#include "game/online/OnlineServicesGate.h"
#include "game/online/OnlineSessionController.h"
#include "game/online/QuickPlayRules.h"
#include "game/online/RelayRecoveryRules.h"
#include "game/shell/OnlineSessionIntent.h"
#include "services/client/ServicesFailure.h"
#include "tests/netmatch/NetmatchPeers.h"
#include "tests/online/FakeSessionService.h"

namespace onlinetest {
namespace {

using game::OnlineMenuState;
using game::OnlineServiceError;
using game::OnlineSessionController;
using services::SessionFailure;
using services::SessionFailureCode;
using Status = game::NetworkGameBootstrap::ConnectionStatus;

// Already initialised and signed in by default, so the gate adds no wait and the tests measure the
// controller's own delays. SignInAnonymouslyAsync ends well but leaves signedIn as it was; a test
// that wants a refusal clears both flags before the request starts.
struct SignedIn final : game::IOnlineServicesPlatform {
  bool hasSignIn = true;
  bool signedIn = true;
  bool IsInitialized() const override { return true; }
  engine::Task<void> InitializeAsync() override { return Done(); }
  bool HasSignInService() const override { return hasSignIn; }
  bool IsSignedIn() const override { return signedIn; }
  std::string PlayerId() const override { return "player-me"; }
  engine::Task<void> SignInAnonymouslyAsync() override { return Done(); }
  static engine::Task<void> Done() {
    engine::TaskSource<void> s;
    s.TrySetValue();
    return s.GetTask();
  }
};

// Answers the two server calls from its flags and counts them. The base versions are not called,
// so no bots are added and no match is started by them; the tests look at whether and how often
// the controller asked.
class TestDirector final : public game::NetworkMatchDirector {
 public:
  bool fills = true, starts = true;
  int fillCalls = 0, startCalls = 0;
  bool ServerFillQuickPlayRosterWithBots() override {
    ++fillCalls;
    return fills;
  }
  bool ServerTryStartMatch() override {
    ++startCalls;
    return starts;
  }
};

// Two peers share one in-memory network: the controller lives in "me", and "remote" is the host it
// joins. World::Current() and the online statics are used inside me.Enter(), so a test that
// touches them directly must open that scope first. In, Join and the small query helpers open it
// themselves.
struct SessionFixture : ::testing::Test {
  nettest::NetHarness net{nettest::TransportKind::Memory};
  nettest::GamePeer remote = nettest::AddGamePeer(net, "remote");
  nettest::GamePeer me = nettest::AddGamePeer(net, "me");
  std::shared_ptr<SignedIn> platform = std::make_shared<SignedIn>();
  std::shared_ptr<FakeSessionService> service = std::make_shared<FakeSessionService>();
  // Both references are empty until AddController runs, so C() and director must not be used
  // before it.
  engine::Ref<OnlineSessionController> controller;
  engine::Ref<TestDirector> director;
  std::vector<std::string> warnings;
  int stateChanges = 0;

  // Without the main menu a leave's scene change is refused and the scene stays.
  virtual bool HasMainMenu() const { return true; }

  // The platform and the session service are in place before a controller exists, because the
  // controller may begin a request on its first frame. The warning handler is hooked up here too,
  // so warnings from that first request are counted.
  void SetUp() override {
    auto scope = me.Enter();
    game::OnlineServicesGate::SetPlatform(platform);
    game::OnlineSessionServices::Set(service);
    if (HasMainMenu()) engine::World::Current().Scenes().Register("MainMenu", [](engine::Scene&) {});
    engine::World::Current().GetLog().MessageReceived.Subscribe(
        [this](const std::string& text, const std::string&, engine::LogType type) {
          if (type == engine::LogType::Warning) warnings.push_back(text);
        });
    // Takes the place of the relay: when the fake service opens a session, this starts the
    // matching peer. Hosting starts "me"; joining first brings up the remote host, unless it
    // already listens from an earlier join, and then starts "me" as its client. Tests replace it
    // when a join should reach nobody.
    service->startPeer = [this](bool asHost) {
      if (asHost) {
        net.StartHost(*me.peer);
      } else {
        if (!remote.M().IsListening()) net.StartHost(*remote.peer);
        net.StartClient(*me.peer);
      }
    };
  }

  // Adds the controller (it starts the recorded intent on its first frame).
  void AddController() {
    // Both components go on the entity that owns the network manager. The subscription is made
    // before another frame runs, so stateChanges also counts the changes of a request taken from
    // the intent.
    auto scope = me.Enter();
    engine::Entity& network = me.M().Owner();
    director = &network.Add<TestDirector>();
    controller = &network.AddWith<OnlineSessionController>([&](OnlineSessionController& c) { c.Configure(&me.B()); });
    controller->StateChanged.Subscribe([this] { ++stateChanges; });
  }
  OnlineSessionController& C() { return *controller; }
  // Calls a request method given by member pointer, with the world entered just for the call. The
  // request then moves on while Run advances the frames, so a test may drop the returned task and
  // watch the state instead.
  template <class T>
  engine::Task<T> In(engine::Task<T> (OnlineSessionController::*call)()) {
    auto scope = me.Enter();
    return (C().*call)();
  }
  engine::Task<bool> Join(const std::string& code) {
    auto scope = me.Enter();
    return C().JoinPrivateRoomAsync(code);
  }
  void Run(double seconds) { net.RunFor(seconds); }
  double Now() {
    auto scope = me.Enter();
    return engine::World::Current().GetTime().UnscaledTimeAsDouble();
  }
  bool CanRetry() {
    auto scope = me.Enter();
    return C().CanRetryRequest();
  }
  // A peer that is still shutting down counts as running. Tests that expect false therefore run
  // the network for a while after the failure or the leave.
  bool MyPeerRunning() { return me.M().IsListening() || me.M().IsShuttingDown(); }
  // Counts leaves and deletes that have not ended. HasPending is wider: it is also true while a
  // create that was given up on has yet to answer.
  int Pending() {
    auto scope = me.Enter();
    return game::OnlineServiceRequests::Current().pendingTeardowns;
  }
  bool HasPending() {
    auto scope = me.Enter();
    return game::OnlineServiceRequests::HasPendingServiceRequest();
  }
  std::string ActiveScene() {
    auto scope = me.Enter();
    return engine::World::Current().Scenes().ActiveSceneName();
  }
  // Counts the warnings that contain the text anywhere, so a prefix such as "[OnlineSession] "
  // picks out one source.
  int WarningsWith(const std::string& text) const {
    return static_cast<int>(std::count_if(warnings.begin(), warnings.end(),
                                          [&](const std::string& w) { return w.find(text) != std::string::npos; }));
  }
  // Gives the newest session, so after a retry or a new search it names another one than before.
  // The list must not be empty. Tests that follow one session across such a change keep their own
  // reference or shared pointer.
  FakeSession& Last() { return *service->sessions.back(); }
  // Quick-play host with its hub spawned: a create after three empty searches.
  void StartQuickPlayHost(int players) {
    for (int i = 0; i < 3; ++i) service->matchmakeReplies.push_back(Reply::Failing(SessionFailure(SessionFailureCode::SessionNotFound, "session not found")));
    // The player count is set before the session exists, since the countdown reads it as soon as
    // the hub is up: 1 starts it at 15 seconds, 4 ends it at once.
    service->shape = [players](FakeSession& s) { s.players = players; };
    AddController();
    In(&OnlineSessionController::QuickPlayAsync);
    ASSERT_TRUE(net.RunUntil([&] { return me.M().IsHost(); }, 5.0));
    // The hub is spawned by the test once "me" hosts. The short run after it lets the controller
    // see the hub and take its first countdown step.
    ASSERT_NE(nettest::SpawnHub(me), nullptr);
    Run(0.1);
  }
};

// ---- Private rooms -----------------------------------------------------------------------------

TEST_F(SessionFixture, JoinFromTheIntentUsesTheNormalisedCodeAndConnects) {
  {
    auto scope = me.Enter();
    // The blank is dropped and the letters are raised, so "ab c234" reaches the service as
    // "ABC234".
    game::OnlineSessionIntent::SetJoin("ab c234");
  }
  AddController();
  Run(0.05);
  {
    auto scope = me.Enter();
    // The intent is cleared once it has been read; left in place, it would begin the same join
    // again for a later controller.
    EXPECT_EQ(game::OnlineSessionIntent::Action(), game::OnlineSessionAction::None) << "taken at once";
    EXPECT_TRUE(game::OnlineSessionIntent::JoinCode().empty());
  }
  ASSERT_EQ(service->calls.size(), 1u);
  EXPECT_EQ(service->calls[0].what, "join ABC234");
  ASSERT_TRUE(net.RunUntil([&] { return C().State() == OnlineMenuState::Connected; }, 5.0));
  EXPECT_TRUE(me.M().IsConnectedClient());
  EXPECT_TRUE(C().IsRelaySessionActive());
  EXPECT_EQ(C().LocalState().SessionCode(), "ABC234");
  EXPECT_FALSE(C().LocalState().IsSessionHost());
  // The number of handlers the controller has on the session's events. Other tests expect 0 after
  // a leave or a loss, so a new event hook must be both counted here and released there.
  EXPECT_EQ(Last().Subscribers(), 5);
  EXPECT_GT(stateChanges, 0);
  EXPECT_TRUE(C().UserMessage().empty());
}

TEST_F(SessionFixture, CreateAsksForTheFourSeatPrivateRoomAndHosts) {
  AddController();
  engine::Task<bool> create = In(&OnlineSessionController::CreatePrivateRoomAsync);
  ASSERT_TRUE(net.RunUntil([&] { return create.IsDone(); }, 5.0));
  EXPECT_TRUE(create.Value());
  EXPECT_EQ(C().State(), OnlineMenuState::Connected);
  EXPECT_TRUE(me.M().IsHost());
  // The request is read from the fake's call record. The private room has two properties, against
  // the five of a quick play session, and asks for the relay.
  const auto& o = service->calls.at(0).options;
  EXPECT_EQ(o.session.name, "OrvelleSkorrun Private Room");
  EXPECT_EQ(o.session.maxPlayers, 4);
  EXPECT_TRUE(o.session.isPrivate);
  EXPECT_FALSE(o.session.isLocked);
  EXPECT_TRUE(o.useRelay);
  ASSERT_EQ(o.session.properties.size(), 2u);
  EXPECT_EQ(o.session.properties[0].key, "mode");
  EXPECT_EQ(o.session.properties[0].value, "OrvelleSurvival");
  EXPECT_EQ(o.session.properties[1].key, "map");
  EXPECT_TRUE(C().LocalState().IsSessionHost());
  // The label counts from one while ids count from zero, so participant 2 is shown as "P3".
  EXPECT_EQ(C().DisplayLabel(game::ParticipantId(2)), std::optional<std::string>("P3"));
}

// Each failure of a private request: state, error, message, what was torn down, one warning.
struct FailureCase {
  const char* name;
  bool create;
  std::string code;
  // Runs inside the world of "me" and before the controller is added. Left empty when the request
  // itself is enough to fail, as with the blank code.
  std::function<void(SessionFixture&)> arrange;
  // Seconds by which the request must have ended. Above 10, it must also still be open one second
  // earlier: 20.5 means open at 19.5 and ended at 20.5.
  double runSeconds;
  OnlineServiceError error;
  // Null means the exact wording is not checked, just that there is some.
  const char* message;
  int leaves, deletes;
  bool calledService;
  bool warned;
  // False where something still stands in the way, or where no usable request was stored, as with
  // a blank code.
  bool canRetry = true;
};

// The parameter is an index into Cases(), so the range given at the instantiation must cover the
// rows of that table.
class PrivateFailures : public SessionFixture, public ::testing::WithParamInterface<int> {};

// The table is a local static, built on first use. The name generator also reads it while the
// tests are being registered, when a global in another place might not be built yet.
const std::vector<FailureCase>& Cases() {
  // The counts follow from how far a request gets. Without a session there is nothing to leave or
  // delete, as in FencedTimeOut, where the create never answers and retry stays refused. When the
  // session exists but no peer comes up, the guest leaves it once and the host deletes it once.
  // RelayPreparationRefused starts a direct host beforehand, so the controller gives up without
  // calling the service.
  static const std::vector<FailureCase> cases = {
      {"ServicesRefusedTwice", true, "", [](SessionFixture& f) { f.platform->signedIn = false; f.platform->hasSignIn = false; }, 1.0,
       OnlineServiceError::AuthenticationFailed, nullptr, 0, 0, false, false},
      {"BlankCode", false, "  \t ", {}, 0.5, OnlineServiceError::RoomNotFound, "ROOM NOT FOUND", 0, 0, false, false, false},
      {"RelayPreparationRefused", true, "", [](SessionFixture& f) { ASSERT_TRUE(f.me.B().StartHost()); }, 0.5,
       OnlineServiceError::NetworkStartFailed, "COULD NOT CONNECT", 0, 0, false, false, false},
      {"FencedTimeOut", true, "", [](SessionFixture& f) { f.service->createReplies.push_back(Reply::Never()); }, 20.5,
       OnlineServiceError::ConnectionTimedOut, "CONNECTION TIMED OUT", 0, 0, true, true, false},
      {"NotFound", false, "ZZZ999",
       [](SessionFixture& f) { f.service->joinReplies.push_back(Reply::Failing(SessionFailure(SessionFailureCode::SessionNotFound, "session not found"))); },
       0.5, OnlineServiceError::RoomNotFound, "ROOM NOT FOUND", 0, 0, true, true},
      {"Full", false, "ABC234",
       [](SessionFixture& f) { f.service->joinReplies.push_back(Reply::Failing(SessionFailure(SessionFailureCode::InvalidOperation, "Session is full."))); },
       0.5, OnlineServiceError::RoomFull, "ROOM IS FULL", 0, 0, true, true},
      {"Closed", false, "ABC234",
       [](SessionFixture& f) { f.service->joinReplies.push_back(Reply::Failing(SessionFailure(SessionFailureCode::InvalidOperation, "Session closed."))); },
       0.5, OnlineServiceError::RoomClosed, nullptr, 0, 0, true, true},
      {"RateLimited", false, "ABC234",
       [](SessionFixture& f) { f.service->joinReplies.push_back(Reply::Failing(SessionFailure(SessionFailureCode::RateLimitExceeded, "rate limit exceeded"))); },
       0.5, OnlineServiceError::ServiceUnavailable, "ONLINE SERVICES UNAVAILABLE", 0, 0, true, true},
      {"Unreachable", false, "ABC234",
       [](SessionFixture& f) { f.service->joinReplies.push_back(Reply::Failing(services::ServicesRequestFailure("Connection refused"))); },
       0.5, OnlineServiceError::NoConnection, "NO INTERNET CONNECTION", 0, 0, true, true},
      {"PeerNeverUp", false, "ABC234", [](SessionFixture& f) { f.service->startsPeer = false; }, 15.5,
       OnlineServiceError::ConnectionTimedOut, "CONNECTION TIMED OUT", 1, 0, true, false},
      {"HostPeerNeverUp", true, "", [](SessionFixture& f) { f.service->startsPeer = false; }, 15.5,
       OnlineServiceError::ConnectionTimedOut, "CONNECTION TIMED OUT", 0, 1, true, false},
  };
  return cases;
}

TEST_P(PrivateFailures, EndInErrorWithOneMessage) {
  const FailureCase& c = Cases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.name);
  if (c.arrange) {
    auto scope = me.Enter();
    c.arrange(*this);
  }
  AddController();
  engine::Task<bool> request = c.create ? In(&OnlineSessionController::CreatePrivateRoomAsync) : Join(c.code);
  // Nothing ends early: a timed failure holds until its limit.
  if (c.runSeconds > 10.0) {
    // Stops one second short of the limit. A request that ended here would have failed for some
    // other reason than its time limit.
    Run(c.runSeconds - 1.0);
    EXPECT_FALSE(request.IsDone());
    EXPECT_NE(C().State(), OnlineMenuState::Error);
    Run(1.0);
  } else {
    Run(c.runSeconds);
  }
  ASSERT_TRUE(request.IsDone());
  EXPECT_FALSE(request.Value());
  EXPECT_EQ(C().State(), OnlineMenuState::Error);
  EXPECT_EQ(C().LastError(), c.error);
  if (c.message) {
    EXPECT_EQ(C().UserMessage(), c.message);
  }
  EXPECT_FALSE(C().UserMessage().empty());
  EXPECT_EQ(!service->calls.empty(), c.calledService);
  int leaves = 0, deletes = 0;
  // Summed over all sessions, since several rows fail before any session exists and Last() would
  // have nothing to return.
  for (auto& s : service->sessions) {
    leaves += s->leaves;
    deletes += s->deletes;
  }
  EXPECT_EQ(leaves, c.leaves);
  EXPECT_EQ(deletes, c.deletes);
  // Time for the network to finish its shutdown, which goes on after the request has ended.
  Run(0.6);
  // The exception is the row that started a direct host itself: that peer is not the controller's,
  // and it keeps running.
  if (c.error != OnlineServiceError::NetworkStartFailed) {
    EXPECT_FALSE(MyPeerRunning()) << "the network is stopped";
  }
  // The addition comes before the comparison, so this asks whether either source warned at all.
  // The next check then holds the controller's own warnings to one.
  EXPECT_EQ(WarningsWith("[OnlineSession] ") + WarningsWith("[OnlineServices] ") > 0, c.warned);
  EXPECT_LE(WarningsWith("[OnlineSession] "), 1);
  // No retry while the fence still drains the request or a direct peer runs.
  EXPECT_EQ(CanRetry(), c.canRetry);
}

// Eleven rows, indexes 0 to 10. A new row in Cases() runs only if the upper bound is raised with
// it.
INSTANTIATE_TEST_SUITE_P(Table, PrivateFailures, ::testing::Range(0, 11),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(Cases()[static_cast<std::size_t>(info.param)].name); });

TEST_F(SessionFixture, RetryRejoinsWithTheStoredCodeButNotWhileATeardownIsCounted) {
  service->joinReplies.push_back(Reply::Failing(SessionFailure(SessionFailureCode::SessionNotFound, "session not found")));
  AddController();
  Join(" abc 234");
  Run(0.3);
  ASSERT_EQ(C().State(), OnlineMenuState::Error);
  {
    auto scope = me.Enter();
    // Raising the counter by hand stands for a teardown in progress. RetryLastRequest must then do
    // nothing, which the unchanged call count shows, and the counter is put back before the real
    // retry.
    ++game::OnlineServiceRequests::Current().pendingTeardowns;
    EXPECT_FALSE(C().CanRetryRequest());
    C().RetryLastRequest();
    --game::OnlineServiceRequests::Current().pendingTeardowns;
  }
  Run(0.1);
  EXPECT_EQ(service->calls.size(), 1u);
  {
    auto scope = me.Enter();
    ASSERT_TRUE(C().CanRetryRequest());
    C().RetryLastRequest();
  }
  ASSERT_TRUE(net.RunUntil([&] { return C().State() == OnlineMenuState::Connected; }, 5.0));
  ASSERT_EQ(service->calls.size(), 2u);
  // The retry uses the stored, normalised code: " abc 234" was typed and "ABC234" is sent again.
  EXPECT_EQ(service->calls[1].what, "join ABC234");
}

// A failure's message stays only until the next request begins: RETRY clears it at once, and
// the room that follows shows none.
struct RetryCase {
  const char* name;
  bool create;
};

// GoogleTest finds this by argument-dependent lookup. Without it a parameter is printed as raw
// bytes, which here include a pointer that can differ from run to run.
void PrintTo(const RetryCase& c, std::ostream* out) { *out << c.name; }

class RetryAfterFailure : public SessionFixture, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryAfterFailure, ClearsTheMessageAsTheRequestBegins) {
  const RetryCase& c = GetParam();
  auto& replies = c.create ? service->createReplies : service->joinReplies;
  // One scripted failure is queued, so the first request uses it up and the retry gets the fake's
  // normal, successful answer.
  replies.push_back(Reply::Failing(services::ServicesRequestFailure("Connection refused")));
  AddController();
  if (c.create) {
    In(&OnlineSessionController::CreatePrivateRoomAsync);
  } else {
    Join("ABC234");
  }
  Run(0.6);
  ASSERT_EQ(C().State(), OnlineMenuState::Error);
  ASSERT_EQ(C().UserMessage(), "NO INTERNET CONNECTION");
  {
    auto scope = me.Enter();
    ASSERT_TRUE(C().CanRetryRequest());
    C().RetryLastRequest();
  }
  // Checked with no frame in between: state and message must change inside RetryLastRequest
  // itself, not on the next update.
  EXPECT_NE(C().State(), OnlineMenuState::Error);
  EXPECT_EQ(C().UserMessage(), "") << "stale as soon as the retry begins";
  ASSERT_TRUE(net.RunUntil([&] { return C().State() == OnlineMenuState::Connected; }, 5.0));
  EXPECT_EQ(C().UserMessage(), "");
  EXPECT_EQ(service->calls.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, RetryAfterFailure,
                         ::testing::Values(RetryCase{"Create", true}, RetryCase{"Join", false}),
                         [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

// ---- Host loss ---------------------------------------------------------------------------------

struct LossCase {
  const char* name;
  // Runs with the world of "me" entered and the session connected. HostGone enters the remote's
  // world on top of that to shut the host down there.
  std::function<void(SessionFixture&)> trigger;
  OnlineServiceError error;
  const char* message;
};

const std::vector<LossCase>& LossCases() {
  // The rows cover three sources of a loss: events of the session, the end of the network
  // connection, and an error line in the engine log. The log row needs the world of "me" to be
  // current, as that is where the line is written.
  static const std::vector<LossCase> cases = {
      {"Deleted", [](SessionFixture& f) { f.Last().deleted.Invoke(); }, OnlineServiceError::SessionEnded, "SESSION ENDED"},
      {"Removed", [](SessionFixture& f) { f.Last().removed.Invoke(); }, OnlineServiceError::SessionEnded, "SESSION ENDED"},
      {"HostChanged", [](SessionFixture& f) { f.Last().hostChanged.Invoke(); }, OnlineServiceError::HostDisconnected, "HOST DISCONNECTED"},
      {"HostGone", [](SessionFixture& f) { auto s = f.remote.Enter(); f.remote.M().Shutdown(); }, OnlineServiceError::HostDisconnected, "HOST DISCONNECTED"},
      {"RelayRefused", [](SessionFixture&) { engine::Log::Error(std::string(game::RelayRecoveryRules::AllocationMismatchMessage)); },
       OnlineServiceError::RelayConnectionFailed, "COULD NOT CONNECT"},
  };
  return cases;
}

// The parameter pairs a row of LossCases() with a flag for quick play, so five rows give ten
// tests.
class HostLoss : public SessionFixture, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(HostLoss, IsHandledOnceAndQuickPlaySearchesAgain) {
  const LossCase& c = LossCases()[static_cast<std::size_t>(std::get<0>(GetParam()))];
  const bool quickPlay = std::get<1>(GetParam());
  SCOPED_TRACE(c.name);
  AddController();
  if (quickPlay) {
    // The found session is made public, as quick play's own sessions are.
    service->shape = [](FakeSession& s) { s.isPrivate = false; };
    // The first search joins. The searches after the loss never answer, which holds the controller
    // in its new search long enough to be checked.
    service->matchmakeReplies.push_back(Reply::Ok());
    // The re-queue finds nothing for a while.
    for (int i = 0; i < 3; ++i) service->matchmakeReplies.push_back(Reply::Never());
    In(&OnlineSessionController::QuickPlayAsync);
  } else {
    Join("ABC234");
  }
  // Both the connection and the state machine are awaited, because a quick play guest need not
  // reach the state Connected that a private room ends in.
  ASSERT_TRUE(net.RunUntil([&] { return me.M().IsConnectedClient() && C().StateMachine().IsInSession(); }, 5.0));
  Run(0.2);
  ASSERT_EQ(C().UserMessage(), "");
  // Taken now, while this is the newest session; the checks below must stay with the one that was
  // lost.
  FakeSession& bound = Last();
  // Every message the screens could see, in order, without repeats.
  std::vector<std::string> messages;
  // Repeats in a row are dropped, so the list shows what the player would read and in which order,
  // however often StateChanged is raised.
  controller->StateChanged.Subscribe([&] {
    if (!C().UserMessage().empty() && (messages.empty() || messages.back() != C().UserMessage())) {
      messages.push_back(C().UserMessage());
    }
  });
  {
    auto scope = me.Enter();
    c.trigger(*this);
  }
  ASSERT_TRUE(net.RunUntil([&] { return C().LastError() == c.error; }, 1.0));
  // Second signals change nothing.
  {
    // Several signals of one loss may arrive together in practice. The ones after the first must
    // not alter the error, leave a second time or add a message.
    auto scope = me.Enter();
    bound.deleted.Invoke();
    bound.hostChanged.Invoke();
    engine::Log::Error(std::string(game::RelayRecoveryRules::AllocationMismatchMessage));
  }
  Run(2.5);
  EXPECT_EQ(C().LastError(), c.error);
  // A guest leaves the lost session exactly once and does not delete it, and the handlers are
  // gone, so later events of that session reach nobody.
  EXPECT_EQ(bound.leaves, 1);
  EXPECT_EQ(bound.deletes, 0);
  EXPECT_EQ(bound.Subscribers(), 0);
  EXPECT_FALSE(MyPeerRunning());
  // A loss is shown to the player but not logged as a warning by the controller.
  EXPECT_EQ(WarningsWith("[OnlineSession] "), 0);
  // A private room ends here: one message, the error state, and the loss still marked as being
  // handled, with retry refused. Quick play goes on instead, so the mark must be cleared for a
  // loss of the next session to be seen.
  if (!quickPlay) {
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_EQ(C().State(), OnlineMenuState::Error);
    EXPECT_TRUE(C().IsHandlingHostLoss());
    EXPECT_FALSE(CanRetry());
  } else {
    // The second message depends on the cause: a refused relay gives the network-changed text, the
    // other four rows give the host-left text.
    const std::string requeue = c.error == OnlineServiceError::RelayConnectionFailed
                                    ? OnlineSessionController::NetworkChangedRequeueText
                                    : OnlineSessionController::HostLeftRequeueText;
    EXPECT_EQ(messages, (std::vector<std::string>{c.message, requeue}));
    EXPECT_FALSE(C().IsHandlingHostLoss());
    EXPECT_EQ(C().State(), OnlineMenuState::JoiningQuickPlay) << "searching again";
    // One search from the start and one after the loss; the second never answers, so no third
    // follows.
    EXPECT_EQ(std::count_if(service->calls.begin(), service->calls.end(), [](auto& k) { return k.what == "matchmake"; }), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Triggers, HostLoss, ::testing::Combine(::testing::Range(0, 5), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           // Test names must be unique and made of letters, digits or underscores,
                           // hence names such as "DeletedQuickPlay" built from the row and the
                           // flag.
                           return std::string(LossCases()[static_cast<std::size_t>(std::get<0>(info.param))].name) +
                                  (std::get<1>(info.param) ? "QuickPlay" : "PrivateRoom");
                         });

TEST_F(SessionFixture, AHostsOwnLossLeavesAndIgnoresHostChanges) {
  AddController();
  In(&OnlineSessionController::CreatePrivateRoomAsync);
  ASSERT_TRUE(net.RunUntil([&] { return C().State() == OnlineMenuState::Connected; }, 5.0));
  {
    auto scope = me.Enter();
    Last().hostChanged.Invoke();
  }
  Run(0.1);
  EXPECT_EQ(C().State(), OnlineMenuState::Connected) << "the original host ignores host changes";
  {
    auto scope = me.Enter();
    // The room is already gone when this event arrives, so the host takes the leave path;
    // RequestLeave in the same role would delete.
    Last().deleted.Invoke();
  }
  Run(0.1);
  EXPECT_EQ(C().UserMessage(), "SESSION ENDED");
  EXPECT_EQ(Last().leaves, 1);
  EXPECT_EQ(Last().deletes, 0) << "a host loss never deletes";
}

TEST_F(SessionFixture, TheRelayLineAsAWarningOrWithoutTheRelayDoesNothing) {
  AddController();
  Join("ABC234");
  ASSERT_TRUE(net.RunUntil([&] { return C().State() == OnlineMenuState::Connected; }, 5.0));
  {
    auto scope = me.Enter();
    // The matching text at warning level is no loss, and neither is the second text, given
    // straight to the handler as an error. Both must leave the connection and the message alone.
    engine::Log::Warning(std::string(game::RelayRecoveryRules::AllocationMismatchMessage));
    C().HandleEngineLog("relay: Received error message from relay: allocation id client mismatch.", "", engine::LogType::Error);
  }
  Run(0.1);
  EXPECT_EQ(C().State(), OnlineMenuState::Connected);
  EXPECT_TRUE(C().UserMessage().empty());
}

// A scripted copy's state lines (printed at each frame start, as the game does), in order.
std::vector<nlohmann::json> StateLinesOf(std::FILE* out) {
  // The file was just written, so it is rewound before reading. Each line must fit the buffer, as
  // a line read in two pieces would not parse.
  std::vector<nlohmann::json> lines;
  std::rewind(out);
  char buffer[4096];
  while (std::fgets(buffer, sizeof(buffer), out)) lines.push_back(nlohmann::json::parse(buffer));
  return lines;
}

// Back in the main menu after a failed join, the first line printed there describes the menu:
// the failed session's state and message went with its controller.
TEST_F(SessionFixture, TheFirstStateLineInTheMainMenuNoLongerCarriesTheFailure) {
  service->joinReplies.push_back(Reply::Failing(SessionFailure(SessionFailureCode::SessionNotFound, "session not found")));
  AddController();
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  game::StateLineProbe probe(out);
  // Prints before each frame of "me". The callback refers to the local probe, so it is taken off
  // again before the probe and its file go away.
  me.peer->app->BeforeFrame = [&] { probe.Emit(*me.peer->world); };
  Join("ABC234");
  Run(0.3);
  ASSERT_EQ(C().State(), OnlineMenuState::Error);
  {
    auto scope = me.Enter();
    // From the error state, back leads to the main menu. The scene change takes the controller
    // with it, so C() is not used after this.
    C().HandleAndroidBack();
  }
  ASSERT_TRUE(net.RunUntil([&] { return ActiveScene() == "MainMenu"; }, 3.0));
  Run(0.1);
  me.peer->app->BeforeFrame = nullptr;
  const std::vector<nlohmann::json> lines = StateLinesOf(out);
  std::fclose(out);
  // Shows first that the failure did reach the output; without this the empty fields checked below
  // would prove little.
  const auto failed = std::find_if(lines.begin(), lines.end(), [](const nlohmann::json& l) { return l["state"] == "Error"; });
  ASSERT_NE(failed, lines.end()) << "the failure was printed while it showed";
  EXPECT_FALSE((*failed)["status"].get<std::string>().empty());
  const auto menu = std::find_if(lines.begin(), lines.end(), [](const nlohmann::json& l) { return l["scene"] == "MainMenu"; });
  ASSERT_NE(menu, lines.end());
  EXPECT_TRUE((*menu)["state"].is_null()) << menu->dump();
  EXPECT_EQ((*menu)["status"], "") << menu->dump();
  EXPECT_TRUE((*menu)["code"].is_null()) << menu->dump();
  EXPECT_TRUE((*menu)["match"].is_null()) << menu->dump();
  // Counted from the first menu line to the end. More than one would mean a field still changed
  // after the scene was entered, for example a late clearing of the failure.
  EXPECT_EQ(std::count_if(menu, lines.end(), [](const nlohmann::json& l) { return l["scene"] == "MainMenu"; }), 1)
      << "one line for the menu, as nothing changes there";
}

// ---- Leave and the fence -----------------------------------------------------------------------

TEST_F(SessionFixture, LeaveDeletesAHostedRoomAndReturnsToThePlayScreen) {
  AddController();
  In(&OnlineSessionController::CreatePrivateRoomAsync);
  ASSERT_TRUE(net.RunUntil([&] { return C().State() == OnlineMenuState::Connected; }, 5.0));
  // Held by shared pointer so that its counts can be read after the controller is gone.
  std::shared_ptr<FakeSession> room = service->sessions.back();
  {
    auto scope = me.Enter();
    C().RequestLeave();
    C().RequestLeave();
  }
  ASSERT_TRUE(net.RunUntil([&] { return ActiveScene() == "MainMenu"; }, 3.0));
  Run(0.05);
  EXPECT_EQ(room->deletes, 1);
  EXPECT_EQ(room->leaves, 0);
  EXPECT_EQ(room->Subscribers(), 0);
  // Entered just for the last checks, which read the intent and the controller's static instance
  // in the world of "me".
  auto scope = me.Enter();
  EXPECT_TRUE(game::OnlineSessionIntent::ReturnToOnlineMenu());
  EXPECT_FALSE(HasPending());
  // The controller went with its scene, so the instance must be cleared; a stale pointer would be
  // found by the next code that asks for it.
  EXPECT_EQ(OnlineSessionController::Instance(), nullptr);
}

// The second of two leaves finds the first under way and begins nothing of its own: one leave
// raised, one delete, one trip to the Play screen (even after the network-stop wait a second
// leave would have ended with).
TEST_F(SessionFixture, ASecondLeaveWhileTheFirstIsUnderWayBeginsNothing) {
  AddController();
  In(&OnlineSessionController::CreatePrivateRoomAsync);
  ASSERT_TRUE(net.RunUntil([&] { return C().State() == OnlineMenuState::Connected; }, 5.0));
  std::shared_ptr<FakeSession> room = service->sessions.back();
  // Shared with the handler by value, because the subscription stays in the fixture's world and
  // may outlive the locals of this test.
  const auto menuLoads = std::make_shared<int>(0);
  const int before = stateChanges;
  {
    auto scope = me.Enter();
    engine::World::Current().Scenes().ActiveSceneChanged().Subscribe([menuLoads](const std::string&, const std::string& to) {
      if (to == "MainMenu") ++*menuLoads;
    });
    C().RequestLeave();
    // The first leave raises its change within the call, so a count taken right after it shows
    // whether the second call adds another.
    ASSERT_EQ(stateChanges, before + 1);
    ASSERT_EQ(C().State(), OnlineMenuState::Leaving);
    C().RequestLeave();
  }
  EXPECT_EQ(stateChanges, before + 1) << "the second leave raised nothing";
  ASSERT_TRUE(net.RunUntil([&] { return ActiveScene() == "MainMenu"; }, 3.0));
  // Waits past the full network-stop limit, so that a second leave, had one begun, would have had
  // time to load the menu again.
  Run(OnlineSessionController::StopWaitSeconds + 0.5);
  EXPECT_EQ(*menuLoads, 1);
  EXPECT_EQ(room->deletes, 1);
  EXPECT_EQ(room->leaves, 0);
}

TEST_F(SessionFixture, ADeleteThatNeverEndsStaysCountedInTheMainMenu) {
  // The delete is sent but gets no answer, so the leave has to go on without it.
  service->shape = [](FakeSession& s) { s.deleteReply = Reply::Never(); };
  AddController();
  In(&OnlineSessionController::CreatePrivateRoomAsync);
  ASSERT_TRUE(net.RunUntil([&] { return C().State() == OnlineMenuState::Connected; }, 5.0));
  std::shared_ptr<FakeSession> room = service->sessions.back();
  const double pressed = Now();
  {
    auto scope = me.Enter();
    C().RequestLeave();
  }
  // Still in the old scene at 1.5 seconds: the leave waits for the delete until its limit, about 2
  // seconds, and only then changes the scene.
  Run(1.5);
  EXPECT_NE(ActiveScene(), "MainMenu");
  ASSERT_TRUE(net.RunUntil([&] { return ActiveScene() == "MainMenu"; }, 3.0));
  EXPECT_NEAR(Now() - pressed, 2.0, 0.6);
  // The counter belongs to the world's service requests and not to the controller, so it outlives
  // the scene change and can refuse a new request from the menu.
  EXPECT_EQ(Pending(), 1);
  EXPECT_TRUE(HasPending());
  EXPECT_EQ(WarningsWith("[OnlineSession] TimeoutFailure"), 1);
  Run(5.0);
  EXPECT_TRUE(HasPending()) << "until the platform really ends the delete";
  {
    auto scope = me.Enter();
    // Completes the platform's own delete. This, and not the time limit, is what lowers the count.
    room->hanging.at(0).TrySetValue();
  }
  Run(0.1);
  EXPECT_EQ(Pending(), 0);
  EXPECT_FALSE(HasPending());
}

// With the scene change refused, the controller survives its leave, and the test can read its
// state while a late answer comes in.
struct NoMenuFixture : SessionFixture {
  bool HasMainMenu() const override { return false; }
};

TEST_F(NoMenuFixture, ALateSessionAfterALeaveIsDeletedAndLeavesNoPeerRunning) {
  // The create stays open when the player leaves, so at that moment there is no session to delete
  // yet.
  service->createReplies.push_back(Reply::Never());
  AddController();
  In(&OnlineSessionController::CreatePrivateRoomAsync);
  Run(0.5);
  {
    auto scope = me.Enter();
    C().RequestLeave();
  }
  Run(1.0);
  EXPECT_EQ(C().State(), OnlineMenuState::Leaving);
  EXPECT_TRUE(C().UserMessage().empty());
  EXPECT_TRUE(HasPending()) << "the fence drains the late request";
  // A fresh controller meanwhile cannot start: the pending request refuses the relay.
  engine::Ref<OnlineSessionController> fresh;
  {
    auto scope = me.Enter();
    engine::Entity& e = engine::World::Current().GetScene().CreateEntity("Fresh");
    // Shares the bootstrap of the first controller but sits on its own entity. Its refusal must
    // come from the pending request, as no peer is running at this point.
    fresh = &e.AddWith<OnlineSessionController>([&](OnlineSessionController& c) { c.Configure(&me.B()); });
  }
  engine::Task<bool> second;
  {
    auto scope = me.Enter();
    second = fresh->CreatePrivateRoomAsync();
  }
  Run(0.1);
  ASSERT_TRUE(second.IsDone());
  EXPECT_EQ(fresh->UserMessage(), "COULD NOT CONNECT");
  std::shared_ptr<FakeSession> late;
  {
    auto scope = me.Enter();
    // The service answers after the leave and, as a real one would, has a session and a started
    // host by then. Both must be undone although no request waits for them any longer: one delete,
    // then the network stops.
    late = service->CompleteHanging(true);
  }
  ASSERT_TRUE(late);
  ASSERT_TRUE(me.M().IsHost()) << "the late session started a peer";
  Run(1.0);
  EXPECT_EQ(late->deletes, 1);
  EXPECT_FALSE(MyPeerRunning());
  EXPECT_FALSE(HasPending());
  EXPECT_TRUE(C().UserMessage().empty());
}

// ---- Quick play --------------------------------------------------------------------------------

TEST_F(SessionFixture, ThreeEmptySearchesPauseThenCreateWithoutAPause) {
  for (int i = 0; i < 3; ++i) {
    service->matchmakeReplies.push_back(Reply::Failing(SessionFailure(SessionFailureCode::SessionNotFound, "session not found")));
  }
  AddController();
  std::vector<OnlineMenuState> states;
  // Keeps changes of state and drops plain repeats. The check at the end asks whether each
  // expected state was seen, not in which order.
  controller->StateChanged.Subscribe([&] {
    if (states.empty() || states.back() != C().State()) states.push_back(C().State());
  });
  In(&OnlineSessionController::QuickPlayAsync);
  ASSERT_TRUE(net.RunUntil([&] { return C().State() == OnlineMenuState::WaitingForQuickPlayPlayers && me.M().IsHost(); }, 5.0));
  ASSERT_EQ(service->calls.size(), 4u);
  // The pauses match RetryDelayMilliseconds: 250 to below 1100 ms after the first empty search and
  // 500 to below 1600 ms after the second. The added 0.05 s allows for the answer being noticed on
  // a later frame.
  const double first = service->calls[1].at - service->calls[0].at, second = service->calls[2].at - service->calls[1].at;
  EXPECT_GE(first, 0.25);
  EXPECT_LT(first, 1.1 + 0.05);
  EXPECT_GE(second, 0.5);
  EXPECT_LT(second, 1.6 + 0.05);
  EXPECT_EQ(service->calls[3].what, "create");
  EXPECT_LT(service->calls[3].at - service->calls[2].at, 0.05) << "no pause before the create";
  const auto& o = service->calls[3].options.session;
  EXPECT_EQ(o.name, "OrvelleSkorrun Quick Play");
  EXPECT_FALSE(o.isPrivate);
  const std::vector<OnlineMenuState> expected = {OnlineMenuState::SearchingQuickPlay, OnlineMenuState::JoiningQuickPlay,
                                                 OnlineMenuState::CreatingQuickPlaySession,
                                                 OnlineMenuState::WaitingForQuickPlayPlayers};
  for (OnlineMenuState s : expected) EXPECT_NE(std::find(states.begin(), states.end(), s), states.end()) << static_cast<int>(s);
}

TEST_F(SessionFixture, AReQueueNeverRejoinsTheLostSession) {
  // Every search offers the lost session, as the services do until its host's heartbeats lapse.
  service->shape = [](FakeSession& s) {
    // A guest's session gets the fixed id "lost" while a hosted one keeps its own, so the id tells
    // at the end which of the two was reached.
    s.isPrivate = false;
    if (!s.host) s.id = "lost";
  };
  // The first join reaches the remote host; the rejoins of the lost session reach nobody.
  int joins = 0;
  // Replaces the fixture's version, which would bring the remote host back up on a later join. The
  // counter is a local held by reference, so it is valid just while this test runs.
  service->startPeer = [this, &joins](bool asHost) {
    if (asHost) {
      net.StartHost(*me.peer);
    } else if (joins++ == 0) {
      net.StartHost(*remote.peer);
      net.StartClient(*me.peer);
    } else {
      net.StartClient(*me.peer);
    }
  };
  AddController();
  In(&OnlineSessionController::QuickPlayAsync);
  ASSERT_TRUE(net.RunUntil([&] { return me.M().IsConnectedClient() && C().StateMachine().IsInSession(); }, 5.0));
  {
    auto scope = remote.Enter();
    remote.M().Shutdown();
  }
  {
    auto scope = me.Enter();
    // The event begins the loss while the remote host is already down, so the new searches meet a
    // session that is offered but dead.
    Last().deleted.Invoke();
  }
  // Ends when "me" hosts a session of its own. The 15 seconds leave room for the searches and the
  // pauses between them.
  ASSERT_TRUE(net.RunUntil([&] { return C().Session() && C().LocalState().IsSessionHost() && me.M().IsHost(); }, 15.0))
      << static_cast<int>(C().State());
  EXPECT_NE(C().LocalState().SessionId(), "lost");
  EXPECT_EQ(C().State(), OnlineMenuState::WaitingForQuickPlayPlayers);
  // One search before the loss and three after it; each of the three offers the lost session again
  // and counts as empty.
  EXPECT_EQ(std::count_if(service->calls.begin(), service->calls.end(), [](auto& k) { return k.what == "matchmake"; }), 4);
  // The first session is the one that was lost and the last is the one "me" created. Those in
  // between were joined at the service by the new searches, and each must be left exactly once.
  for (std::size_t i = 1; i + 1 < service->sessions.size(); ++i) EXPECT_EQ(service->sessions[i]->leaves, 1) << i;
  EXPECT_EQ(C().UserMessage(), OnlineSessionController::HostLeftRequeueText);
  Run(1.0);
  // The network status may still hold the end of the old connection. It must not be taken for a
  // loss of the new session.
  EXPECT_EQ(C().State(), OnlineMenuState::WaitingForQuickPlayPlayers) << "no loss is seen in the stale status";
}

TEST_F(SessionFixture, ARateLimitEndsTheSearchAtOnceAndTheNoMatchTextCounts) {
  // The code says nothing here, so the text decides, after trimming and without regard to case. It
  // counts as an empty search and a second one follows.
  service->matchmakeReplies.push_back(Reply::Failing(SessionFailure(SessionFailureCode::Unknown, "  FAILED TO FIND ANY OPEN LOBBIES MATCHING THE SEARCH CRITERIA \t")));
  service->matchmakeReplies.push_back(Reply::Failing(SessionFailure(SessionFailureCode::RateLimitExceeded, "rate limit exceeded")));
  AddController();
  engine::Task<bool> qp = In(&OnlineSessionController::QuickPlayAsync);
  // Longer than the longest first pause of 1.1 seconds, so a third search would have had time to
  // show up in the call count.
  Run(3.0);
  ASSERT_TRUE(qp.IsDone());
  EXPECT_EQ(service->calls.size(), 2u) << "the no-match text searched again, the rate limit stopped";
  EXPECT_EQ(C().State(), OnlineMenuState::Error);
  EXPECT_EQ(C().UserMessage(), "ONLINE SERVICES UNAVAILABLE");
}

TEST_F(SessionFixture, AnIncompatibleSessionIsLeftWithTheVersionMessage) {
  service->shape = [](FakeSession& s) {
    s.isPrivate = false;
    // The public options have properties, so this empties the map. It is then filled with the full
    // valid set and one value is altered, which makes the version the sole difference.
    s.properties = game::QuickPlayRules::PublicSessionOptions().session.properties.empty()
                       ? s.properties
                       : std::map<std::string, services::SessionProperty>{};
    for (const auto& p : game::QuickPlayRules::PublicSessionOptions().session.properties) s.properties[p.key] = p;
    // Values are compared as text: "012" is not "12", though both are the same number.
    s.properties["protocolVersion"].value = "012";
  };
  AddController();
  In(&OnlineSessionController::QuickPlayAsync);
  Run(1.0);
  EXPECT_EQ(C().LastError(), OnlineServiceError::VersionMismatch);
  EXPECT_EQ(C().UserMessage(), "THIS ROOM USES A DIFFERENT GAME VERSION");
  EXPECT_EQ(Last().leaves, 1);
  EXPECT_FALSE(MyPeerRunning());
}

TEST_F(SessionFixture, QuickPlayWhileATeardownIsPendingIsRefused) {
  AddController();
  {
    auto scope = me.Enter();
    // Stands for an earlier leave that has not ended. The refusal must come before any call to the
    // service, and the counter is lowered again at the end.
    ++game::OnlineServiceRequests::Current().pendingTeardowns;
  }
  engine::Task<bool> qp = In(&OnlineSessionController::QuickPlayAsync);
  Run(0.1);
  EXPECT_EQ(C().UserMessage(), "ONLINE SERVICES UNAVAILABLE");
  EXPECT_TRUE(service->calls.empty());
  auto scope = me.Enter();
  --game::OnlineServiceRequests::Current().pendingTeardowns;
}

TEST_F(SessionFixture, TheHostCountsDownAndStartsWithBots) {
  StartQuickPlayHost(1);
  game::NetworkMatchHub* hub = nettest::HubOf(me);
  ASSERT_NE(hub, nullptr);
  // Seconds are rounded up. About 0.1 s after the start 14.9 s remain, shown as 15; nine seconds
  // later 5.9 s remain, shown as 6.
  EXPECT_EQ(hub->QuickPlaySeconds(), 15);
  Run(9.0);
  EXPECT_EQ(hub->QuickPlaySeconds(), 6);
  // A rise from 1 to 2 players starts the 15 seconds anew, while the fall back to 1 lets them run
  // on: one second later 14 is shown.
  Last().players = 2;  // an arrival restarts it
  Run(0.1);
  EXPECT_EQ(hub->QuickPlaySeconds(), 15);
  Last().players = 1;  // a departure does not
  Run(1.0);
  EXPECT_EQ(hub->QuickPlaySeconds(), 14);
  EXPECT_FALSE(C().QuickPlayAdmissionClosed());
  EXPECT_TRUE(game::QuickPlayRules::CanAcceptConnection(C().IsQuickPlay(), C().QuickPlayAdmissionClosed(), hub->Phase()));
  // About 13.9 seconds were left, so this run passes the end. Closing then locks the session,
  // saves its state, fills the roster and starts the match, each of the last two asked for once.
  Run(14.1);
  EXPECT_EQ(hub->QuickPlaySeconds(), 0);
  EXPECT_TRUE(C().QuickPlayAdmissionClosed());
  EXPECT_TRUE(C().CanStartQuickPlayGameplay());
  EXPECT_EQ(director->fillCalls, 1);
  EXPECT_EQ(director->startCalls, 1);
  EXPECT_TRUE(Last().locked);
  EXPECT_EQ(Last().properties.at("state").value, "Playing");
  // The property keeps index 5, its place in the public options, since searches filter by that
  // index.
  EXPECT_EQ(Last().properties.at("state").index, 5);
  EXPECT_EQ(C().State(), OnlineMenuState::StartingQuickPlayMatch);
  // The same question as before the countdown ended, now answered no, so that nobody enters a
  // match that is under way.
  EXPECT_FALSE(game::QuickPlayRules::CanAcceptConnection(C().IsQuickPlay(), C().QuickPlayAdmissionClosed(), hub->Phase()));
}

TEST_F(SessionFixture, FourPlayersEndTheCountdownAtOnce) {
  // Four is the full roster, so waiting longer could bring nobody in; the helper's 0.1 s run is
  // enough to start the match.
  StartQuickPlayHost(4);
  EXPECT_EQ(nettest::HubOf(me)->QuickPlaySeconds(), 0);
  EXPECT_EQ(director->startCalls, 1);
}

struct CloseCase {
  const char* name;
  // Runs after AddController, as two rows change the director, which does not exist before that.
  std::function<void(SessionFixture&)> arrange;
  double seconds;
  OnlineServiceError error;
  const char* message;
};

class CloseFailures : public SessionFixture, public ::testing::WithParamInterface<int> {};

const std::vector<CloseCase>& CloseCases() {
  // SaveTimesOut sets the shape anew and so repeats the four players that end the countdown at
  // once. Its 20.5 seconds cover the wait for the save; the other two rows fail as soon as the
  // director says no.
  static const std::vector<CloseCase> cases = {
      {"SaveTimesOut", [](SessionFixture& f) { f.service->shape = [](FakeSession& s) { s.players = 4; s.saveReply = Reply::Never(); }; }, 20.5,
       OnlineServiceError::ConnectionTimedOut, "CONNECTION TIMED OUT"},
      {"RosterNotFilled", [](SessionFixture& f) { f.director->fills = false; }, 0.5, OnlineServiceError::JoinFailed, "COULD NOT JOIN ROOM"},
      {"StartRefused", [](SessionFixture& f) { f.director->starts = false; }, 0.5, OnlineServiceError::JoinFailed, "COULD NOT JOIN ROOM"},
  };
  return cases;
}

TEST_P(CloseFailures, DeleteTheSessionAndStopTheNetwork) {
  const CloseCase& c = CloseCases()[static_cast<std::size_t>(GetParam())];
  for (int i = 0; i < 3; ++i) service->matchmakeReplies.push_back(Reply::Failing(SessionFailure(SessionFailureCode::SessionNotFound, "session not found")));
  // Set before arrange runs, which lets a row replace it.
  service->shape = [](FakeSession& s) { s.players = 4; };
  AddController();
  c.arrange(*this);
  In(&OnlineSessionController::QuickPlayAsync);
  ASSERT_TRUE(net.RunUntil([&] { return me.M().IsHost(); }, 5.0));
  std::shared_ptr<FakeSession> mine = service->sessions.back();
  ASSERT_NE(nettest::SpawnHub(me), nullptr);
  Run(c.seconds);
  Run(0.6);
  EXPECT_EQ(C().State(), OnlineMenuState::Error) << c.name;
  EXPECT_EQ(C().LastError(), c.error);
  EXPECT_EQ(C().UserMessage(), c.message);
  // The session is deleted and not left, because "me" created it. Left alone, a closed session
  // would stay at the service with no match behind it.
  EXPECT_EQ(mine->deletes, 1);
  EXPECT_FALSE(MyPeerRunning());
  EXPECT_EQ(WarningsWith("[OnlineSession] "), 1);
}

// Three rows, indexes 0 to 2; the bound must grow with the table.
INSTANTIATE_TEST_SUITE_P(Table, CloseFailures, ::testing::Range(0, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(CloseCases()[static_cast<std::size_t>(info.param)].name); });

TEST_F(SessionFixture, TeardownCountsFallOnlyWhenTheLeaveReallyEnds) {
  service->shape = [](FakeSession& s) { s.leaveReply = Reply::Never(); };
  AddController();
  Join("ABC234");
  ASSERT_TRUE(net.RunUntil([&] { return C().State() == OnlineMenuState::Connected; }, 5.0));
  std::shared_ptr<FakeSession> s = service->sessions.back();
  {
    auto scope = me.Enter();
    s->deleted.Invoke();
  }
  // Long past the wait for the leave, yet the count holds, since the platform has not answered.
  Run(3.0);
  EXPECT_EQ(Pending(), 1);
  {
    auto scope = me.Enter();
    // A leave that ends in failure also lowers the count: what matters is that it ended, not how.
    s->hanging.at(0).TrySetFailure(std::make_exception_ptr(services::ServicesRequestFailure("timed out")));
  }
  Run(0.1);
  EXPECT_EQ(Pending(), 0);
}

TEST_F(SessionFixture, QuitStopsTheNetworkWithoutLeaving) {
  AddController();
  In(&OnlineSessionController::CreatePrivateRoomAsync);
  ASSERT_TRUE(net.RunUntil([&] { return C().State() == OnlineMenuState::Connected; }, 5.0));
  {
    auto scope = me.Enter();
    // On quit the network is stopped and the event handlers are released, but no leave or delete
    // is sent.
    C().OnAppQuit();
  }
  Run(0.6);
  EXPECT_FALSE(MyPeerRunning());
  EXPECT_EQ(Last().leaves + Last().deletes, 0);
  EXPECT_EQ(Last().Subscribers(), 0);
}

// ---- Rules -------------------------------------------------------------------------------------

TEST(QuickPlayCountdown, RunsRestartsOnARiseAndEndsWithFour) {
  game::QuickPlayCountdown c;
  struct Step {
    bool host;
    int players;
    double now;
    int seconds;
    bool ended;
  };
  // One timeline for a single countdown. It starts at 100.0; the rise to two players at 109.0
  // moves the end to 124.0, so 123.5 shows 1 and 124.0 shows 0 and ends, and it stays ended.
  // Losing the host role, or 0 or 5 players, clears it to -1. Three players then start a fresh 15,
  // and the fourth ends it early at 125.5.
  const Step steps[] = {
      {true, 1, 100.0, 15, false}, {true, 1, 101.0, 14, false}, {true, 1, 109.0, 6, false},  {true, 2, 109.0, 15, false},
      {true, 1, 110.0, 14, false}, {true, 1, 123.5, 1, false},  {true, 1, 124.0, 0, true},   {true, 4, 124.0, 0, true},
      {false, 2, 125.0, -1, false}, {true, 0, 125.0, -1, false}, {true, 5, 125.0, -1, false}, {true, 3, 125.0, 15, false},
      {true, 4, 125.5, 0, true},
  };
  // Tick comes first, as SecondsRemaining reports the result of the latest tick.
  for (const Step& s : steps) {
    EXPECT_EQ(c.Tick(s.host, s.players, s.now), s.ended) << s.now;
    EXPECT_EQ(c.SecondsRemaining(), s.seconds) << s.now;
  }
  c.Reset();
  EXPECT_EQ(c.SecondsRemaining(), -1);
}

TEST(QuickPlayRules, SchemaFiltersAndCompatibility) {
  const auto o = game::QuickPlayRules::PublicSessionOptions();
  // Order matters as well as content: the index of a property is its position plus one, so "state"
  // has index 5.
  ASSERT_EQ(o.session.properties.size(), 5u);
  const char* keys[] = {"game", "mode", "protocolVersion", "buildVersion", "state"};
  const char* values[] = {"OrvelleSkorrun", "OrvelleSurvival", "12", "m26-2", "Waiting"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(o.session.properties[i].key, keys[i]);
    EXPECT_EQ(o.session.properties[i].value, values[i]);
    EXPECT_EQ(o.session.properties[i].index, i + 1);
  }
  const auto j = game::QuickPlayRules::JoinOptions();
  ASSERT_EQ(j.filters.size(), 7u);
  // The service must not create a session by itself; the controller does so after its third empty
  // search, with its own options.
  EXPECT_FALSE(j.createWhenNoneFound);
  EXPECT_EQ(j.filters[5].field, services::QuickJoinFilter::Field::AvailableSlots);
  EXPECT_EQ(j.filters[5].value, "0");
  EXPECT_EQ(j.filters[6].field, services::QuickJoinFilter::Field::IsLocked);
  EXPECT_EQ(j.filters[6].value, "false");

  std::map<std::string, services::SessionProperty> props;
  for (const auto& p : o.session.properties) props[p.key] = p;
  // The accepted call. The refusals below each change one argument or one property of it, so each
  // shows a single rule.
  EXPECT_TRUE(game::QuickPlayRules::IsCompatible(false, 4, &props));
  EXPECT_FALSE(game::QuickPlayRules::IsCompatible(true, 4, &props));
  EXPECT_FALSE(game::QuickPlayRules::IsCompatible(false, 3, &props));
  EXPECT_FALSE(game::QuickPlayRules::IsCompatible(false, 4, nullptr));
  // A missing state is accepted, unlike a wrong version or game name.
  auto withoutState = props;
  withoutState.erase("state");
  EXPECT_TRUE(game::QuickPlayRules::IsCompatible(false, 4, &withoutState));
  auto leadingZero = props;
  leadingZero["protocolVersion"].value = "012";
  EXPECT_FALSE(game::QuickPlayRules::IsCompatible(false, 4, &leadingZero));
  auto caseDiffers = props;
  caseDiffers["game"].value = "orvelleskorrun";
  EXPECT_FALSE(game::QuickPlayRules::IsCompatible(false, 4, &caseDiffers));
}

TEST(QuickPlayRules, NoMatchAdmissionAndRoster) {
  using R = game::QuickPlayRules;
  auto f = [](SessionFailureCode code, const char* text) { return std::make_exception_ptr(SessionFailure(code, text)); };
  EXPECT_FALSE(R::IsNoMatchingSession(nullptr));
  EXPECT_TRUE(R::IsNoMatchingSession(f(SessionFailureCode::SessionNotFound, "x")));
  EXPECT_TRUE(R::IsNoMatchingSession(f(SessionFailureCode::Unknown, " Failed to find any open lobbies matching the search criteria\n")));
  // The whole sentence is needed; its beginning alone does not count.
  EXPECT_FALSE(R::IsNoMatchingSession(f(SessionFailureCode::Unknown, "failed to find any open lobbies")));
  // The code outranks the text, so a rate limit stops the search even when worded like an empty
  // result.
  EXPECT_FALSE(R::IsNoMatchingSession(f(SessionFailureCode::RateLimitExceeded, "failed to find any open lobbies matching the search criteria")));
  // Another kind of failure does not count as an empty search, although its text names a missing
  // session.
  EXPECT_FALSE(R::IsNoMatchingSession(std::make_exception_ptr(services::ServicesRequestFailure("session not found"))));

  using game::RoundState;
  // Arguments are quick play, admission closed and phase. In quick play either a closed admission
  // or a running match refuses; outside it both are ignored.
  EXPECT_TRUE(R::CanAcceptConnection(false, true, RoundState::Playing)) << "a private room never refuses for this";
  EXPECT_TRUE(R::CanAcceptConnection(true, false, RoundState::Waiting));
  EXPECT_FALSE(R::CanAcceptConnection(true, true, RoundState::Waiting));
  EXPECT_FALSE(R::CanAcceptConnection(true, false, RoundState::Playing));
  EXPECT_STREQ(R::AdmissionClosedReason, "Quick Play match has started.");
  EXPECT_TRUE(R::HasFullRoster(4));
  // The roster must hold exactly four: five is refused just as three is.
  EXPECT_FALSE(R::HasFullRoster(3));
  EXPECT_FALSE(R::HasFullRoster(5));
  // The fixed seed makes the 200 draws per attempt the same on each run. Attempt 0 gives 250 to
  // 1099 ms and attempt 1 gives 500 to 1599 ms, the upper bound being excluded.
  engine::Random random(11);
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (int i = 0; i < 200; ++i) {
      const int ms = R::RetryDelayMilliseconds(attempt, random);
      EXPECT_GE(ms, 250 + 250 * attempt);
      EXPECT_LT(ms, 1100 + 500 * attempt);
    }
  }
}

}  // namespace
}  // namespace onlinetest
