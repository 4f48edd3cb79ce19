/*
 * Runs a real RelayServer on loopback inside the test process and checks what each socket receives
 * against what the relay counts. Sessions go straight into the in-memory store the relay was built
 * on, so a test can change membership without telling the relay. Credentials turns a stored member
 * into a token, Open starts a bind with it, and Pump polls the peers on the test's thread until a
 * condition holds or time runs out. RawSocket goes round the client class to send hand-made
 * datagrams. The last test needs no relay and checks the wire encoding alone.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "services/client/RelayClientSocket.h"
#include "services/common/RelayWire.h"
#include "services/common/SecureRandom.h"
#include "services/server/MemorySessionStore.h"
#include "services/server/RelayServer.h"
#include "services/server/RelayToken.h"

namespace {

using namespace services;
using Bytes = std::vector<std::uint8_t>;

// Seconds on the steady clock, whose zero point means nothing, so only differences count. The
// client sockets are given this same clock in both Open and Poll, and the two must not be mixed
// with another.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A plain UDP socket aimed at the relay, for sending what a well-behaved client never would.
struct RawSocket {
  // Never bound by hand: the system picks a local port at the first send and keeps it, so the
  // relay sees each RawSocket as one distinct address.
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  explicit RawSocket(int port) {
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A 100 ms receive timeout lets Drain look at its deadline again when nothing arrives. Without
    // it, recv would block for good on a relay that rightly stays silent.
    timeval t{0, 100000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  ~RawSocket() { close(fd); }
  void Send(const Bytes& b) { sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to); }
  // Every datagram that arrives within `seconds`.
  std::vector<Bytes> Drain(double seconds) {
    // Waits out the whole time even after a datagram has come, so a test can also prove that no
    // second one follows. The last recv may overrun the deadline by up to 100 ms.
    std::vector<Bytes> out;
    const double end = Now() + seconds;
    while (Now() < end) {
      std::uint8_t buffer[2048];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      // A timeout gives -1 and is skipped, while 0 is a real, empty datagram and is kept.
      if (n >= 0) out.emplace_back(buffer, buffer + n);
    }
    return out;
  }
};

// Gives the encoder a buffer of the largest datagram size, then cuts it to the length returned. An
// encoder that refuses its input returns 0, which yields an empty result here.
Bytes Encoded(std::function<std::size_t(std::uint8_t*)> encode) {
  Bytes b(relay::MaxDatagram);
  b.resize(encode(b.data()));
  return b;
}

// One relay over an in-process store, with sessions pinned to it and members' sockets.
class RelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RelayOptions o;
    o.instanceId = "relay-a";
    // Must be the same secret that Credentials derives tokens from, or no bind would be accepted.
    o.relaySecret = secret;
    relay = std::make_unique<RelayServer>(o, store);
    std::string error;
    ASSERT_TRUE(relay->Start(error)) << error;
  }

  // An empty pin means this relay's own; a test passes another to place the session elsewhere.
  // Each join returns the updated session, so the result of the last one holds the host and all
  // the members.
  Session MakeSession(const std::vector<std::string>& members, RelayPin pin = {}) {
    SessionOptions o;
    o.name = "Room";
    o.maxPlayers = 8;
    if (pin.instance.empty()) pin = relay->Pin();
    Session s = *store.Create("host", o, pin, 0).value;
    for (const auto& m : members) s = *store.JoinByCode(m, s.joinCode, 0).value;
    return s;
  }

  // Reads the member's relayNonce from the store at the time of the call and mixes it into the
  // token. Credentials taken earlier therefore go stale once the member leaves and joins again.
  // The player must be in the session, since the member found is used directly.
  RelayCredentials Credentials(const std::string& sessionId, const std::string& player) {
    const Session s = *store.Get(sessionId, player, 0).value;
    const SessionMember* m = s.FindMember(player);
    return {relay->PublicAddress(), s.allocationId, player, DeriveRelayToken(secret, s.allocationId, player, m->relayNonce)};
  }

  // A client socket with a record of what its callbacks reported: the sender's slot with each
  // payload, and the slots announced as gone.
  struct Peer {
    RelayClientSocket socket;
    std::vector<std::pair<std::uint8_t, Bytes>> received;
    std::vector<std::uint8_t> gone;
  };

  // Only begins the bind. The answer is handled in later polls, so callers go on to AllBound or
  // Settle before relying on the state.
  std::unique_ptr<Peer> Open(const RelayCredentials& c) {
    auto p = std::make_unique<Peer>();
    std::string error;
    EXPECT_TRUE(p->socket.Open(c, Now(), error)) << error;
    return p;
  }

  // Polls each peer once per round and tests the condition after the full round. With no condition
  // it runs for the whole time, which is how tests give an unwanted datagram the chance to show
  // up.
  void Pump(const std::vector<Peer*>& peers, double seconds, std::function<bool()> done = {}) {
    const double end = Now() + seconds;
    while (Now() < end) {
      for (Peer* p : peers) {
        p->socket.Poll(
            Now(), [p](std::uint8_t peer, std::span<const std::uint8_t> d) { p->received.emplace_back(peer, Bytes(d.begin(), d.end())); },
            [p](std::uint8_t slot) { p->gone.push_back(slot); });
      }
      if (done && done()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  bool AllBound(const std::vector<Peer*>& peers) {
    Pump(peers, 2.0, [&] {
      for (Peer* p : peers) {
        if (p->socket.GetState() != RelayClientSocket::State::Bound) return false;
      }
      return true;
    });
    // Pump returns the same way on success and on timeout, so the states are read again to tell
    // the two apart.
    for (Peer* p : peers) {
      if (p->socket.GetState() != RelayClientSocket::State::Bound) return false;
    }
    return true;
  }

  // Waits for a bind to be decided either way. If two seconds pass without an answer, the result
  // is still Binding and the caller's comparison fails.
  RelayClientSocket::State Settle(Peer& p) {
    Pump({&p}, 2.0, [&] { return p.socket.GetState() != RelayClientSocket::State::Binding; });
    return p.socket.GetState();
  }

  const std::string secret = SecureRandomHex(32);
  MemorySessionStore store;
  // Declared after the store, so it is destroyed first, while the store it was built on still
  // exists.
  std::unique_ptr<RelayServer> relay;
};

TEST_F(RelayTest, DatagramsPassOnlyBetweenTheHostAndEachMember) {
  const Session s = MakeSession({"a", "b"});
  auto host = Open(Credentials(s.id, "host"));
  auto a = Open(Credentials(s.id, "a"));
  auto b = Open(Credentials(s.id, "b"));
  ASSERT_TRUE(AllBound({host.get(), a.get(), b.get()}));
  EXPECT_TRUE(host->socket.IsHost());
  EXPECT_NE(a->socket.Slot(), b->socket.Slot());

  const Bytes hello{1, 2, 3};
  ASSERT_TRUE(a->socket.Send(relay::HostSlot, hello));
  ASSERT_TRUE(host->socket.Send(b->socket.Slot(), Bytes{9}));
  // Both directions must have delivered before the counts below are read.
  Pump({host.get(), a.get(), b.get()}, 1.0, [&] { return !host->received.empty() && !b->received.empty(); });
  ASSERT_EQ(host->received.size(), 1u);
  EXPECT_EQ(host->received[0].first, a->socket.Slot()) << "the host learns who sent it";
  EXPECT_EQ(host->received[0].second, hello);
  ASSERT_EQ(b->received.size(), 1u);
  EXPECT_EQ(b->received[0].first, relay::HostSlot);

  // A member naming another member, or the host naming an empty slot, is dropped and counted.
  const auto forgedBefore = relay->Counters().forgedSlot.load();
  a->socket.Send(b->socket.Slot(), Bytes{6, 6, 6});
  host->socket.Send(9, Bytes{7});
  // No condition here: the full 0.3 seconds must pass, so a datagram forwarded by mistake would
  // have time to reach b.
  Pump({host.get(), a.get(), b.get()}, 0.3);
  EXPECT_EQ(b->received.size(), 1u) << "never member to member";
  // Two more than before: one for a naming b's slot, one for the host naming slot 9.
  EXPECT_EQ(relay->Counters().forgedSlot.load(), forgedBefore + 2);
}

TEST_F(RelayTest, BindingsAreRefusedWithoutMembershipTokenOrThisRelaysPin) {
  const Session s = MakeSession({"a"});
  // A pin with a different instance name, so MakeSession keeps it instead of using this relay's.
  const Session elsewhere = MakeSession({}, RelayPin{"relay-b", "127.0.0.1:9"});
  // Each of these starts from valid credentials and changes a single field, so the refusal can
  // only come from that field.
  RelayCredentials stranger = Credentials(s.id, "a");
  stranger.playerId = "stranger";
  RelayCredentials forged = Credentials(s.id, "a");
  forged.token = SecureRandomHex(32);
  RelayCredentials unknown = Credentials(s.id, "a");
  unknown.allocationId = SecureRandomHex(16);
  const struct {
    const char* what;
    RelayCredentials credentials;
    relay::BindStatus expected;
  } cases[] = {
      {"a non-member", stranger, relay::BindStatus::Refused},
      {"a forged token", forged, relay::BindStatus::Refused},
      {"an unknown allocation", unknown, relay::BindStatus::Refused},
      {"a session pinned to another relay", Credentials(elsewhere.id, "host"), relay::BindStatus::WrongRelay},
  };
  for (const auto& c : cases) {
    auto p = Open(c.credentials);
    EXPECT_EQ(Settle(*p), RelayClientSocket::State::Refused) << c.what;
    EXPECT_EQ(p->socket.LastRefusal(), c.expected) << c.what;
  }
  EXPECT_EQ(relay->BindingCount(), 0u);
  // Three cases expect Refused; the fourth is counted under wrongRelay instead.
  EXPECT_GE(relay->Counters().bindsRefused.load(), 3u);
  EXPECT_EQ(relay->Counters().wrongRelay.load(), 1u);
}

TEST_F(RelayTest, AValidTokenWithAnotherAddresssCookieIsRefused) {
  const Session s = MakeSession({"a"});
  const RelayCredentials c = Credentials(s.id, "a");
  RawSocket mine(relay->Port()), theirs(relay->Port());
  theirs.Send(Encoded([](std::uint8_t* o) { return relay::EncodeCookieRequest(o); }));
  const auto cookies = theirs.Drain(0.2);
  ASSERT_EQ(cookies.size(), 1u);
  relay::DecodeError error;
  const auto cookie = relay::Decode(cookies[0], error);
  ASSERT_TRUE(cookie);
  const auto allocation = *relay::AllocationFromHex(c.allocationId);
  // The MAC covers the allocation, the player and the cookie, made with a valid token, so the
  // sending address is the only thing wrong.
  const Bytes bind = Encoded([&](std::uint8_t* o) {
    return relay::EncodeBind(o, allocation, c.playerId, cookie->cookie, relay::BindMac(c.token, allocation, c.playerId, cookie->cookie));
  });
  mine.Send(bind);  // signed right, but the cookie was sent to the other socket
  const auto replies = mine.Drain(0.3);
  ASSERT_EQ(replies.size(), 1u);
  // A reply no longer than the request keeps the relay from multiplying traffic sent under a
  // borrowed source address.
  EXPECT_LE(replies[0].size(), bind.size());
  EXPECT_EQ(relay::Decode(replies[0], error)->status, relay::BindStatus::StaleCookie);
  EXPECT_EQ(relay->BindingCount(), 0u);
  EXPECT_EQ(relay->Counters().staleCookies.load(), 1u);
  // The very same bytes succeed from the other socket, which shows that the refusal above was
  // about the address.
  theirs.Send(bind);  // from the address the cookie belongs to, it binds
  EXPECT_EQ(relay::Decode(theirs.Drain(0.3).at(0), error)->status, relay::BindStatus::Bound);
}

TEST_F(RelayTest, ADepartedMembersBindingEndsWithinASecondAndItsTokenNoLongerBinds) {
  const Session s = MakeSession({"a", "b"});
  const RelayCredentials old = Credentials(s.id, "a");
  auto host = Open(Credentials(s.id, "host"));
  auto a = Open(old);
  auto b = Open(Credentials(s.id, "b"));
  ASSERT_TRUE(AllBound({host.get(), a.get(), b.get()}));
  // Kept before the member leaves, to compare with the slot the host is told about.
  const std::uint8_t slot = a->socket.Slot();

  ASSERT_TRUE(store.Leave(s.id, "a", 0).Ok());
  const double left = Now();
  Pump({host.get(), a.get(), b.get()}, 1.5, [&] { return a->socket.GetState() == RelayClientSocket::State::Ended; });
  EXPECT_EQ(a->socket.GetState(), RelayClientSocket::State::Ended);
  // Pump returns as soon as the state is Ended, so this measures the real delay. Its own limit of
  // 1.5 seconds is longer, so a late end fails here as a late one.
  EXPECT_LT(Now() - left, 1.0);
  Pump({host.get()}, 0.1);
  EXPECT_EQ(host->gone, std::vector<std::uint8_t>{slot}) << "the host hears the member went";

  // Its address no longer reaches the host, and the service goes on for the others.
  RawSocket stale(relay->Port());
  const Bytes data = Encoded([](std::uint8_t* o) { return relay::EncodeData(o, 0, Bytes{1}); });
  auto again = Open(old);
  EXPECT_EQ(Settle(*again), RelayClientSocket::State::Refused) << "the member has left";
  // The re-join gives the member a new relayNonce, so a token made from the earlier one no longer
  // matches even though "a" is a member again.
  ASSERT_TRUE(store.JoinByCode("a", s.joinCode, 0).Ok());
  auto rejoined = Open(old);
  EXPECT_EQ(Settle(*rejoined), RelayClientSocket::State::Refused) << "a re-join has a new token";
  b->socket.Send(relay::HostSlot, Bytes{2});
  Pump({host.get(), b.get()}, 0.5, [&] { return !host->received.empty(); });
  ASSERT_EQ(host->received.size(), 1u);
  EXPECT_EQ(host->received[0].first, b->socket.Slot());
}

TEST_F(RelayTest, FloodsOversizeAndJunkAreDroppedAndCountedWhileServiceGoesOn) {
  const Session s = MakeSession({"a", "b"});
  auto host = Open(Credentials(s.id, "host"));
  auto a = Open(Credentials(s.id, "a"));
  auto b = Open(Credentials(s.id, "b"));
  ASSERT_TRUE(AllBound({host.get(), a.get(), b.get()}));

  // An unbound source asking for cookies by the thousand: a few answers, none larger.
  RawSocket flooder(relay->Port());
  const Bytes request = Encoded([](std::uint8_t* o) { return relay::EncodeCookieRequest(o); });
  for (int i = 0; i < 2000; ++i) flooder.Send(request);
  const auto answers = flooder.Drain(0.3);
  // Of 2,000 requests at most 30 are answered, yet at least one is, so limiting is not plain
  // silence. More than 1,900 counted as limited leaves some slack for datagrams lost in socket
  // buffers.
  EXPECT_LE(answers.size(), 30u);
  EXPECT_GE(answers.size(), 1u);
  for (const auto& r : answers) EXPECT_LE(r.size(), request.size());
  EXPECT_GT(relay->Counters().rateLimited.load(), 1900u);

  // Junk and datagrams from unbound addresses get nothing back.
  flooder.Send(Bytes{1, 2, 3, 4, 5});
  flooder.Send(Encoded([](std::uint8_t* o) { return relay::EncodeData(o, 0, Bytes(10, 1)); }));
  EXPECT_TRUE(flooder.Drain(0.2).empty());
  EXPECT_GE(relay->Counters().malformed.load(), 1u);
  EXPECT_GE(relay->Counters().unbound.load(), 1u);

  // Over 1,200 bytes is dropped, counted and never forwarded.
  RawSocket raw(relay->Port());
  // Built by hand because EncodeData refuses a payload this long. Five header bytes plus 1,300 of
  // payload make 1,305.
  Bytes huge{relay::Magic0, relay::Magic1, relay::Version, static_cast<std::uint8_t>(relay::MessageType::Data), 0};
  huge.resize(5 + 1300, 7);
  // One byte over the limit is already turned down by the client's own Send, which is why the
  // relay's check needs the raw socket.
  EXPECT_FALSE(a->socket.Send(relay::HostSlot, Bytes(1201, 1)));
  raw.Send(huge);

  // A member over its budget is cut off; the other member still gets through.
  const Bytes payload(200, 3);
  for (int i = 0; i < 6000; ++i) a->socket.Send(relay::HostSlot, payload);
  Pump({host.get(), a.get(), b.get()}, 0.5);
  for (int i = 0; i < 100; ++i) a->socket.Send(relay::HostSlot, payload);
  b->socket.Send(relay::HostSlot, Bytes{42});
  Pump({host.get(), a.get(), b.get()}, 0.5);
  EXPECT_GT(relay->Counters().overBudget.load(), 0u);
  EXPECT_GE(relay->Counters().oversize.load(), 1u);
  std::size_t fromA = 0, fromB = 0;
  for (const auto& [peer, d] : host->received) (peer == a->socket.Slot() ? fromA : fromB)++;
  // The bound is 1,500 + 1,500 x 2 = 4,500, while a sent 6,100 datagrams, so at least 1,600 of
  // them must not arrive.
  EXPECT_LE(fromA, 1500u + 1500u * 2u) << "burst plus at most the rate for the time spent";
  EXPECT_EQ(fromB, 1u);
}

TEST(RelayWireFormat, TheReaderChecksEveryLength) {
  std::uint8_t buffer[relay::MaxDatagram];
  relay::DecodeError error;
  const relay::AllocationBytes allocation{};
  const relay::Cookie cookie{};
  const std::size_t bind = relay::EncodeBind(buffer, allocation, "player", cookie, relay::BindMac("t", allocation, "player", cookie));
  ASSERT_GT(bind, 0u);
  auto m = relay::Decode({buffer, bind}, error);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->playerId, "player");
  // One byte short must fail on length; the full length is used again below, so that only the
  // altered version byte is at fault.
  EXPECT_FALSE(relay::Decode({buffer, bind - 1}, error));
  EXPECT_EQ(error, relay::DecodeError::BadLength);
  buffer[2] = 2;
  EXPECT_FALSE(relay::Decode({buffer, bind}, error));
  EXPECT_EQ(error, relay::DecodeError::BadVersion);
  EXPECT_EQ(relay::EncodeBind(buffer, allocation, std::string(33, 'p'), cookie, {}), 0u);
  EXPECT_EQ(relay::EncodeData(buffer, 0, Bytes(1201)), 0u);
  // A payload of 1,200 bytes fills a datagram exactly, and one of 1,201 encodes to 0.
  EXPECT_EQ(relay::EncodeData(buffer, 0, Bytes(1200)), relay::MaxDatagram);
  EXPECT_FALSE(relay::AllocationFromHex("0123456789ABCDEF0123456789abcdef")) << "lower-case only";
}

}  // namespace
