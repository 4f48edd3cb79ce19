// The in-memory network's bad links: delay, jitter, loss, duplication and reordering; silence and
// unreachable hosts.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/netcode/NetHarness.h"

namespace nettest {
namespace {

netcode::LinkConditions Bad() {
  netcode::LinkConditions c;
  c.delaySeconds = 0.1;
  c.jitterSeconds = 0.03;
  c.loss = 0.10;
  c.duplication = 0.05;
  c.reordering = 0.10;
  return c;
}

TEST(LinkConditions, NoUnreliableCallOvertakesAnEarlierReliableOne) {
  NetHarness net(TransportKind::Memory, 11);
  net.Network()->SetConditions(Bad(), Bad());
  ASSERT_TRUE(net.StartMatch(1));
  TestPawn* pawn = net.SpawnPawn(1);
  ASSERT_NE(pawn, nullptr);
  net.RunFor(1.0);
  TestPawn* copy = NetHarness::FindPawn(net.Client(0), pawn->NetworkObjectId());
  ASSERT_NE(copy, nullptr);

  // Per frame: one reliable epoch call, then two unreliable snapshots; 10,000 sends in all.
  std::map<std::uint32_t, std::uint32_t> epochAtSend;  // snapshot -> epoch sent before it
  std::uint32_t epoch = 0, snapshot = 0;
  int sends = 0;
  while (sends < 10000) {
    {
      auto scope = net.Host().Enter();
      if (sends % 6 == 0) {
        ASSERT_TRUE(pawn->epoch.Invoke(++epoch));
        ++sends;
      }
      for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(pawn->snap.Invoke(++snapshot));
        epochAtSend[snapshot] = epoch;
        ++sends;
      }
    }
    net.Step();
  }
  net.RunFor(3.0);

  // Reliable: every one, once, in order.
  ASSERT_EQ(copy->epochs.size(), epoch);
  for (std::uint32_t i = 0; i < epoch; ++i) EXPECT_EQ(copy->epochs[i].value, i + 1);
  // Unreliable: at most once, never before the reliable call sent ahead of it.
  std::set<std::uint32_t> seen;
  for (std::size_t i = 0; i < copy->snaps.size(); ++i) {
    const std::uint32_t s = copy->snaps[i].value;
    EXPECT_TRUE(seen.insert(s).second) << "snapshot " << s << " arrived twice";
    EXPECT_GE(copy->snapEpochs[i], epochAtSend[s]) << "snapshot " << s << " overtook epoch " << epochAtSend[s];
  }
  EXPECT_GT(copy->snaps.size(), snapshot / 2);
  EXPECT_LT(copy->snaps.size(), snapshot);
  EXPECT_EQ(net.Client(0).M().Stats().badMessages, 0u);
}

TEST(LinkConditions, ClientServerTimeIsWithin15MsOfTheHostsAfterTwoSeconds) {
  NetHarness net(TransportKind::Memory, 5);
  netcode::LinkConditions c;
  c.delaySeconds = 0.1;
  c.jitterSeconds = 0.03;
  net.Network()->SetConditions(c, c);
  ASSERT_TRUE(net.StartMatch(3));
  net.RunFor(2.0);
  for (int check = 0; check < 5; ++check) {
    double host = 0;
    {
      auto scope = net.Host().Enter();
      host = net.Host().M().ServerTime();
      EXPECT_NEAR(net.Host().M().RttMs(1), 200.0, 40.0);
    }
    for (int i = 0; i < 3; ++i) {
      auto scope = net.Client(i).Enter();
      EXPECT_NEAR(net.Client(i).M().ServerTime(), host, 0.015) << "client " << i;
      if (getenv("NETDBG")) printf("check %d client %d diff %.4f\n", check, i, net.Client(i).M().ServerTime() - host);
      EXPECT_EQ(net.Client(i).M().ServerTick(), static_cast<std::uint32_t>(net.Client(i).M().ServerTime() * 30));
    }
    net.RunFor(0.7);
  }
}

TEST(LinkConditions, AJoinWithNobodyThereFailsAsUnreachable) {
  NetHarness net(TransportKind::Memory);
  Peer& client = net.AddPeer("client");
  ASSERT_TRUE(net.StartClient(client));
  net.RunFor(9.5);
  EXPECT_TRUE(client.M().IsListening());
  net.RunFor(1.0);
  EXPECT_FALSE(client.M().IsListening());
  EXPECT_EQ(client.M().LastJoinFailure().kind, netcode::JoinFailureKind::Unreachable);
  ASSERT_EQ(client.log.size(), 2u);
  EXPECT_EQ(client.log[1], "client stopped client");
}

TEST(LinkConditions, SilencePastFiveSecondsLosesThePeer) {
  NetHarness net(TransportKind::Memory);
  ASSERT_TRUE(net.StartMatch(2));
  // A client that vanishes is dropped by the host with one disconnect.
  net.Client(0).paused = true;
  net.RunFor(4.5);
  EXPECT_EQ(net.Host().M().ConnectedClientsIds().size(), 3u);
  net.RunFor(1.0);
  EXPECT_EQ(net.Host().M().ConnectedClientsIds().size(), 2u);
  EXPECT_EQ(std::count(net.Host().disconnects.begin(), net.Host().disconnects.end(), 1u), 1);
  // A host that vanishes is lost by its client: own disconnect while listening, then stopped.
  net.Host().paused = true;
  net.RunFor(5.5);
  Peer& c = net.Client(1);
  EXPECT_FALSE(c.M().IsListening());
  ASSERT_GE(c.log.size(), 2u);
  EXPECT_EQ(c.log[c.log.size() - 2], "disconnected 2 listening");
  EXPECT_EQ(c.log.back(), "client stopped client");
}

}  // namespace
}  // namespace nettest
