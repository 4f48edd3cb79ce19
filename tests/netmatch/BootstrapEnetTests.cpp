// The bootstrap's stops over ENet on 127.0.0.1, in real time: the peer destroyed in the frame of
// the stop still tells its clients, who end in HostDisconnected with the host's reason at once.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "tests/netmatch/NetmatchPeers.h"

namespace nettest {
namespace {

using Status = game::NetworkGameBootstrap::ConnectionStatus;

TEST(NetworkGameBootstrapOverEnet, DestroyingThePeerRightAfterStopKeepsTheDisconnect) {
  NetHarness net(TransportKind::Enet);
  GamePeer host = AddGamePeer(net, "host");
  GamePeer client = AddGamePeer(net, "client");
  {
    auto scope = host.Enter();
    host.B().SetPort(net.Port());
    ASSERT_TRUE(host.B().StartHost());
  }
  {
    auto scope = client.Enter();
    client.B().SetPort(net.Port());
    ASSERT_TRUE(client.B().StartClient());
  }
  ASSERT_TRUE(net.RunUntil([&] { return client.B().Status() == Status::Connected; }, 5.0));
  {
    auto scope = host.Enter();
    host.B().Stop();
    host.M().GetScene().Destroy(host.M().Owner());
  }
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(net.RunUntil([&] { return client.B().Status() == Status::HostDisconnected; }, 4.0));
  // Well inside the five seconds a silent host would take.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 2.0);
  EXPECT_EQ(client.M().DisconnectReason(), netcode::Reasons::HostShutdown);
}

TEST(NetworkGameBootstrapOverEnet, ARefusedJoinEndsInConnectionFailedWithTheReason) {
  NetHarness net(TransportKind::Enet);
  GamePeer host = AddGamePeer(net, "host", {.director = true, .approve = false, .refusal = "Match already started."});
  GamePeer client = AddGamePeer(net, "client");
  {
    auto scope = host.Enter();
    host.B().SetPort(net.Port());
    ASSERT_TRUE(host.B().StartHost());
  }
  {
    auto scope = client.Enter();
    client.B().SetPort(net.Port());
    ASSERT_TRUE(client.B().StartClient());
  }
  ASSERT_TRUE(net.RunUntil([&] { return client.B().Status() != Status::Connecting; }, 5.0));
  net.RunFor(0.2);
  EXPECT_EQ(client.B().Status(), Status::ConnectionFailed);
  EXPECT_EQ(client.B().LastFailureReason(), "Match already started.");
}

}  // namespace
}  // namespace nettest
