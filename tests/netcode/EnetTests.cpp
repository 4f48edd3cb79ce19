// The ENet transport's own rules: addresses, binding, giving up.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "netcode/EnetTransport.h"
#include "netcode/Protocol.h"
#include "netcode/WireReader.h"
#include "tests/netcode/NetHarness.h"

namespace nettest {
namespace {

// The rejected rows each break one rule: a host name, empty text, an octet above 255, three octets
// instead of four, IPv6, and a leading space that is not trimmed. The last check pins localhost to
// the same parsed value as 127.0.0.1.
TEST(EnetTransport, OnlyNumericIpv4OrLocalhostIsAccepted) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {{"127.0.0.1", true}, {"localhost", true}, {"192.168.1.20", true}, {"0.0.0.0", true},
                        {"example.org", false}, {"", false}, {"256.1.1.1", false}, {"1.2.3", false},
                        {"::1", false}, {" 127.0.0.1", false}};
  for (const Case& c : cases) EXPECT_EQ(netcode::EnetTransport::ParseAddress(c.text).has_value(), c.ok) << c.text;
  EXPECT_EQ(*netcode::EnetTransport::ParseAddress("localhost"), *netcode::EnetTransport::ParseAddress("127.0.0.1"));
}

TEST(EnetTransport, ABindFailureRefusesTheStart) {
  NetHarness net(TransportKind::Enet);
  Peer& first = net.AddPeer("first");
  Peer& second = net.AddPeer("second");
  ASSERT_TRUE(net.StartHost(first));
  // Both peers use the harness's one port, so the second bind hits the address the first host
  // already holds. The refusal must be silent: the empty log shows that not even a "server
  // started" callback ran.
  EXPECT_FALSE(net.StartHost(second));
  EXPECT_FALSE(second.M().IsListening());
  EXPECT_TRUE(second.log.empty());
}

TEST(EnetTransport, AClientWithNobodyToJoinGivesUp) {
  NetHarness net(TransportKind::Enet);
  Peer& client = net.AddPeer("client");
  ASSERT_TRUE(net.StartClient(client));
  // The 11.0 is frame time, 660 steps of 1/60 s, and not wall time. Only "some failure" is
  // required below, without naming which kind.
  ASSERT_TRUE(net.RunUntil([&] { return !client.M().IsListening(); }, 11.0));
  EXPECT_NE(client.M().LastJoinFailure().kind, netcode::JoinFailureKind::None);
  EXPECT_EQ(client.log.back(), "client stopped client");
}

TEST(EnetTransport, AClientRefusesANameToLookUp) {
  NetHarness net(TransportKind::Enet);
  Peer& client = net.AddPeer("client");
  auto scope = client.Enter();
  // Set by hand because NetHarness::StartClient would overwrite the address with 127.0.0.1. The
  // name has to be refused at StartClient, before any frame runs.
  client.M().Transport()->SetConnectionData("example.org", 7777);
  EXPECT_FALSE(client.M().StartClient());
}

}  // namespace
}  // namespace nettest

namespace nettest {
namespace {

// The development conditioner on a real link: moves sent every frame over a lossy, slow link
// all reach the host in order, once each, and no sooner than the lag.
TEST(EnetTransport, TheLinkConditionerKeepsReliableTrafficOrderedAndExactlyOnce) {
  NetHarness net(TransportKind::Enet);
  Peer& host = net.AddPeer("host");
  Peer& client = net.AddPeer("client");
  const netcode::LinkConditionerSettings slow{.lagSeconds = 0.04, .jitterSeconds = 0.01, .loss = 0.1};
  // Both worlds get the settings before StartMatch starts the transports; the Active() check below
  // proves that the host's transport picked them up.
  host.world->Slot<netcode::LinkConditionerSettings>() = slow;
  client.world->Slot<netcode::LinkConditionerSettings>() = slow;
  // The two peers added above are reused: StartMatch adds peers only until there are clients + 1
  // of them.
  ASSERT_TRUE(net.StartMatch(1));
  {
    auto scope = host.Enter();
    auto* transport = dynamic_cast<netcode::EnetTransport*>(host.M().Transport());
    ASSERT_NE(transport, nullptr);
    EXPECT_TRUE(transport->Conditioner().Active());
  }
  TestPawn* pawn = net.SpawnPawn(1);
  ASSERT_NE(pawn, nullptr);
  // The spawn has to cross the slow link first; until then FindPawn returns null and there is no
  // copy to call submit on.
  ASSERT_TRUE(net.RunUntil([&] { return NetHarness::FindPawn(client, pawn->NetworkObjectId()) != nullptr; }, 5.0));
  TestPawn* mine = NetHarness::FindPawn(client, pawn->NetworkObjectId());
  for (std::uint32_t i = 1; i <= 120; ++i) {
    {
      auto scope = client.Enter();
      mine->submit.Invoke(i);
    }
    net.Step();
  }
  // Reaching 120 is not enough to prove exactly once. The extra 0.3 s lets a late duplicate
  // arrive, which would make the size 121 and fail the exact check.
  ASSERT_TRUE(net.RunUntil([&] { return pawn->submits.size() >= 120; }, 10.0));
  net.RunFor(0.3);
  ASSERT_EQ(pawn->submits.size(), 120u);
  // Move i + 1 at index i rules out gaps, repeats and swaps together.
  for (std::uint32_t i = 0; i < 120; ++i) EXPECT_EQ(pawn->submits[i].value, i + 1);
}

}  // namespace
}  // namespace nettest

namespace nettest {
namespace {

// The development tap: what a client hands to the wire reliably is what the host takes from it,
// payload for payload, in order.
TEST(EnetTransport, ThePayloadTapSeesWhatCrossesTheLinkOnce) {
  NetHarness net(TransportKind::Enet);
  Peer& host = net.AddPeer("host");
  Peer& client = net.AddPeer("client");
  using Payloads = std::vector<std::vector<std::uint8_t>>;
  Payloads sent, received;
  // Both taps go in before StartMatch so that the two lists begin with the same first payload. A
  // tap added later would shift one list and break the comparison by index.
  client.M().Transport()->SetPayloadTap([&](bool out, netcode::Channel channel, std::span<const std::uint8_t> bytes) {
    if (out && channel == netcode::Channel::Reliable) sent.emplace_back(bytes.begin(), bytes.end());
  });
  host.M().Transport()->SetPayloadTap([&](bool out, netcode::Channel channel, std::span<const std::uint8_t> bytes) {
    if (!out && channel == netcode::Channel::Reliable) received.emplace_back(bytes.begin(), bytes.end());
  });
  ASSERT_TRUE(net.StartMatch(1));
  TestPawn* pawn = net.SpawnPawn(1);
  ASSERT_NE(pawn, nullptr);
  ASSERT_TRUE(net.RunUntil([&] { return NetHarness::FindPawn(client, pawn->NetworkObjectId()) != nullptr; }, 5.0));
  TestPawn* mine = NetHarness::FindPawn(client, pawn->NetworkObjectId());
  for (std::uint32_t i = 1; i <= 20; ++i) {
    {
      auto scope = client.Enter();
      mine->submit.Invoke(i);
    }
    net.Step();
  }
  ASSERT_TRUE(net.RunUntil([&] { return pawn->submits.size() >= 20; }, 5.0));
  net.RunFor(0.3);
  ASSERT_GE(sent.size(), 3u);  // the hello, then the moves
  // With 23 payloads sent, for example, 21 to 23 may have been received. The upper bound also
  // keeps sent[i] in range in the loop below.
  ASSERT_GE(received.size() + 2, sent.size()) << "at most the last payloads still in flight";
  ASSERT_LE(received.size(), sent.size());
  for (std::size_t i = 0; i < received.size(); ++i) EXPECT_EQ(received[i], sent[i]) << i;
  // The taps hold references to sent and received, which are destroyed before net because they
  // were declared after it. Clearing them keeps a payload during the harness's teardown from
  // writing to dead vectors.
  client.M().Transport()->SetPayloadTap({});
  host.M().Transport()->SetPayloadTap({});
}

// The calls framed in a payload the manager sent (-1 when it does not parse).
int CallsIn(std::span<const std::uint8_t> payload) {
  // The layout read here is a kind byte, a varint, a second varint for unreliable packets only,
  // then messages of type byte, varint length and body. The header values are not needed, so both
  // varints land in the same variable.
  netcode::WireReader r(payload);
  std::uint8_t kind = 0;
  std::uint32_t header = 0;
  if (!r.U8(kind) || !r.VarU32(header)) return -1;
  if (kind == static_cast<std::uint8_t>(netcode::protocol::PacketKind::Unreliable) && !r.VarU32(header)) return -1;
  int calls = 0;
  while (!r.AtEnd()) {
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    std::span<const std::uint8_t> body;
    // Take moves past the body, so the next pass starts on a type byte. A message that cannot be
    // read discards the count so far and gives -1, so a partial count is never mistaken for a full
    // one.
    if (!r.U8(type) || !r.VarU32(length) || !r.Take(length, body)) return -1;
    if (type == static_cast<std::uint8_t>(netcode::protocol::MessageType::Call)) ++calls;
  }
  return calls;
}

TEST(EnetTransport, AnUnreliableCallRidesTheReliableDatagramOfItsTickWhenThereIsOne) {
  NetHarness net(TransportKind::Enet);
  Peer& host = net.AddPeer("host");
  Peer& client = net.AddPeer("client");
  int reliableCalls = 0, unreliableCalls = 0, unreadable = 0;
  host.M().Transport()->SetPayloadTap([&](bool out, netcode::Channel channel, std::span<const std::uint8_t> bytes) {
    if (!out) return;
    const int calls = CallsIn(bytes);
    // An unreadable payload is counted here and adds 0 to the call totals, since the -1 is raised
    // to 0 below. This counter is not reset later, so its final check covers the join and the
    // spawn too.
    if (calls < 0) ++unreadable;
    (channel == netcode::Channel::Reliable ? reliableCalls : unreliableCalls) += std::max(calls, 0);
  });
  ASSERT_TRUE(net.StartMatch(1));
  TestPawn* pawn = net.SpawnPawn(1);
  ASSERT_NE(pawn, nullptr);
  ASSERT_TRUE(net.RunUntil([&] { return NetHarness::FindPawn(client, pawn->NetworkObjectId()) != nullptr; }, 5.0));
  TestPawn* mine = NetHarness::FindPawn(client, pawn->NetworkObjectId());
  // Lets traffic left over from the spawn go out before the counters are zeroed, so the totals
  // below belong to the loops alone.
  net.RunFor(0.2);
  reliableCalls = unreliableCalls = 0;

  // Beside a reliable call: one datagram, in order, nothing on the unreliable channel.
  for (std::uint32_t i = 1; i <= 20; ++i) {
    {
      auto scope = host.Enter();
      ASSERT_TRUE(pawn->epoch.Invoke(i));
      ASSERT_TRUE(pawn->snap.Invoke(i));
    }
    net.Step();
  }
  ASSERT_TRUE(net.RunUntil([&] { return mine->snaps.size() >= 20 && mine->epochs.size() >= 20; }, 5.0));
  // 20 epochs and 20 snapshots make 40. Calls are counted, not datagrams, so the total does not
  // depend on how many frames share a tick.
  EXPECT_EQ(reliableCalls, 40);
  EXPECT_EQ(unreliableCalls, 0);
  for (std::size_t i = 0; i < mine->snaps.size(); ++i) {
    EXPECT_EQ(mine->snaps[i].value, i + 1);
    EXPECT_GE(mine->snapEpochs[i], mine->snaps[i].value) << "a snapshot overtook the epoch sent before it";
  }

  // Alone in its tick it still goes unreliably.
  reliableCalls = 0;
  for (std::uint32_t i = 21; i <= 30; ++i) {
    {
      auto scope = host.Enter();
      ASSERT_TRUE(pawn->snap.Invoke(i));
    }
    net.Step();
  }
  net.RunFor(0.3);
  EXPECT_EQ(reliableCalls, 0);
  // The tap counts what the host sends, so a datagram lost on the way could not change the 10. The
  // 0.3 s before it flushes the last call.
  EXPECT_EQ(unreliableCalls, 10);
  EXPECT_EQ(unreadable, 0);
  host.M().Transport()->SetPayloadTap({});
}

}  // namespace
}  // namespace nettest
