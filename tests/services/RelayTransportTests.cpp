// The netcode layer over the services relay: a host and three members, one World each, through a
// real relay in this process; and the relay's own failure rules on a manual clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "services/client/RelayTransport.h"
#include "services/common/SecureRandom.h"
#include "services/server/MemorySessionStore.h"
#include "services/server/RelayServer.h"
#include "services/server/RelayToken.h"
#include "tests/netcode/NetHarness.h"

namespace {

using namespace services;
using nettest::NetHarness;
using nettest::Peer;
using nettest::TestPawn;

// One relay over an in-process store and a session of a host and three members pinned to it.
class RelayTransportTest : public ::testing::Test {
 protected:
  // Also called by hand in the test of ended bindings, so it replaces the relay and the session
  // outright and does not count on being the first call.
  void SetUp() override {
    RelayOptions o;
    o.instanceId = "relay-a";
    o.relaySecret = secret;
    relay = std::make_unique<RelayServer>(o, store);
    std::string error;
    ASSERT_TRUE(relay->Start(error)) << error;
    SessionOptions s;
    s.name = "Room";
    // Exactly the host and the three members joined below, so the session is full.
    s.maxPlayers = 4;
    session = *store.Create("host", s, relay->Pin(), 0).value;
    for (const char* m : {"p1", "p2", "p3"}) session = *store.JoinByCode(m, session.joinCode, 0).value;
  }

  // Builds the token from the member's nonce as the store holds it now, with the secret the relay
  // was started with.
  RelayCredentials Credentials(const std::string& player) {
    const Session s = *store.Get(session.id, player, 0).value;
    const SessionMember* m = s.FindMember(player);
    return {relay->PublicAddress(), s.allocationId, player, DeriveRelayToken(secret, s.allocationId, player, m->relayNonce)};
  }

  // A harness whose peers carry RelayTransports bound with their own player's credentials
  // (or those `credentials` names), on `clock` when given.
  void Prepare(NetHarness& net, std::function<double()> clock = {}) {
    // The harness calls this with each peer's name. An entry in `credentials` wins over freshly
    // derived ones, so a test sets its altered credentials before adding the peer. The lambda uses
    // the fixture, which outlives the harness because each test keeps that as a local.
    net.makeTransport = [this, clock](engine::Entity& e, const std::string& name) {
      auto& t = e.Add<RelayTransport>();
      auto it = credentials.find(name);
      t.SetRelay(it != credentials.end() ? it->second : Credentials(name));
      if (clock) t.SetClock(clock);
      transports[name] = engine::Ref<RelayTransport>(&t);
    };
  }

  // Picks out the lines RecordErrors wrote, without their prefix of seven characters: "error: x"
  // gives "x".
  static std::vector<std::string> Errors(Peer& p) {
    std::vector<std::string> out;
    for (const auto& line : p.log) {
      if (line.rfind("error: ", 0) == 0) out.push_back(line.substr(7));
    }
    return out;
  }
  // Must be called before the client starts, since a start that fails at once logs during that
  // call.
  static void RecordErrors(Peer& p) {
    Peer* raw = &p;
    p.world->GetLog().MessageReceived.Subscribe([raw](const std::string& text, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Error) raw->log.push_back("error: " + text);
    });
  }

  const std::string secret = SecureRandomHex(32);
  MemorySessionStore store;
  std::unique_ptr<RelayServer> relay;
  Session session;
  // Overrides by peer name; names not listed here get valid credentials.
  std::map<std::string, RelayCredentials> credentials;
  // The transport last made for each name, so tests can ask about relay state that the netcode
  // does not show.
  std::map<std::string, engine::Ref<RelayTransport>> transports;
};

TEST_F(RelayTransportTest, AHostAndThreeMembersReplicateAndCallThroughTheRelay) {
  NetHarness net(nettest::TransportKind::External);
  Prepare(net);
  for (const char* name : {"host", "p1", "p2", "p3"}) net.AddPeer(name);
  ASSERT_TRUE(net.StartMatch(3));
  // The host binds to the relay like any member: one host and three members make four.
  EXPECT_EQ(relay->BindingCount(), 4u);

  const netcode::ClientId owner = net.Client(0).M().LocalClientId();
  TestPawn* pawn = net.SpawnPawn(owner);
  ASSERT_NE(pawn, nullptr);
  {
    auto scope = net.Host().Enter();
    pawn->score = 42;
    // The spawn carries about 5 KB, far over one relay datagram: ENet cuts it to fit.
    for (int i = 0; i < 100; ++i) pawn->upgrades.Add(netcode::Text64::From("upgrade_" + std::to_string(i) + std::string(30, 'x')));
  }
  ASSERT_TRUE(net.RunUntil(
      [&] {
        // A copy that has not spawned yet counts as not ready. The score and all 100 entries must
        // match, so a spawn that arrived in part does not pass.
        for (std::size_t i = 0; i < 3; ++i) {
          TestPawn* copy = NetHarness::FindPawn(net.Client(i), pawn->NetworkObjectId());
          if (!copy || copy->score.Value() != 42 || copy->upgrades.Count() != 100) return false;
        }
        return true;
      },
      5.0)) << [&] {
    // Runs only if the assertion fails, as gtest evaluates streamed text just then. It shows how
    // far each member got and which drop counters moved.
    std::string why;
    for (std::size_t i = 0; i < 3; ++i) {
      TestPawn* copy = NetHarness::FindPawn(net.Client(i), pawn->NetworkObjectId());
      why += copy ? " score " + std::to_string(copy->score.Value()) + " upgrades " + std::to_string(copy->upgrades.Count()) : " none";
    }
    return why + " relay over budget " + std::to_string(relay->Counters().overBudget.load()) + " oversize " + std::to_string(relay->Counters().oversize.load()) + " bridge dropped " + std::to_string(transports["host"]->BridgeDropped()) + " malformed " + std::to_string(relay->Counters().malformed.load());
  }();

  TestPawn* mine = NetHarness::FindPawn(net.Client(0), pawn->NetworkObjectId());
  {
    auto scope = net.Client(0).Enter();
    EXPECT_TRUE(mine->submit.Invoke(5));  // reliable, member to host
  }
  {
    auto scope = net.Host().Enter();
    EXPECT_TRUE(pawn->notice.Invoke(4));  // reliable, host to all
  }
  // Unreliable host to owner: a few, since any one may be lost.
  ASSERT_TRUE(net.RunUntil(
      [&] {
        // The call is repeated on each pass, so losing one datagram does not fail the test. The
        // wait also covers the reliable call made by the member above.
        auto scope = net.Host().Enter();
        pawn->snap.Invoke(9);
        return !mine->snaps.empty() && !pawn->submits.empty();
      },
      3.0));
  // The host must see the owner's client id as the sender, which shows that identity survives the
  // trip through the relay's slots.
  EXPECT_EQ(pawn->submits.at(0).sender, owner);
  EXPECT_EQ(pawn->submits.at(0).value, 5u);
  EXPECT_EQ(mine->snaps.at(0).value, 9u);
  ASSERT_TRUE(net.RunUntil(
      [&] {
        for (std::size_t i = 0; i < 3; ++i) {
          if (NetHarness::FindPawn(net.Client(i), pawn->NetworkObjectId())->notices.empty()) return false;
        }
        return true;
      },
      3.0));
  // Other members never see the owner's call.
  EXPECT_TRUE(NetHarness::FindPawn(net.Client(1), pawn->NetworkObjectId())->snaps.empty());
  // Zero oversize after a spawn of several kilobytes shows that the pieces were cut small enough
  // for the relay.
  EXPECT_EQ(relay->Counters().oversize.load(), 0u);
  EXPECT_EQ(relay->Counters().forgedSlot.load(), 0u);
  EXPECT_EQ(transports["host"]->BridgeDropped(), 0u);
  EXPECT_GT(transports["host"]->Counters().bytesSent, 5000u);

  // A member that leaves is seen to go by the host, the others stay.
  {
    auto scope = net.Client(2).Enter();
    net.Client(2).M().Shutdown();
  }
  ASSERT_TRUE(net.RunUntil([&] { return net.Host().disconnects.size() == 1; }, 3.0));
  // The list includes the host: four peers less the one that left make three.
  EXPECT_EQ(net.Host().M().ConnectedClientsIds().size(), 3u);
  EXPECT_TRUE(net.Client(0).M().IsConnectedClient());
}

// A loopback UDP port that never answers.
struct SilentPort {
  // Holding the port open without reading is what makes it silent. Datagrams to a closed port
  // could come back as an ICMP error, which a sender can notice.
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  int port = 0;
  SilentPort() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binds to port 0, so the system picks a free one; getsockname then reads back which.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    port = ntohs(a.sin_port);
  }
  ~SilentPort() { close(fd); }
};

TEST_F(RelayTransportTest, TheRelaysSilenceOrAnUnconfirmedBindIsATransportFailure) {
  struct Case {
    const char* what;
    bool bindFirst;      // bound to the live relay, then the relay stops
    // Counted from zero for the unconfirmed bind, and from when the relay was last heard for the
    // silent one.
    double holdsUntil;   // manual seconds at which it still runs
    double failsAt;
  };
  const Case cases[] = {
      {"an unconfirmed bind", false, 9.9, 10.0},
      {"a silent relay", true, 2.9, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SilentPort silent;
    // Declared before the harness, whose transports read it by reference through their clock.
    double now = 0.0;
    // The map belongs to the fixture and would otherwise carry the previous case's address over.
    credentials.clear();
    RelayCredentials creds = Credentials("p1");
    if (!c.bindFirst) creds.address = "127.0.0.1:" + std::to_string(silent.port);
    credentials["p1"] = creds;
    NetHarness net(nettest::TransportKind::External);
    Prepare(net, [&now] { return now; });
    Peer& client = net.AddPeer("p1");
    RecordErrors(client);
    int failures = 0;
    client.M().OnTransportFailure.Subscribe([&failures] { ++failures; });
    ASSERT_TRUE(net.StartClient(client));
    RelayTransport& t = *transports["p1"];
    if (c.bindFirst) {
      ASSERT_TRUE(net.RunUntil([&] { return t.RelayState() == RelayClientSocket::State::Bound; }, 2.0));
      // Keepalives every second keep a live relay talking well past the silence limit.
      for (int i = 0; i < 24; ++i) {
        now += 0.25;
        net.RunFor(0.05);
      }
      ASSERT_TRUE(t.IsRunning());
      relay->Stop();
      // Takes in what the relay had already sent, so the time read next no longer moves.
      net.RunFor(0.1);
      const double heard = t.RelayLastHeard();
      // A keepalive each second plus one step of 0.25 gives at most 1.25 seconds since the last
      // answer.
      EXPECT_GE(heard, now - 1.25);
      // If the relay was last heard at 5.75, the transport still runs at 8.65 and has failed at
      // 8.75.
      now = heard + c.holdsUntil;
      net.RunFor(0.1);
      EXPECT_TRUE(t.IsRunning());
      now = heard + c.failsAt;
    } else {
      now = c.holdsUntil;
      net.RunFor(0.1);
      EXPECT_TRUE(t.IsRunning());
      now = c.failsAt;
    }
    net.RunFor(0.1);
    EXPECT_FALSE(t.IsRunning());
    // Exactly one event, although the harness goes on running after the failure.
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(client.M().IsListening());
  }
}

TEST_F(RelayTransportTest, ARefusedBindingLogsTheRelaysErrorOnce) {
  RelayCredentials forged = Credentials("p1");
  forged.token = SecureRandomHex(32);
  RelayCredentials badAllocation = Credentials("p2");
  badAllocation.allocationId = "not-hex";
  credentials["p1"] = forged;
  credentials["p2"] = badAllocation;
  NetHarness net(nettest::TransportKind::External);
  Prepare(net);
  Peer& refused = net.AddPeer("p1");
  Peer& malformed = net.AddPeer("p2");
  RecordErrors(refused);
  RecordErrors(malformed);
  // The forged token is well formed, so the start succeeds and the refusal comes later from the
  // relay. The allocation that is not hex already fails in the start call. Both must log the same
  // message.
  ASSERT_TRUE(net.StartClient(refused));
  EXPECT_FALSE(net.StartClient(malformed));
  ASSERT_TRUE(net.RunUntil([&] { return !refused.M().IsListening(); }, 3.0));
  // Half a second more, so that a repeated error would show up in the count.
  net.RunFor(0.5);
  for (Peer* p : {&refused, &malformed}) {
    const auto errors = Errors(*p);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), RelayTransport::RefusedMessage), 1);
  }
  EXPECT_EQ(relay->BindingCount(), 0u);
}

// The relay ends a binding for one of several reasons; only the session's end (or this member
// no longer in it) is the session's end to the player, the rest stay connection failures.
TEST_F(RelayTransportTest, TheRelayEndingABindingSaysWhenTheSessionIsOverForThatMember) {
  struct Case {
    const char* what;
    // An ASSERT inside these functions leaves only the function, not the test, and the checks
    // after the call still run.
    std::function<void(NetHarness&)> end;
    bool sessionOver;
  };
  const Case cases[] = {
      {"the session deleted", [this](NetHarness&) { ASSERT_TRUE(store.Delete(session.id, "host", 0).Ok()); }, true},
      {"the member left the session", [this](NetHarness&) { ASSERT_TRUE(store.Leave(session.id, "p1", 0).Ok()); }, true},
      {"the member bound again from another address",
       [this](NetHarness& net) {
         // The same player under a second peer name. Its transport has a socket of its own, so the
         // relay sees p1 at a new address and ends the first binding, which `transports["p1"]`
         // still refers to.
         credentials["p1-again"] = Credentials("p1");
         ASSERT_TRUE(net.StartClient(net.AddPeer("p1-again")));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();  // a fresh session each time
    // These refer to transports of the previous case's harness, which is gone by now.
    transports.clear();
    credentials.clear();
    NetHarness net(nettest::TransportKind::External);
    Prepare(net);
    net.AddPeer("host");
    net.AddPeer("p1");
    ASSERT_TRUE(net.StartMatch(1));
    RelayTransport& member = *transports["p1"];
    ASSERT_FALSE(member.SessionEndedAtRelay());
    c.end(net);
    // The relay revalidates its bindings on its own thread, in real time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Waits for both the transport and the netcode above it to stop. The sleep lets real time pass
    // for the relay's thread, which the harness's own time does not promise.
    while ((member.IsRunning() || net.Client(0).M().IsListening()) && std::chrono::steady_clock::now() < until) {
      net.RunFor(0.02);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(member.IsRunning() || net.Client(0).M().IsListening())
        << "relay state " << static_cast<int>(member.RelayState()) << ", bindings ended "
        << relay->Counters().bindingsEnded.load() << ", bindings " << relay->BindingCount();
    // Rebinding elsewhere also ends the old binding, but must not be taken for the end of the
    // session.
    EXPECT_EQ(member.SessionEndedAtRelay(), c.sessionOver);
    relay->Stop();
  }
}

TEST_F(RelayTransportTest, TheRelayAddressMustBeNumeric) {
  // Two host names, an address without a port, and an IPv6 address without brackets, where the
  // port cannot be told apart. Even "localhost", which would normally resolve, must fail in the
  // start call itself.
  for (const char* address : {"localhost:7000", "relay.example:7000", "127.0.0.1", "::1:7000"}) {
    RelayCredentials c = Credentials("p1");
    c.address = address;
    credentials["p1"] = c;
    NetHarness net(nettest::TransportKind::External);
    Prepare(net);
    Peer& client = net.AddPeer("p1");
    EXPECT_FALSE(net.StartClient(client)) << address;
  }
}

TEST_F(RelayTransportTest, ASilentHostIsLostByTheNetcodesFiveSecondRuleNotTheTransport) {
  NetHarness net(nettest::TransportKind::External);
  Prepare(net);
  net.AddPeer("host");
  net.AddPeer("p1");
  ASSERT_TRUE(net.StartMatch(1));
  Peer& client = net.Client(0);
  int failures = 0;
  client.M().OnTransportFailure.Subscribe([&failures] { ++failures; });
  // The relay still answers the member, so the transport's three-second silence rule does not
  // apply and only the netcode can notice the loss.
  net.Host().paused = true;  // its relay binding stays, it just says nothing
  const double start = net.Now();
  ASSERT_TRUE(net.RunUntil([&] { return !client.M().IsConnectedClient(); }, 8.0));
  const double lost = net.Now() - start;
  // The wait ends when the client is no longer connected, so both bounds hold: not before about
  // five seconds, and not long after.
  EXPECT_GE(lost, 4.9);
  EXPECT_LE(lost, 5.5);
  EXPECT_EQ(failures, 0);
  // The member had already joined, so losing the host must not be reported as a failed join.
  EXPECT_EQ(client.M().LastJoinFailure().kind, netcode::JoinFailureKind::None);
}

}  // namespace
