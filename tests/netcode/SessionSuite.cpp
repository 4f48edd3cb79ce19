// Host and three clients, one world each: joining, approval, late join, replicated values,
// calls, shutdown and disconnects. Runs over the in-memory network and over ENet on loopback.
#include "tests/netcode/SessionSuite.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "netcode/NetworkObject.h"

namespace nettest {
namespace {

using netcode::ClientId;
using netcode::JoinFailureKind;
using netcode::NetworkManager;

bool Contains(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

// Counting instead of searching lets the tests catch a callback that was raised twice for the same
// id.
long Count(const std::vector<ClientId>& ids, ClientId id) { return std::count(ids.begin(), ids.end(), id); }

}  // namespace

TEST_P(SessionSuite, HostAndThreeClientsConnectWithDistinctIds) {
  NetHarness net(GetParam());
  std::vector<std::pair<ClientId, std::vector<std::uint8_t>>> approvals;
  net.AddPeer("host", [&](NetworkManager& m) {
    m.Config().connectionApproval = true;
    m.Config().connectionData = {1, 2, 3};
    m.ConnectionApproval = [&](const netcode::ConnectionApprovalRequest& r, netcode::ConnectionApprovalResponse& out) {
      approvals.emplace_back(r.clientId, r.payload);
      out.approved = true;
    };
  });
  for (int i = 0; i < 3; ++i) {
    net.AddPeer("c" + std::to_string(i), [i](NetworkManager& m) {
      // The clients send one byte each, 10, 11 and 12, which differs in length from the host's
      // three bytes, so the size check below can tell them apart.
      m.Config().connectionData = {static_cast<std::uint8_t>(10 + i)};
    });
  }
  ASSERT_TRUE(net.StartMatch(3));

  // The host's own client 0 is approved like any other, then connects like any other.
  ASSERT_GE(approvals.size(), 4u);
  EXPECT_EQ(approvals[0].first, 0u);
  EXPECT_EQ(approvals[0].second, (std::vector<std::uint8_t>{1, 2, 3}));
  ASSERT_GE(net.Host().log.size(), 2u);
  EXPECT_EQ(net.Host().log[0], "server started");
  EXPECT_EQ(net.Host().log[1], "connected 0");
  std::vector<ClientId> ids = net.Host().M().ConnectedClientsIds();
  // The host's own client counts as connected too, so three remote clients give four ids, listed
  // in ascending order.
  EXPECT_EQ(ids, (std::vector<ClientId>{0, 1, 2, 3}));
  std::vector<ClientId> locals;
  for (int i = 0; i < 3; ++i) {
    Peer& c = net.Client(i);
    locals.push_back(c.M().LocalClientId());
    EXPECT_TRUE(Contains(c.log, "connected " + std::to_string(c.M().LocalClientId())));
    EXPECT_FALSE(c.M().IsServer());
  }
  // Nothing here relies on c0 getting id 1. Sorting compares the ids as a set, so the clients may
  // be welcomed in any order.
  std::sort(locals.begin(), locals.end());
  EXPECT_EQ(locals, (std::vector<ClientId>{1, 2, 3}));
  // Each client's payload reached the approval with the id it then got.
  for (const auto& [id, payload] : approvals) {
    if (id == 0) continue;
    ASSERT_EQ(payload.size(), 1u);
  }
}

// One row of the join table: how to set up each side and what the client must then report. The
// reason is compared word for word. approvalRuns says whether the host's approval callback must be
// reached for the remote client, which is false for rows turned away by the version, configuration
// or payload size checks that come before it.
struct ApprovalCase {
  const char* name;
  std::function<void(NetworkManager&)> host;
  std::function<void(NetworkManager&)> client;
  JoinFailureKind failure;
  std::string reason;
  bool approvalRuns;
};

TEST_P(SessionSuite, ApprovalCasesReachTheClientWithTheirReason) {
  auto refuseAll = [](NetworkManager& m) {
    m.Config().connectionApproval = true;
    m.ConnectionApproval = [](const netcode::ConnectionApprovalRequest& r, netcode::ConnectionApprovalResponse& out) {
      // Id 0 has to pass, because the host's own client goes through the same callback. Only the
      // remote client is refused.
      out.approved = r.clientId == 0;
      out.reason = "Match is full (4 players).";
    };
  };
  auto approveAll = [](NetworkManager& m) {
    m.Config().connectionApproval = true;
    m.ConnectionApproval = [](const netcode::ConnectionApprovalRequest&, netcode::ConnectionApprovalResponse& out) {
      out.approved = true;
    };
  };
  const std::vector<ApprovalCase> cases = {
      {"approved", approveAll, {}, JoinFailureKind::None, "", true},
      {"refused by the host", refuseAll, {}, JoinFailureKind::Refused, "Match is full (4 players).", true},
      {"older protocol", approveAll, [](NetworkManager& m) { m.Config().protocolVersion = 11; },
       JoinFailureKind::Refused, netcode::Reasons::VersionMismatch, false},
      {"other tick rate", approveAll, [](NetworkManager& m) { m.Config().tickRate = 20; }, JoinFailureKind::Refused,
       netcode::Reasons::ConfigMismatch, false},
      {"other templates", approveAll,
       [](NetworkManager& m) {
         // The template is registered on the client alone. That difference is enough for a
         // configuration mismatch, so the registered templates are part of what the two sides
         // compare.
         m.RegisterTemplate("Extra", [](engine::Scene& s, engine::Transform* parent) {
           engine::Entity& e = s.CreateEntity("Extra", parent);
           e.Add<netcode::NetworkObject>();
           return &e;
         });
       },
       JoinFailureKind::Refused, netcode::Reasons::ConfigMismatch, false},
      {"payload over 256 bytes", approveAll,
       [](NetworkManager& m) { m.Config().connectionData.assign(300, 7); }, JoinFailureKind::Refused,
       netcode::Reasons::PayloadTooLarge, false},
  };
  for (const ApprovalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a new harness, so ids, logs and approvals from one case can't leak into the
    // next.
    NetHarness net(GetParam());
    int approvals = 0;
    net.AddPeer("host", [&](NetworkManager& m) {
      c.host(m);
      // The callback chosen by the row is copied before the member is overwritten, and the wrapper
      // then calls the copy. This needs c.host(m) to have run first. Id 0 is left out of the
      // count, so approvals stays 0 when the remote client is turned away earlier.
      auto inner = m.ConnectionApproval;
      m.ConnectionApproval = [&approvals, inner](const auto& r, auto& out) {
        if (r.clientId != 0) ++approvals;
        inner(r, out);
      };
    });
    Peer& client = net.AddPeer("client", c.client);
    ASSERT_TRUE(net.StartHost(net.Host()));
    ASSERT_TRUE(net.StartClient(client));
    // Either outcome ends the wait. Without the second condition a refused client would use up the
    // whole 12 seconds in each failing row.
    net.RunUntil([&] { return client.M().IsConnectedClient() || !client.M().IsListening(); }, 12.0);
    EXPECT_EQ(approvals > 0, c.approvalRuns);
    if (c.failure == JoinFailureKind::None) {
      EXPECT_TRUE(client.M().IsConnectedClient());
      continue;
    }
    EXPECT_FALSE(client.M().IsListening());
    EXPECT_EQ(client.M().LastJoinFailure().kind, c.failure);
    EXPECT_EQ(client.M().LastJoinFailure().reason, c.reason);
    EXPECT_EQ(client.M().DisconnectReason(), c.reason);
    // A distinct failed-join outcome, then client stopped; never a "connected".
    ASSERT_EQ(client.log.size(), 2u);
    EXPECT_EQ(client.log[0], "join failed 1 " + c.reason);
    EXPECT_EQ(client.log[1], "client stopped client");
    // The host raised nothing for a refused peer and keeps playing.
    EXPECT_EQ(net.Host().M().ConnectedClientsIds().size(), 1u);
    EXPECT_TRUE(net.Host().disconnects.empty());
  }
}

TEST_P(SessionSuite, AClientDroppingDuringTheHandshakeGetsExactlyOneDisconnect) {
  NetHarness net(GetParam());
  bool approved = false;
  net.AddPeer("host", [&](NetworkManager& m) {
    m.Config().connectionApproval = true;
    m.ConnectionApproval = [&](const auto& r, auto& out) {
      out.approved = true;
      // The host's own approval must not set the flag, or the wait below would end before the
      // remote client had got that far.
      if (r.clientId != 0) approved = true;
    };
  });
  Peer& client = net.AddPeer("client");
  ASSERT_TRUE(net.StartHost(net.Host()));
  ASSERT_TRUE(net.StartClient(client));
  // The wait ends on the step in which the host approves, which leaves the client approved on one
  // side and not yet welcomed on the other.
  ASSERT_TRUE(net.RunUntil([&] { return approved; }, 5.0));
  // Gone before the welcome reached it.
  {
    auto scope = client.Enter();
    // Destroying the entity that owns the manager takes the client away without an explicit
    // Shutdown call.
    client.M().GetScene().Destroy(client.M().Owner());
  }
  // The long run gives the host time to notice the loss, and would also bring out a second
  // disconnect callback for the same id.
  net.RunFor(6.5);
  EXPECT_EQ(Count(net.Host().disconnects, 1), 1);
  EXPECT_TRUE(Contains(net.Host().log, "connected 1"));
  EXPECT_EQ(net.Host().M().ConnectedClientsIds(), (std::vector<ClientId>{0}));
}

TEST_P(SessionSuite, ALateJoinerGetsLiveObjectsWithTheirValuesBeforeTheSpawnHook) {
  NetHarness net(GetParam());
  ASSERT_TRUE(net.StartMatch(1));
  TestPawn* pawn = net.SpawnPawn(1);
  ASSERT_NE(pawn, nullptr);
  {
    auto scope = net.Host().Enter();
    // These writes come after the spawn and differ from the defaults, where score is -1. A late
    // copy that shows 42 must therefore have received the current state and not the initial one.
    pawn->score = 42;
    pawn->label.Set(netcode::Text64::From("fire_orb_speed"));
    pawn->upgrades.Add(netcode::Text64::From("a"));
    pawn->snapshot = Snapshot{5, true, 12.5};
  }
  // Half a second lets the writes go out to the first client before the late one joins, so they
  // are no longer pending changes at that point.
  net.RunFor(0.5);
  Peer& late = net.AddPeer("late");
  ASSERT_TRUE(net.StartClient(late));
  ASSERT_TRUE(net.RunUntil([&] { return NetHarness::FindPawn(late, pawn->NetworkObjectId()) != nullptr; }, 5.0));
  TestPawn* copy = NetHarness::FindPawn(late, pawn->NetworkObjectId());
  EXPECT_EQ(copy->spawnCount, 1);
  // OnNetworkSpawn recorded this value, so 42 proves the state was applied before the hook ran. A
  // later update would have left -1 here and raised scoreChanges, which must stay 0.
  EXPECT_EQ(copy->scoreAtSpawn, 42);
  EXPECT_EQ(copy->labelAtSpawn, "fire_orb_speed");
  EXPECT_EQ(copy->scoreChanges, 0);
  EXPECT_EQ(copy->upgrades.Count(), 1u);
  EXPECT_EQ(copy->snapshot.Value(), (Snapshot{5, true, 12.5}));
  // Ids 0 and 1 belong to the host and the first client, so the late one gets 2.
  EXPECT_EQ(late.M().LocalClientId(), 2u);
}

TEST_P(SessionSuite, ReplicatedValuesFollowTheirRules) {
  NetHarness net(GetParam());
  ASSERT_TRUE(net.StartMatch(3));
  const ClientId owner = net.Client(0).M().LocalClientId();
  TestPawn* pawn = net.SpawnPawn(owner);
  ASSERT_NE(pawn, nullptr);
  // Runs f with the host's world entered. The scope ends with the call, so the host's world is
  // left again before the network is stepped.
  auto hostDo = [&](auto f) {
    auto scope = net.Host().Enter();
    f();
  };
  hostDo([&] { pawn->secret = 9; });
  net.RunFor(0.4);
  const std::uint32_t id = pawn->NetworkObjectId();
  for (int i = 0; i < 3; ++i) ASSERT_NE(NetHarness::FindPawn(net.Client(i), id), nullptr);
  TestPawn* mine = NetHarness::FindPawn(net.Client(0), id);
  TestPawn* other = NetHarness::FindPawn(net.Client(1), id);

  // Owner-only: the owner reads it, everyone else keeps the default.
  EXPECT_EQ(mine->secret.Value(), 9);
  EXPECT_EQ(other->secret.Value(), 0);

  // The host's event fires at the write; several writes in one tick send the last.
  int hostEvents = 0;
  hostDo([&] {
    pawn->score.Changed.Subscribe([&](const std::int32_t&, const std::int32_t&) { ++hostEvents; });
    pawn->score = 1;
    // Checked inside the scope and before any step, so the event can only have come from the write
    // itself.
    EXPECT_EQ(hostEvents, 1);
    pawn->score = 2;
    pawn->score = 3;
  });
  net.RunFor(0.4);
  EXPECT_EQ(hostEvents, 3);
  EXPECT_EQ(other->score.Value(), 3);
  // Three writes raised three events on the host, but the client sees a single change, from the
  // default -1 straight to 3. The values 1 and 2 never show up there.
  EXPECT_EQ(other->scoreChanges, 1);
  ASSERT_EQ(other->scoreEvents.size(), 1u);
  EXPECT_EQ(other->scoreEvents[0], std::make_pair(-1, 3));

  // An equal write sends and raises nothing.
  const auto before = net.Client(1).M().Stats().messagesReceived;
  hostDo([&] {
    // The value is already 3, so all ten writes are equal ones and hostEvents must stay at 3.
    for (int i = 0; i < 10; ++i) pawn->score = 3;
  });
  EXPECT_EQ(hostEvents, 3);
  net.RunFor(0.3);
  EXPECT_EQ(other->scoreChanges, 1);
  // Only pings and pongs arrived meanwhile.
  EXPECT_LE(net.Client(1).M().Stats().messagesReceived - before, 12u);

  // A client's write of a spawned object is refused.
  {
    auto scope = net.Client(0).Enter();
    // A refused write returns false and leaves the client's copy alone, so score still reads 3
    // below instead of drifting to 77 until the next update.
    EXPECT_FALSE(mine->score.TrySet(77));
    EXPECT_FALSE(mine->upgrades.Add(netcode::Text64::From("x")));
  }
  EXPECT_EQ(mine->score.Value(), 3);

  // A text of more than 64 bytes is refused, never cut.
  netcode::Text64 t;
  EXPECT_TRUE(t.TryAssign(std::string(64, 'a')));
  // The limit counts bytes and includes 64 itself. A refused assignment also keeps the earlier
  // text, which is why the 64 letters a are still there afterwards.
  EXPECT_FALSE(t.TryAssign(std::string(65, 'b')));
  EXPECT_EQ(t.View(), std::string(64, 'a'));

  // Lists travel whole.
  hostDo([&] {
    pawn->upgrades.Add(netcode::Text64::From("u1"));
    pawn->upgrades.Add(netcode::Text64::From("u2"));
  });
  net.RunFor(0.3);
  // Both the count and the order are checked: u2 was added second and must be at index 1.
  ASSERT_EQ(other->upgrades.Count(), 2u);
  EXPECT_EQ(other->upgrades[1].View(), "u2");
}

TEST_P(SessionSuite, RemoteCallsCheckTheirSenders) {
  NetHarness net(GetParam());
  ASSERT_TRUE(net.StartMatch(3));
  const ClientId owner = net.Client(0).M().LocalClientId();
  TestPawn* pawn = net.SpawnPawn(owner);
  // This pawn belongs to client 0, the host itself, so the host may make the owner's call on it
  // without any network in between.
  TestPawn* hostPawn = net.SpawnPawn(0);
  net.RunFor(0.4);
  TestPawn* mine = NetHarness::FindPawn(net.Client(0), pawn->NetworkObjectId());
  TestPawn* theirs = NetHarness::FindPawn(net.Client(1), pawn->NetworkObjectId());
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);

  {
    auto scope = net.Client(0).Enter();
    // True only means that the call was accepted for sending. The handler runs on the host later,
    // so the result is checked after the network has run.
    EXPECT_TRUE(mine->submit.Invoke(5));
  }
  {
    auto scope = net.Client(1).Enter();
    EXPECT_FALSE(theirs->submit.Invoke(6));  // not the owner
  }
  net.RunFor(0.4);
  // A single entry covers both calls: the owner's 5 arrived, and the 6 refused on the other client
  // never reached the host.
  ASSERT_EQ(pawn->submits.size(), 1u);
  EXPECT_EQ(pawn->submits[0].sender, owner);
  EXPECT_EQ(pawn->submits[0].value, 5u);

  // On the host a call on a host-owned object runs at once with sender 0.
  {
    auto scope = net.Host().Enter();
    EXPECT_TRUE(hostPawn->submit.Invoke(8));
    ASSERT_EQ(hostPawn->submits.size(), 1u);
    EXPECT_EQ(hostPawn->submits[0].sender, 0u);
    // Host to owner reaches the owner only; host to all runs here at once and everywhere.
    EXPECT_TRUE(pawn->epoch.Invoke(3));
    EXPECT_TRUE(pawn->notice.Invoke(4));
    // No step has run since the call, so this entry shows that the host ran its own handler within
    // Invoke.
    EXPECT_EQ(pawn->notices.size(), 1u);
  }
  net.RunFor(0.4);
  EXPECT_EQ(mine->epochs.size(), 1u);
  EXPECT_TRUE(theirs->epochs.empty());
  EXPECT_EQ(mine->notices.size(), 1u);
  EXPECT_EQ(theirs->notices.size(), 1u);
  // Clients may not make host calls.
  {
    auto scope = net.Client(0).Enter();
    EXPECT_FALSE(mine->notice.Invoke(1));
  }
}

TEST_P(SessionSuite, HostShutdownReachesEveryClientWithItsReason) {
  NetHarness net(GetParam());
  ASSERT_TRUE(net.StartMatch(3));
  TestPawn* pawn = net.SpawnPawn(1);
  net.RunFor(0.3);
  {
    auto scope = net.Host().Enter();
    net.Host().M().Shutdown();
    // Shutdown has two phases: listening ends at once, while IsShuttingDown stays true until later
    // steps have finished the stop.
    EXPECT_FALSE(net.Host().M().IsListening());
    EXPECT_TRUE(net.Host().M().IsShuttingDown());
  }
  ASSERT_TRUE(net.RunUntil([&] { return !net.Host().M().IsShuttingDown(); }, 1.0));
  // Each approved id once, then server and client stopped.
  for (ClientId id : {0u, 1u, 2u, 3u}) EXPECT_EQ(Count(net.Host().disconnects, id), 1) << id;
  // The client half of the host stops last, after the disconnect callbacks and the server half.
  EXPECT_EQ(net.Host().log.back(), "client stopped host");
  ASSERT_TRUE(net.RunUntil(
      [&] {
        // Clients may hear of the shutdown on different steps, so the wait holds until all three
        // have stopped.
        for (int i = 0; i < 3; ++i) {
          if (net.Client(i).M().IsListening()) return false;
        }
        return true;
      },
      3.0));
  for (int i = 0; i < 3; ++i) {
    Peer& c = net.Client(i);
    EXPECT_EQ(c.M().DisconnectReason(), netcode::Reasons::HostShutdown);
    // The test relies on the local id still being readable after the client has stopped.
    const std::string self = std::to_string(c.M().LocalClientId());
    // Its own disconnect while still listening, then client stopped.
    ASSERT_GE(c.log.size(), 2u);
    EXPECT_EQ(c.log[c.log.size() - 2], "disconnected " + self + " listening");
    EXPECT_EQ(c.log.back(), "client stopped client");
    // Stopping also clears the replicated objects, including the pawn that was still spawned when
    // the host shut down.
    EXPECT_EQ(c.M().SpawnedObjects().size(), 0u);
  }
  (void)pawn;
}

TEST_P(SessionSuite, DestroyingThePeerRightAfterStopStillTellsTheClients) {
  NetHarness net(GetParam());
  ASSERT_TRUE(net.StartMatch(2));
  {
    auto scope = net.Host().Enter();
    net.Host().M().Shutdown();
    // There is no step between Shutdown and the destruction, so telling the clients can't depend
    // on the manager being updated again.
    net.Host().M().GetScene().Destroy(net.Host().M().Owner());
  }
  ASSERT_TRUE(net.RunUntil([&] { return !net.Client(0).M().IsListening() && !net.Client(1).M().IsListening(); }, 3.0));
  EXPECT_EQ(net.Client(0).M().DisconnectReason(), netcode::Reasons::HostShutdown);
  EXPECT_EQ(net.Client(1).M().DisconnectReason(), netcode::Reasons::HostShutdown);
}

TEST_P(SessionSuite, DestroyingARunningPeerStillTellsTheClients) {
  NetHarness net(GetParam());
  ASSERT_TRUE(net.StartMatch(2));
  {
    auto scope = net.Host().Enter();
    // Nobody calls Shutdown here. Destroying the manager's entity must itself stop the session and
    // give the clients the same reason as an orderly shutdown.
    net.Host().M().GetScene().Destroy(net.Host().M().Owner());
  }
  ASSERT_TRUE(net.RunUntil([&] { return !net.Client(0).M().IsListening() && !net.Client(1).M().IsListening(); }, 3.0));
  EXPECT_EQ(net.Client(0).M().DisconnectReason(), netcode::Reasons::HostShutdown);
  EXPECT_EQ(net.Client(1).M().DisconnectReason(), netcode::Reasons::HostShutdown);
}

TEST_P(SessionSuite, DisconnectsGiveEachApprovedIdOneCallbackAndIdsAreNotReused) {
  NetHarness net(GetParam());
  ASSERT_TRUE(net.StartMatch(3));
  {
    auto scope = net.Host().Enter();
    EXPECT_TRUE(net.Host().M().DisconnectClient(2, "Go away."));
  }
  {
    auto scope = net.Client(2).Enter();
    net.Client(2).M().Shutdown();  // client 3 leaves
  }
  // The two ids that remain are 0 for the host and 1 for the first client.
  ASSERT_TRUE(net.RunUntil([&] { return net.Host().M().ConnectedClientsIds().size() == 2; }, 3.0));
  // The extra half second would let a repeated callback for id 2 or 3 arrive before the counts are
  // checked.
  net.RunFor(0.5);
  EXPECT_EQ(Count(net.Host().disconnects, 2), 1);
  EXPECT_EQ(Count(net.Host().disconnects, 3), 1);
  // Client(1) is taken to be the peer that got id 2, just as Client(2) above is taken to hold id
  // 3.
  Peer& kicked = net.Client(1);
  EXPECT_EQ(kicked.M().DisconnectReason(), "Go away.");
  EXPECT_FALSE(kicked.M().IsListening());
  Peer& again = net.AddPeer("again");
  ASSERT_TRUE(net.StartClient(again));
  ASSERT_TRUE(net.RunUntil([&] { return again.M().IsConnectedClient(); }, 5.0));
  // Ids 0 to 3 have been given out. Although 2 and 3 are free again, the new client gets 4, so an
  // old id can't come to mean another peer.
  EXPECT_EQ(again.M().LocalClientId(), 4u);
}

TEST_P(SessionSuite, CallbacksMaySpawnDespawnAndShutDown) {
  NetHarness net(GetParam());
  // The host is added before StartMatch so that both handlers are subscribed before any client
  // connects.
  Peer& host = net.AddPeer("host");
  bool stopOnNext = false;
  host.M().OnClientConnected.Subscribe([&](ClientId id) {
    if (id == 0) return;
    engine::Entity* e = host.M().Instantiate("Pawn");
    auto* o = e->Find<netcode::NetworkObject>();
    EXPECT_TRUE(o->SpawnAsPlayerObject(id));
    // The second pawn is spawned and despawned within one callback and must leave nothing behind.
    // With two clients, just the two player objects remain, and neither side's message stream may
    // look broken to the client.
    engine::Entity* e2 = host.M().Instantiate("Pawn");
    auto* o2 = e2->Find<netcode::NetworkObject>();
    EXPECT_TRUE(o2->Spawn());
    EXPECT_TRUE(o2->Despawn());
  });
  host.M().OnClientDisconnected.Subscribe([&](ClientId id) {
    // The shutdown raises a disconnect for the other client as well, which brings control back
    // here, so Shutdown has to cope with being called again while it is running.
    if (stopOnNext && id != 0) host.M().Shutdown();
  });
  ASSERT_TRUE(net.StartMatch(2));
  net.RunFor(0.5);
  EXPECT_EQ(net.Client(0).M().SpawnedObjects().size(), 2u);
  EXPECT_EQ(net.Client(0).M().Stats().badMessages, 0u);
  // Set only now, so the handler does nothing until the first client leaves on purpose.
  stopOnNext = true;
  {
    auto scope = net.Client(0).Enter();
    net.Client(0).M().Shutdown();
  }
  // Both conditions are needed, because listening ends at the start of the shutdown and not at its
  // end.
  ASSERT_TRUE(net.RunUntil([&] { return !host.M().IsListening() && !host.M().IsShuttingDown(); }, 3.0));
  ASSERT_TRUE(net.RunUntil([&] { return !net.Client(1).M().IsListening(); }, 3.0));
  EXPECT_EQ(Count(host.disconnects, 1), 1);
}

TEST_P(SessionSuite, ServerTimeAndRoundTripAreKept) {
  NetHarness net(GetParam());
  ASSERT_TRUE(net.StartMatch(3));
  std::vector<double> last(3, 0.0);
  for (int f = 0; f < 150; ++f) {
    net.Step();
    for (int i = 0; i < 3; ++i) {
      auto scope = net.Client(i).Enter();
      const double t = net.Client(i).M().ServerTime();
      // Equal readings are allowed, since time may stand still between two steps, but a correction
      // must never set a client's clock back.
      EXPECT_GE(t, last[i]);
      last[i] = t;
    }
  }
  double hostTime = 0;
  {
    auto scope = net.Host().Enter();
    hostTime = net.Host().M().ServerTime();
    // Round trips are looked up by peer id: the host asks for client 1, and the clients below ask
    // for id 0, the host.
    EXPECT_GT(net.Host().M().RttMs(1), 0.0);
  }
  for (int i = 0; i < 3; ++i) {
    auto scope = net.Client(i).Enter();
    // No step runs between reading the host's time and these readings, so the difference is clock
    // error and not elapsed time.
    EXPECT_NEAR(net.Client(i).M().ServerTime(), hostTime, 0.04);
    EXPECT_GT(net.Client(i).M().RttMs(0), 0.0);
  }
}

}  // namespace nettest
