// Private rooms and quick play end to end: a host and clients, one world each with the real
// network arena scene, through an in-process services server and its relay, in real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "game/online/OnlineSessionController.h"
#include "game/shell/OnlineSessionIntent.h"
#include "netcode/NetworkManager.h"
#include "tests/online/RelayRoomFixture.h"

namespace {

using game::OnlineMenuState;
using game::OnlineSessionController;
using relaytest::Clock;
using relaytest::Device;
using relaytest::RelayRoomFixture;

TEST_F(RelayRoomFixture, CreateJoinByCodeOverTheRelayThenFullThenLeaves) {
  Device& host = Add();
  host.Enter([] { game::OnlineSessionIntent::SetCreate(game::GameMode::OrvelleSurvival); });
  ASSERT_TRUE(RunUntil([&] { return host.State() == OnlineMenuState::Connected; }, 10.0)) << static_cast<int>(host.State());
  ASSERT_TRUE(host.Peer()->IsHost());
  std::string code = host.C()->LocalState().SessionCode();
  ASSERT_EQ(code.size(), 6u);
  // Typed in lower case with a blank inside.
  std::string typed = code.substr(0, 3) + " " + code.substr(3);
  std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });

  std::vector<Device*> clients;
  for (int i = 0; i < 3; ++i) {
    Device& c = Add();
    c.Enter([&] { game::OnlineSessionIntent::SetJoin(typed); });
    clients.push_back(&c);
  }
  ASSERT_TRUE(RunUntil(
      [&] {
        return std::all_of(clients.begin(), clients.end(), [](Device* c) {
          return c->State() == OnlineMenuState::Connected && c->Peer()->IsConnectedClient();
        });
      },
      20.0));
  EXPECT_TRUE(RunUntil([&] { return host.Peer()->ConnectedClientsIds().size() == 4u; }, 5.0));
  EXPECT_TRUE(RunUntil([&] { return host.SessionPlayers() == 4; }, 5.0));

  Device& fifth = Add();
  fifth.Enter([&] { game::OnlineSessionIntent::SetJoin(code); });
  ASSERT_TRUE(RunUntil([&] { return fifth.State() == OnlineMenuState::Error; }, 10.0));
  EXPECT_EQ(fifth.C()->UserMessage(), "ROOM IS FULL");

  // A client's leave lowers every count and takes it back to the Play screen.
  {
    engine::World::Scope scope(*clients[2]->world);
    clients[2]->C()->RequestLeave();
  }
  ASSERT_TRUE(RunUntil([&] { return clients[2]->Scene() == "MainMenu"; }, 5.0));
  EXPECT_TRUE(RunUntil([&] { return host.SessionPlayers() == 3 && clients[0]->SessionPlayers() == 3 && clients[1]->SessionPlayers() == 3; }, 6.0));
  EXPECT_TRUE(RunUntil([&] { return host.Peer()->ConnectedClientsIds().size() == 3u; }, 6.0));

  // The host's leave ends the room: each remaining client shows one loss message.
  {
    engine::World::Scope scope(*host.world);
    host.C()->RequestLeave();
  }
  ASSERT_TRUE(RunUntil([&] { return clients[0]->State() == OnlineMenuState::Error && clients[1]->State() == OnlineMenuState::Error; },
                       10.0));
  RunFor(1.0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(clients[i]->messages.size(), 1u) << i;
    // Which signal comes first decides the text: the session's end (its event, or the relay
    // ending the binding of the ended session) or the host's goodbye.
    const std::string& m = clients[i]->messages[0];
    EXPECT_TRUE(m == "SESSION ENDED" || m == "HOST DISCONNECTED") << m;
    EXPECT_FALSE(clients[i]->Peer()->IsListening());
  }
  EXPECT_EQ(host.Scene(), "MainMenu");
  // No relay or bearer token in any log.
  for (auto& d : devices) {
    for (const auto& line : d->log) EXPECT_EQ(line.find("token\":\""), std::string::npos) << line;
  }
}

TEST_F(RelayRoomFixture, QuickPlayFindsTheOpenSessionAndAQuittingHostLeavesNothingToFind) {
  Device& first = Add();
  first.Enter([] { game::OnlineSessionIntent::SetQuickPlay(); });
  // Three empty searches, then its own session.
  ASSERT_TRUE(RunUntil([&] { return first.State() == OnlineMenuState::WaitingForQuickPlayPlayers && first.Peer()->IsHost(); }, 10.0))
      << static_cast<int>(first.State());
  const std::string firstSession = first.C()->LocalState().SessionId();
  Device& second = Add();
  second.Enter([] { game::OnlineSessionIntent::SetQuickPlay(); });
  ASSERT_TRUE(RunUntil([&] { return second.State() == OnlineMenuState::WaitingForQuickPlayPlayers && second.Peer()->IsConnectedClient(); }, 10.0))
      << static_cast<int>(second.State());
  EXPECT_EQ(second.C()->LocalState().SessionId(), firstSession);
  EXPECT_FALSE(second.C()->LocalState().IsSessionHost());
  EXPECT_TRUE(RunUntil([&] { return first.SessionPlayers() == 2; }, 5.0));

  // The host's application quits: the network stops, the session is not left.
  {
    engine::World::Scope scope(*first.world);
    first.app->NotifyQuit();
  }
  Step();
  EXPECT_FALSE(first.Peer()->IsListening() && !first.Peer()->IsShuttingDown() && first.Peer()->IsHost());
  EXPECT_EQ(first.C()->Session(), nullptr);
  const auto quitAt = Clock::now();
  // The others see the host go.
  ASSERT_TRUE(RunUntil([&] { return !second.messages.empty(); }, 8.0));
  EXPECT_TRUE(second.messages[0] == "SESSION ENDED" || second.messages[0] == "HOST DISCONNECTED") << second.messages[0];
  Remove(first);  // that device is gone

  // Once the host has stopped heartbeating its session is no longer offered.
  RunUntil([] { return false; }, std::max(0.0, 5.0 - std::chrono::duration<double>(Clock::now() - quitAt).count()));
  Device& third = Add();
  third.Enter([] { game::OnlineSessionIntent::SetQuickPlay(); });
  ASSERT_TRUE(RunUntil([&] { return third.C() && third.C()->Session() && third.Peer()->IsListening(); }, 10.0));
  EXPECT_NE(third.C()->LocalState().SessionId(), firstSession);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - quitAt).count(), 15.0);
  // The player the host left is in a new session too, never back in the dead one.
  ASSERT_TRUE(RunUntil([&] { return second.C()->Session() && second.Peer()->IsListening() &&
                                    (second.Peer()->IsHost() || second.Peer()->IsConnectedClient()); },
                       std::max(0.5, 15.0 - std::chrono::duration<double>(Clock::now() - quitAt).count())));
  EXPECT_NE(second.C()->LocalState().SessionId(), firstSession);
  ASSERT_GE(second.messages.size(), 2u);
  EXPECT_EQ(second.messages[1], OnlineSessionController::HostLeftRequeueText);
}

}  // namespace
