// The ENet transport's own rules: addresses, binding, giving up.
#include <gtest/gtest.h>

#include "netcode/EnetTransport.h"
#include "tests/netcode/NetHarness.h"

namespace nettest {
namespace {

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
  EXPECT_FALSE(net.StartHost(second));
  EXPECT_FALSE(second.M().IsListening());
  EXPECT_TRUE(second.log.empty());
}

TEST(EnetTransport, AClientWithNobodyToJoinGivesUp) {
  NetHarness net(TransportKind::Enet);
  Peer& client = net.AddPeer("client");
  ASSERT_TRUE(net.StartClient(client));
  ASSERT_TRUE(net.RunUntil([&] { return !client.M().IsListening(); }, 11.0));
  EXPECT_NE(client.M().LastJoinFailure().kind, netcode::JoinFailureKind::None);
  EXPECT_EQ(client.log.back(), "client stopped client");
}

TEST(EnetTransport, AClientRefusesANameToLookUp) {
  NetHarness net(TransportKind::Enet);
  Peer& client = net.AddPeer("client");
  auto scope = client.Enter();
  client.M().Transport()->SetConnectionData("example.org", 7777);
  EXPECT_FALSE(client.M().StartClient());
}

}  // namespace
}  // namespace nettest
