// The network bootstrap: its constants and setters, its guards, and its connection status over
// host and clients in one process (one world each, in-memory network).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "game/contracts/OnlineMatchLinks.h"
#include "game/contracts/SimulationClock.h"
#include "game/netmatch/NetworkPrototypeConfig.h"
#include "game/shell/PendingOnlineRequest.h"
#include "netcode/MemoryTransport.h"
#include "tests/netmatch/NetmatchPeers.h"

namespace nettest {
namespace {

using game::NetworkGameBootstrap;
using game::NetworkPrototypeConfig;
using Status = NetworkGameBootstrap::ConnectionStatus;
using Mode = NetworkGameBootstrap::NetworkTransportMode;

// Runs whole host and client peers through start, connect, stop and failure, and checks the
// status, transport mode, log lines and simulation clock that result. The NetHarness carries the
// traffic and moves time on through RunFor and RunUntil, so effects that need the network show
// only after one of them. Starts, stops and clock checks happen inside the scope returned by a
// peer's Enter(). The helper here looks for a captured log line that begins with the given text,
// which lets a test ignore a variable tail such as the hash.
bool Logged(const GamePeer& p, const std::string& start) {
  return std::any_of(p.lines->begin(), p.lines->end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

TEST(NetworkPrototypeConfig, SpawnPointsAndFacings) {
  // An id past either end gets one fixed fallback spot and is not wrapped: 7 modulo 4 would give
  // spot 3 at (6, 1.2, 6).
  EXPECT_EQ(NetworkPrototypeConfig::GetSpawnPosition(7), engine::Vec3(-6.0f, 1.2f, -6.0f));
  EXPECT_EQ(NetworkPrototypeConfig::GetSpawnPosition(-1), engine::Vec3(-6.0f, 1.2f, -6.0f));
  EXPECT_EQ(NetworkPrototypeConfig::GetSpawnPosition(3), engine::Vec3(6.0f, 1.2f, 6.0f));
  for (int id = 0; id < 4; ++id) {
    const engine::Vec3 p = NetworkPrototypeConfig::GetSpawnPosition(id);
    const engine::Vec3 forward = NetworkPrototypeConfig::GetSpawnRotation(id) * engine::Vec3(0, 0, 1);
    // The height is left out so that only the horizontal facing counts. For id 3 the direction is
    // about (-0.707, 0, -0.707), and a dot product of 1 with the rotated +Z axis means that the
    // spawn looks straight at the centre.
    const engine::Vec3 toCentre = glm::normalize(engine::Vec3(-p.x, 0.0f, -p.z));
    EXPECT_NEAR(glm::dot(forward, toCentre), 1.0f, 1e-4f) << id;
  }
}

TEST(NetworkGameBootstrap, SettersRepairTheirValues) {
  NetHarness net(TransportKind::Memory);
  GamePeer p = AddGamePeer(net, "host");
  auto scope = p.Enter();
  // Port 0 is replaced by 7777 and not stored.
  p.B().SetPort(0);
  EXPECT_EQ(p.B().Port(), 7777);
  p.B().SetPort(9000);
  EXPECT_EQ(p.B().Port(), 9000);
  // An address of nothing but white space becomes the loopback address; otherwise only the
  // surrounding blanks go.
  p.B().SetConnectAddress("   \t ");
  EXPECT_EQ(p.B().ConnectAddress(), "127.0.0.1");
  p.B().SetConnectAddress("  10.0.0.7 ");
  EXPECT_EQ(p.B().ConnectAddress(), "10.0.0.7");
  // Defaults went onto the peer when the bootstrap woke.
  EXPECT_EQ(p.M().Config().tickRate, 30u);
  EXPECT_EQ(p.M().Config().protocolVersion, 12u);
  EXPECT_FALSE(p.M().Config().connectionApproval);
  EXPECT_FALSE(p.M().Config().autoSpawnPlayerObjects);
}

TEST(NetworkGameBootstrap, GuardsRefuseAndChangeNothing) {
  NetHarness net(TransportKind::Memory);
  GamePeer host = AddGamePeer(net, "host");
  GamePeer other = AddGamePeer(net, "other");
  {
    auto scope = other.Enter();
    // A relay hand-over first: a direct start is refused.
    other.B().BeginRelaySession();
    EXPECT_EQ(other.B().Status(), Status::Connecting);
    EXPECT_FALSE(other.B().StartHost());
    // The refused start must leave both the mode and the status of the relay session as they were.
    EXPECT_EQ(other.B().TransportMode(), Mode::RelaySession);
    EXPECT_EQ(other.B().Status(), Status::Connecting);
    EXPECT_TRUE(Logged(other, "[NetworkConfig] context=relay; hash="));
    // Stop puts the mode back to Unspecified, so the refusals that follow can come only from the
    // pending request and not from the relay session.
    other.B().Stop();
    EXPECT_EQ(other.B().TransportMode(), Mode::Unspecified);
    // A pending online request refuses both starts.
    game::PendingOnlineRequest::SetSource([] { return true; });
    EXPECT_FALSE(other.B().StartHost());
    EXPECT_FALSE(other.B().StartClient());
    EXPECT_EQ(other.B().Status(), Status::Disconnected);
    EXPECT_EQ(other.B().TransportMode(), Mode::Unspecified);
    // Removed before the host starts below, so that a pending request cannot decide that start.
    game::PendingOnlineRequest::ClearSource();
  }
  auto scope = host.Enter();
  ASSERT_TRUE(host.B().StartHost());
  EXPECT_EQ(host.B().Status(), Status::Hosting);
  EXPECT_EQ(host.B().TransportMode(), Mode::LanDirectIp);
  EXPECT_FALSE(host.B().StartHost());
  EXPECT_FALSE(host.B().StartClient());
  // A relay hand-over while a direct host listens changes nothing.
  host.B().BeginRelaySession();
  EXPECT_EQ(host.B().TransportMode(), Mode::LanDirectIp);
  EXPECT_EQ(host.B().Status(), Status::Hosting);
}

TEST(NetworkGameBootstrap, HostingWritesTheConfigurationLineAndDrivesTheSpellClock) {
  NetHarness net(TransportKind::Memory);
  GamePeer host = AddGamePeer(net, "host");
  auto scope = host.Enter();
  EXPECT_FALSE(game::SimulationClock::IsNetworked());
  ASSERT_TRUE(host.B().StartHost());
  // The whole line has to match, including field order and the True/False spelling. The hash is
  // taken from the running peer, so a configuration change that alters only the hash does not
  // break this test.
  const std::string expected = "[NetworkConfig] context=lan-host; hash=" + std::to_string(host.M().ConfigHash()) +
                               "; protocol=12; tick=30; connectionApproval=False; sameTemplates=True; "
                               "sceneManagement=False; guardedValueLengths=True; callIdBits=32";
  EXPECT_NE(std::find(host.lines->begin(), host.lines->end(), expected), host.lines->end());
  EXPECT_EQ(host.M().Transport()->ListenAddress(), "0.0.0.0");
  EXPECT_EQ(host.M().Transport()->Address(), "127.0.0.1");
  EXPECT_TRUE(game::SimulationClock::IsNetworked());
  EXPECT_TRUE(game::OnlineMatchLinks::NetworkRunning());
  net.RunFor(1.0);
  {
    auto inner = host.Enter();
    EXPECT_NEAR(game::SimulationClock::Now(), host.M().ServerTime(), 1e-9);
    // Guards against both clocks standing still together, which the comparison above would accept.
    // The bound leaves a tenth of a second of slack on the one second run.
    EXPECT_GT(game::SimulationClock::Now(), 0.9);
    host.B().Stop();
    // Status and clock change within the Stop call itself, before the network is stepped again.
    EXPECT_EQ(host.B().Status(), Status::Disconnected);
    EXPECT_FALSE(game::SimulationClock::IsNetworked());
  }
  // Gives late shutdown callbacks time to arrive; none of them may move the status away from
  // Disconnected.
  net.RunFor(1.0);
  EXPECT_EQ(host.B().Status(), Status::Disconnected);
  EXPECT_FALSE(game::OnlineMatchLinks::NetworkRunning());
}

TEST(NetworkGameBootstrap, ClientStatusFollowsTheConnection) {
  NetHarness net(TransportKind::Memory);
  GamePeer host = AddGamePeer(net, "host");
  GamePeer client = AddGamePeer(net, "client");
  {
    auto scope = host.Enter();
    ASSERT_TRUE(host.B().StartHost());
  }
  {
    auto scope = client.Enter();
    ASSERT_TRUE(client.B().StartClient());
    // No network step has run yet, so Connecting is set by StartClient itself.
    EXPECT_EQ(client.B().Status(), Status::Connecting);
    EXPECT_TRUE(Logged(client, "[NetworkConfig] context=lan-client; "));
  }
  ASSERT_TRUE(net.RunUntil([&] { return client.B().Status() == Status::Connected; }, 5.0));
  {
    auto scope = client.Enter();
    EXPECT_TRUE(game::SimulationClock::IsNetworked());
  }
  // The client leaves on request: Disconnected through every callback that follows.
  {
    auto scope = client.Enter();
    client.B().Stop();
  }
  net.RunFor(1.0);
  EXPECT_EQ(client.B().Status(), Status::Disconnected);
  EXPECT_EQ(host.B().Status(), Status::Hosting);
  // One id is left after the client has gone, so the host appears in its own list.
  EXPECT_EQ(host.M().ConnectedClientsIds().size(), 1u);
}

TEST(NetworkGameBootstrap, AClientWhoseHostGoesEndsInHostDisconnected) {
  NetHarness net(TransportKind::Memory);
  GamePeer host = AddGamePeer(net, "host");
  GamePeer client = AddGamePeer(net, "client");
  {
    auto scope = host.Enter();
    ASSERT_TRUE(host.B().StartHost());
  }
  {
    auto scope = client.Enter();
    ASSERT_TRUE(client.B().StartClient());
  }
  ASSERT_TRUE(net.RunUntil([&] { return client.B().Status() == Status::Connected; }, 5.0));
  {
    auto scope = host.Enter();
    host.B().Stop();
  }
  ASSERT_TRUE(net.RunUntil([&] { return !client.M().IsListening(); }, 2.0));
  // Runs on after the manager has stopped, so that a later callback which overwrote
  // HostDisconnected would be caught.
  net.RunFor(0.5);
  EXPECT_EQ(client.B().Status(), Status::HostDisconnected);
  // Losing the host is not a Stop: the mode stays LanDirectIp, whereas an explicit Stop resets it
  // to Unspecified.
  EXPECT_EQ(client.B().TransportMode(), Mode::LanDirectIp);
  EXPECT_TRUE(Logged(client, "[NetworkMatch] Lost the host: Host shut down."));
  auto scope = client.Enter();
  EXPECT_FALSE(game::SimulationClock::IsNetworked());
}

// The peer destroyed in the same frame as the stop (leaving the scene does this) still says
// goodbye: the client learns at once, not after the silence time-out.
TEST(NetworkGameBootstrap, DestroyingThePeerRightAfterStopKeepsTheDisconnect) {
  NetHarness net(TransportKind::Memory);
  GamePeer host = AddGamePeer(net, "host");
  GamePeer client = AddGamePeer(net, "client");
  {
    auto scope = host.Enter();
    ASSERT_TRUE(host.B().StartHost());
  }
  {
    auto scope = client.Enter();
    ASSERT_TRUE(client.B().StartClient());
  }
  ASSERT_TRUE(net.RunUntil([&] { return client.B().Status() == Status::Connected; }, 5.0));
  {
    auto scope = host.Enter();
    // Nothing steps the network between Stop and Destroy, so the goodbye must get out without this
    // peer having another update.
    host.B().Stop();
    host.M().GetScene().Destroy(host.M().Owner());
  }
  const double stoppedAt = net.Now();
  // The wait is deliberately longer than the bound checked next. A client that noticed only
  // through silence could still get past this line and would then fail on the elapsed time, which
  // is the harness's time and not the wall clock.
  ASSERT_TRUE(net.RunUntil([&] { return client.B().Status() == Status::HostDisconnected; }, 6.0));
  EXPECT_LT(net.Now() - stoppedAt, 1.0);
  EXPECT_EQ(client.M().DisconnectReason(), netcode::Reasons::HostShutdown);
}

// One way for a join to fail. With hostRuns false nothing listens and refuse has no effect; with
// both true the host answers and turns the client down. The reason must appear both in
// LastFailureReason and in the client's log line.
struct FailedJoinCase {
  const char* name;
  bool hostRuns;
  bool refuse;
  std::string reason;
};

// A join that fails while Connecting ends in ConnectionFailed with its reason, never in
// HostDisconnected.
TEST(NetworkGameBootstrap, AFailedJoinEndsInConnectionFailedWithItsReason) {
  // The refusing row passes no refusal text of its own, so its string has to match the one a host
  // uses by default.
  const std::vector<FailedJoinCase> cases = {
      {"refused by the host", true, true, "Match is full."},
      {"nobody there", false, false, netcode::Reasons::ConnectTimeout},
  };
  for (const FailedJoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new network for each row, so the host of the first row cannot answer the client of the
    // second.
    NetHarness net(TransportKind::Memory);
    GamePeer host = AddGamePeer(net, "host", {.director = true, .approve = !c.refuse});
    GamePeer client = AddGamePeer(net, "client");
    // Approval is on for a host with a director, while the setters test sees it off on a peer
    // added with the default options.
    EXPECT_TRUE(host.M().Config().connectionApproval);
    if (c.hostRuns) {
      auto scope = host.Enter();
      ASSERT_TRUE(host.B().StartHost());
      EXPECT_EQ(host.B().Status(), Status::Hosting);
    }
    {
      auto scope = client.Enter();
      ASSERT_TRUE(client.B().StartClient());
    }
    // The limit has to outlast the connect time-out, which is what ends the row without a host.
    ASSERT_TRUE(net.RunUntil([&] { return !client.M().IsListening(); }, 12.0));
    net.RunFor(0.2);
    EXPECT_EQ(client.B().Status(), Status::ConnectionFailed);
    EXPECT_EQ(client.B().LastFailureReason(), c.reason);
    EXPECT_TRUE(Logged(client, "[NetworkMatch] Could not join: " + c.reason));
    // A later stop resets it.
    auto scope = client.Enter();
    client.B().Stop();
    EXPECT_EQ(client.B().Status(), Status::Disconnected);
    EXPECT_EQ(client.B().TransportMode(), Mode::Unspecified);
  }
}

TEST(NetworkGameBootstrap, APortInUseFailsTheStart) {
  NetHarness net(TransportKind::Memory);
  GamePeer first = AddGamePeer(net, "first");
  GamePeer second = AddGamePeer(net, "second");
  {
    auto scope = first.Enter();
    // Neither peer calls SetPort, so both use the same default port and the second start collides
    // with this one.
    ASSERT_TRUE(first.B().StartHost());
  }
  auto scope = second.Enter();
  EXPECT_FALSE(second.B().StartHost());
  // A start that was tried and failed leaves ConnectionFailed and LanDirectIp behind. A start
  // refused by a guard, as with the pending request above, leaves status and mode alone.
  EXPECT_EQ(second.B().Status(), Status::ConnectionFailed);
  EXPECT_EQ(second.B().TransportMode(), Mode::LanDirectIp);
  EXPECT_FALSE(game::SimulationClock::IsNetworked());
}

TEST(NetworkGameBootstrap, ATransportFailureStaysConnectionFailed) {
  NetHarness net(TransportKind::Memory);
  GamePeer host = AddGamePeer(net, "host");
  {
    auto scope = host.Enter();
    ASSERT_TRUE(host.B().StartHost());
    // Shuts the transport down underneath the manager instead of going through Stop, so the
    // bootstrap has to notice the loss by itself. The manager then stops listening, and that must
    // not turn ConnectionFailed into Disconnected.
    host.M().Transport()->Shutdown(0);
  }
  net.RunFor(0.2);
  EXPECT_EQ(host.B().Status(), Status::ConnectionFailed);
  EXPECT_FALSE(host.M().IsListening());
}

TEST(NetworkGameBootstrap, LeavingTheNetworkSceneStopsAndDestroysThePeer) {
  NetHarness net(TransportKind::Memory);
  GamePeer host = AddGamePeer(net, "host");
  GamePeer client = AddGamePeer(net, "client");
  {
    auto scope = host.Enter();
    auto& scenes = host.M().GetScene().GetWorld().Scenes();
    // Both scenes get empty builders; only their names matter, since the bootstrap keeps its peer
    // in one and gives it up in the other.
    scenes.Register("NetworkPrototypeArena", [](engine::Scene&) {});
    scenes.Register("MainMenu", [](engine::Scene&) {});
    ASSERT_TRUE(host.B().StartHost());
    // Loaded after StartHost, so a running host has to survive the load and still accept the
    // client.
    scenes.Load("NetworkPrototypeArena");
  }
  {
    auto scope = client.Enter();
    ASSERT_TRUE(client.B().StartClient());
  }
  ASSERT_TRUE(net.RunUntil([&] { return client.B().Status() == Status::Connected; }, 5.0));
  // Reloading the network scene keeps the peer.
  ASSERT_TRUE(host.bootstrap);
  EXPECT_TRUE(host.M().IsListening());
  {
    auto scope = host.Enter();
    // The scene change is the only trigger; the test never calls Stop on this host.
    host.M().GetScene().GetWorld().Scenes().Load("MainMenu");
  }
  net.RunFor(0.1);
  // Tested as handles because the bootstrap and manager no longer exist here, so there is no host
  // status left to ask for.
  EXPECT_FALSE(host.bootstrap);
  EXPECT_FALSE(host.peer->manager);
  // The short limit means that the client must have been told, not left to discover a silent host.
  ASSERT_TRUE(net.RunUntil([&] { return client.B().Status() == Status::HostDisconnected; }, 1.0));
}

}  // namespace
}  // namespace nettest
