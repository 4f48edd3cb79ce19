// Hostile peers: floods of unapproved connections, silent ones, over-size datagrams, and good
// messages cut short or given huge counts at every offset. Each is refused and counted, and play
// goes on for the honest peers.
#include <gtest/gtest.h>

#include "engine/core/Entity.h"
#include "netcode/NetworkObject.h"
#include "tests/netcode/NetHarness.h"
#include "tests/netcode/RawPeer.h"

namespace nettest {
namespace {

using netcode::protocol::MessageType;

std::uint64_t HashOf(Peer& p) {
  auto scope = p.Enter();
  return p.M().ConfigHash();
}

// A raw client that has passed the handshake; its client id.
netcode::ClientId Join(NetHarness& net, RawPeer& raw) {
  // A fatal assertion cannot be used in a function that returns a value, so a failed connection is
  // only recorded and the function runs on.
  EXPECT_TRUE(raw.Connect(net.Network(), net.Port()));
  net.RunUntil([&] { raw.Drain(); return raw.connected; }, 2.0);
  // The hello carries the host's own configuration hash, so the two sides agree on it.
  raw.SendReliable({RawPeer::Hello(12, HashOf(net.Host()), {1, 2, 3})});
  net.RunFor(0.2);
  // Takes the last id in the list as the new one, so no other peer may be joining at the same
  // time.
  return net.Host().M().ConnectedClientsIds().back();
}

// Writes the call by hand in the order the receiver reads it: object, a zero, call id, then the
// argument bytes without a count of their own. A change to the wire layout has to be made here as
// well.
std::vector<std::uint8_t> CallMessage(std::uint32_t object, std::uint32_t callId, const netcode::WireWriter& args) {
  netcode::WireWriter body;
  body.VarU32(object);
  body.VarU32(0);
  body.VarU32(callId);
  body.Bytes(args.Data());
  return RawPeer::Message(MessageType::Call, body);
}

TEST(Abuse, AFloodOfUnapprovedPeersIsCappedAndSilentOnesAreDropped) {
  NetHarness net(TransportKind::Memory);
  net.AddPeer("host");
  ASSERT_TRUE(net.StartHost(net.Host()));
  std::vector<std::unique_ptr<RawPeer>> flood;
  for (int i = 0; i < 10; ++i) {
    flood.push_back(std::make_unique<RawPeer>());
    ASSERT_TRUE(flood.back()->Connect(net.Network(), net.Port()));
  }
  net.RunFor(0.2);
  int closed = 0;
  for (auto& r : flood) {
    r->Drain();
    closed += r->closed ? 1 : 0;
  }
  // Ten connect and four may wait, so six are closed at once.
  EXPECT_EQ(closed, 6);  // at most 4 wait unapproved
  EXPECT_EQ(net.Host().M().Stats().unapprovedDropped, 6u);
  // An honest client still cannot get in while the slots are held ... then can once they expire.
  net.RunFor(5.0);
  // Counted afresh over all ten, because a closed peer stays closed: the six from before plus the
  // four whose wait ran out.
  closed = 0;
  for (auto& r : flood) {
    r->Drain();
    closed += r->closed ? 1 : 0;
  }
  EXPECT_EQ(closed, 10);
  Peer& honest = net.AddPeer("honest");
  ASSERT_TRUE(net.StartClient(honest));
  EXPECT_TRUE(net.RunUntil([&] { return honest.M().IsConnectedClient(); }, 2.0));
  // None of the ten was ever approved, so the host reports no disconnect for them.
  EXPECT_TRUE(net.Host().disconnects.empty());
}

TEST(Abuse, AnUnapprovedPeerIsReadOnlyForItsHello) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> packet;
    netcode::Channel channel;
  };
  netcode::WireWriter ping;
  ping.F64(1.0);
  const std::vector<Case> cases = {
      {"a call before the hello", RawPeer::Packet({CallMessage(1, 212533448, netcode::WireWriter{})}), netcode::Channel::Reliable},
      {"a ping before the hello", RawPeer::Packet({RawPeer::Message(MessageType::Ping, ping)}), netcode::Channel::Reliable},
      {"a cut hello", [] {
         auto h = RawPeer::Hello(12, 1, {});
         // Five bytes leave the start of a hello without the rest of its fields.
         h.resize(5);
         return RawPeer::Packet({h});
       }(), netcode::Channel::Reliable},
      {"garbage", std::vector<std::uint8_t>(40, 0xFF), netcode::Channel::Reliable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetHarness net(TransportKind::Memory);
    net.AddPeer("host");
    ASSERT_TRUE(net.StartHost(net.Host()));
    RawPeer raw;
    ASSERT_TRUE(raw.Connect(net.Network(), net.Port()));
    net.RunUntil([&] { raw.Drain(); return raw.connected; }, 2.0);
    raw.Send(c.packet, c.channel);
    net.RunFor(0.3);
    raw.Drain();
    EXPECT_TRUE(raw.closed);
    // The one id left is the host, which counts as a connected client itself.
    EXPECT_EQ(net.Host().M().ConnectedClientsIds().size(), 1u);
    EXPECT_TRUE(net.Host().disconnects.empty());
  }
}

TEST(Abuse, OverSizeDatagramsAreDroppedAndCounted) {
  NetHarness net(TransportKind::Memory);
  ASSERT_TRUE(net.StartMatch(1));
  RawPeer raw;
  const netcode::ClientId id = Join(net, raw);
  // The honest client of the match already holds id 1.
  ASSERT_EQ(id, 2u);
  TestPawn* pawn = net.SpawnPawn(id);
  net.RunFor(0.2);
  netcode::WireWriter args;
  args.VarI32(1);
  args.CountedBytes(std::vector<std::uint8_t>(200, 1));
  // Each copy is small enough alone; only the six sent together pass the cap. That is why a single
  // copy gets through further down.
  std::vector<std::vector<std::uint8_t>> many(6, CallMessage(pawn->NetworkObjectId(), 857892767, args));
  raw.SendReliable(many);  // about 1.3 KiB from a client: over its 1 KiB cap
  net.RunFor(0.2);
  // The datagram is dropped whole: not even the first of its six calls is carried out.
  EXPECT_TRUE(pawn->submits.empty());
  {
    auto scope = net.Host().Enter();
    // Either the transport or the network manager may be the one to drop it, so the two counters
    // are added.
    EXPECT_GE(net.Host().M().Transport()->Counters().oversizeDropped + net.Host().M().Stats().oversizeDatagrams, 1u);
  }
  raw.SendReliable({many[0]});
  net.RunFor(0.2);
  EXPECT_EQ(pawn->submits.size(), 1u);  // play goes on
}

TEST(Abuse, GoodMessagesCutOrInflatedAtEveryOffsetAreRefusedAndCounted) {
  NetHarness net(TransportKind::Memory);
  ASSERT_TRUE(net.StartMatch(1));
  RawPeer raw;
  const netcode::ClientId id = Join(net, raw);
  TestPawn* pawn = net.SpawnPawn(id);
  net.RunFor(0.2);
  netcode::WireWriter args;
  args.VarI32(-300);
  args.CountedBytes(std::vector<std::uint8_t>{9, 8, 7});
  const auto good = CallMessage(pawn->NetworkObjectId(), 857892767, args);
  raw.SendReliable({good});
  net.RunFor(0.1);
  // Shows that the undamaged message is accepted, so later refusals come from the damage and not
  // from a mistake in building it.
  ASSERT_EQ(pawn->submits.size(), 1u);

  std::size_t sent = 0;
  auto send = [&](std::vector<std::uint8_t> message) {
    raw.SendReliable({message});
    // A step after every 20 sends spreads the messages over several frames instead of leaving them
    // all for one.
    if (++sent % 20 == 0) net.Step();
  };
  // Cut at every length.
  for (std::size_t n = 0; n < good.size(); ++n) send(std::vector<std::uint8_t>(good.begin(), good.begin() + n));
  // A huge count or a runaway varint at every offset.
  for (std::size_t i = 0; i < good.size(); ++i) {
    auto m = good;
    // Overwriting keeps the length and damages one byte; the insertion below keeps every byte but
    // pushes the rest back by five.
    m[i] = 0xFF;
    send(m);
    auto inflated = good;
    const std::uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    inflated.insert(inflated.begin() + static_cast<std::ptrdiff_t>(i), std::begin(huge), std::end(huge));
    send(inflated);
  }
  net.RunFor(0.5);
  const auto& stats = net.Host().M().Stats();
  // Three times good.size() messages were sent: one set of cuts and two of altered copies. Only a
  // third must be counted as bad, because some altered copies still decode, such as one with 0xFF
  // in place of the payload byte 8.
  EXPECT_GE(stats.badMessages + stats.badPackets, good.size());
  EXPECT_TRUE(net.Host().M().IsListening());
  // Whatever passed decoded to a real call of this pawn; the honest client still plays.
  const std::size_t before = pawn->submits.size();
  raw.SendReliable({good});
  TestPawn* honest = net.SpawnPawn(1);
  net.RunFor(0.3);
  EXPECT_EQ(pawn->submits.size(), before + 1);
  TestPawn* copy = NetHarness::FindPawn(net.Client(0), honest->NetworkObjectId());
  ASSERT_NE(copy, nullptr);
  {
    // The client's scope is held just for the call and released before the harness runs on.
    auto scope = net.Client(0).Enter();
    copy->submit.Invoke(77);
  }
  net.RunFor(0.3);
  ASSERT_EQ(honest->submits.size(), 1u);
  EXPECT_EQ(honest->submits[0].value, 77u);
}

TEST(Abuse, CallsFromANonOwnerAreRefusedEvenWhenWellFormed) {
  NetHarness net(TransportKind::Memory);
  ASSERT_TRUE(net.StartMatch(1));
  RawPeer raw;
  Join(net, raw);
  TestPawn* theirs = net.SpawnPawn(1);  // owned by the honest client
  net.RunFor(0.2);
  netcode::WireWriter args;
  args.VarU32(5);
  raw.SendReliable({CallMessage(theirs->NetworkObjectId(), 212533448, args)});
  net.RunFor(0.2);
  EXPECT_TRUE(theirs->submits.empty());
  // The object, call id and arguments are all valid, so ownership is the only ground for refusal,
  // and it has its own counter apart from bad messages.
  EXPECT_EQ(net.Host().M().Stats().refusedCalls, 1u);
}

TEST(Abuse, AFloodingClientIsDisconnectedWithAReason) {
  NetHarness net(TransportKind::Memory);
  ASSERT_TRUE(net.StartMatch(1));
  RawPeer raw;
  const netcode::ClientId id = Join(net, raw);
  TestPawn* pawn = net.SpawnPawn(id);
  net.RunFor(0.2);
  netcode::WireWriter args;
  args.VarU32(5);
  const auto call = CallMessage(pawn->NetworkObjectId(), 212533448, args);
  std::vector<std::vector<std::uint8_t>> burst(40, call);
  // The frame limit ends the loop if the host never closes the connection: at most 150 × 40 =
  // 6,000 calls are sent.
  for (int f = 0; f < 150 && !raw.closed; ++f) {
    raw.SendReliable(burst);  // 2,400 a second
    net.Step();
    raw.Drain();
  }
  EXPECT_TRUE(raw.closed);
  EXPECT_EQ(net.Host().M().Stats().rateDisconnects, 1u);
  // An approved client is reported to the host exactly once when it is dropped.
  EXPECT_EQ(std::count(net.Host().disconnects.begin(), net.Host().disconnects.end(), id), 1);
  // The reason reached it before the close.
  bool reason = false;
  for (const auto& packet : raw.received) {
    // Treats each packet as plain text and searches it, so the reason is found at any offset
    // without decoding the message around it.
    const std::string text(packet.begin(), packet.end());
    reason = reason || text.find(netcode::Reasons::TooManyMessages) != std::string::npos;
  }
  EXPECT_TRUE(reason);
  // The limit applies per client: the honest one stays connected through the flood.
  EXPECT_TRUE(net.Client(0).M().IsConnectedClient());
}

TEST(Abuse, AClientRefusesBadMessagesFromTheHostAndPlaysOn) {
  // A hand-driven host: welcome the real client, then feed it good and broken messages.
  NetHarness net(TransportKind::Memory);
  Peer& client = net.AddPeer("client");
  RawPeer host;
  // The raw peer takes the host's place on the port, so it has to listen before the client starts.
  ASSERT_TRUE(host.Listen(net.Network(), net.Port()));
  ASSERT_TRUE(net.StartClient(client));
  net.RunUntil([&] { host.Drain(); return !host.received.empty(); }, 2.0);
  ASSERT_FALSE(host.received.empty());  // the hello
  netcode::WireWriter welcome;
  welcome.VarU32(1);
  welcome.F64(10.0);
  welcome.VarU32(30);
  // Field order must match what the client decodes. The 55 near the end is the pawn's starting
  // score, which is checked once the spawn has arrived.
  auto spawn = [](std::uint32_t object) {
    netcode::WireWriter b;
    b.VarU32(object);
    b.VarU32(0);  // "Pawn"
    b.VarU32(1);  // owner
    b.U8(0);
    for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f}) b.F32(f);
    b.VarU32(2);  // TestPawn, NetworkTransform
    b.VarU32(1);  // one value of TestPawn
    b.VarU32(0);
    b.VarI32(55);
    b.VarU32(0);
    return RawPeer::Message(MessageType::Spawn, b);
  };
  host.SendReliable({RawPeer::Message(MessageType::Welcome, welcome), spawn(1)});
  net.RunFor(0.2);
  ASSERT_TRUE(client.M().IsConnectedClient());
  TestPawn* pawn = NetHarness::FindPawn(client, 1);
  ASSERT_NE(pawn, nullptr);
  EXPECT_EQ(pawn->score.Value(), 55);

  netcode::WireWriter vars;
  vars.VarU32(1);
  vars.VarU32(0);
  vars.VarU32(1);
  vars.VarU32(0);
  // The new score comes last; a client that applies the whole message ends with -9 in place of 55.
  vars.VarI32(-9);
  const auto good = RawPeer::Message(MessageType::Variables, vars);
  std::vector<std::vector<std::uint8_t>> broken;
  // Both message kinds get the same treatment: for a message of n bytes, n cuts, n overwritten
  // copies and n copies with extra bytes, 3n in all.
  for (const auto& m : {good, spawn(2)}) {
    for (std::size_t n = 0; n < m.size(); ++n) broken.emplace_back(m.begin(), m.begin() + n);
    for (std::size_t i = 0; i < m.size(); ++i) {
      auto x = m;
      x[i] = 0xFF;
      broken.push_back(x);
      auto inflated = m;
      const std::uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
      inflated.insert(inflated.begin() + static_cast<std::ptrdiff_t>(i), std::begin(huge), std::end(huge));
      broken.push_back(inflated);
    }
  }
  // Starts well above the ids 1 and 2 used by the messages that get damaged, so the good spawns do
  // not collide with those.
  std::uint32_t nextObject = 100;
  for (auto& m : broken) {
    // The broken message and the good spawn go out in separate sends, so refusing one does not
    // take the other with it.
    host.SendReliable({m});
    host.SendReliable({spawn(nextObject++)});  // interleaved good spawns keep landing
  }
  net.RunFor(0.5);
  // Only half have to be refused, since a changed byte can still leave a message that decodes.
  EXPECT_GE(client.M().Stats().badMessages + client.M().Stats().badPackets, broken.size() / 2);
  EXPECT_TRUE(client.M().IsConnectedClient());
  for (std::uint32_t o = 100; o < nextObject; ++o) EXPECT_NE(NetHarness::FindPawn(client, o), nullptr) << o;
  // Sent last, so it replaces whatever score an altered copy may have written to object 1.
  host.SendReliable({good});
  net.RunFor(0.1);
  EXPECT_EQ(NetHarness::FindPawn(client, 1)->score.Value(), -9);
}

}  // namespace
}  // namespace nettest
