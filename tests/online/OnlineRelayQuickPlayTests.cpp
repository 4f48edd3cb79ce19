// Quick play over the relay, in real time: one, two or four humans fill a four-seat match (bots
// take the free seats when the host's countdown ends); a host world torn down, a relay that
// refuses the bindings, and a host that quits each leave the others searching again.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkParticipantRegistry.h"
#include "game/online/OnlineSessionController.h"
#include "game/shell/OnlineSessionIntent.h"
#include "netcode/NetworkManager.h"
#include "services/client/RelayTransport.h"
#include "tests/online/RelayRoomFixture.h"

namespace {

using game::OnlineMenuState;
using game::OnlineSessionController;
using relaytest::Clock;
using relaytest::Device;
using relaytest::RelayRoomFixture;

struct QuickPlay : RelayRoomFixture {
  std::vector<Device*> players;

  Device& Search(bool autoplay = false) {
    Device& d = Add(autoplay);
    d.Enter([] { game::OnlineSessionIntent::SetQuickPlay(); });
    players.push_back(&d);
    return d;
  }
  bool AllPlaying() {
    return std::all_of(players.begin(), players.end(), [](Device* d) { return d->State() == OnlineMenuState::Playing; });
  }
  // `humans` in one session: the first makes it, each later one searches once the first's
  // fill countdown runs.
  void Gather(int humans) {
    Device& first = Search();
    ASSERT_TRUE(RunUntil(
        [&] {
          return first.State() == OnlineMenuState::WaitingForQuickPlayPlayers && first.Peer()->IsHost() &&
                 first.C()->Countdown().SecondsRemaining() > 0;
        },
        10.0))
        << static_cast<int>(first.State());
    for (int i = 1; i < humans; ++i) Search();
  }
};

struct QuickPlayOf : QuickPlay, ::testing::WithParamInterface<int> {};

TEST_P(QuickPlayOf, HumansFillAFourSeatMatchWithBotsAtTheFreeSeats) {
  const int humans = GetParam();
  const auto began = Clock::now();
  ASSERT_NO_FATAL_FAILURE(Gather(humans));
  Device& host = *players[0];
  const std::string session = host.SessionId();
  // Four humans start at once; fewer wait out the 15 s countdown from the last arrival.
  ASSERT_TRUE(RunUntil([&] { return AllPlaying(); }, humans == 4 ? 12.0 : 35.0));
  const double wall = relaytest::SecondsSince(began);
  std::cout << "[ relay ] quick play with " << humans << " human(s): Playing on all after " << wall << " s\n";
  RecordProperty("seconds_to_playing", std::to_string(wall));
  for (Device* d : players) {
    EXPECT_EQ(d->SessionId(), session);
    EXPECT_TRUE(d->InMatchNetwork());
    EXPECT_TRUE(d->messages.empty()) << d->messages.front();
  }
  EXPECT_TRUE(host.C()->QuickPlayAdmissionClosed());
  game::NetworkMatchDirector* director = host.Director();
  ASSERT_NE(director, nullptr);
  engine::World::Scope scope(*host.world);
  const game::NetworkParticipantRegistry& registry = director->Registry();
  EXPECT_EQ(registry.Count(), 4);
  EXPECT_EQ(registry.HumanCount(), humans);
  EXPECT_EQ(registry.BotCount(), 4 - humans);
  // Each of the four ids has exactly one owner: a player's client or a bot.
  std::set<game::NetworkParticipantRegistry::ClientId> owners;
  for (std::int32_t id = 0; id < 4; ++id) {
    game::NetworkParticipantRegistry::ClientId client = 0;
    const bool human = registry.TryGetClientId(game::ParticipantId(id), client);
    EXPECT_NE(human, registry.IsBot(game::ParticipantId(id))) << id;
    if (human) owners.insert(client);
  }
  EXPECT_EQ(static_cast<int>(owners.size()), humans);
}

INSTANTIATE_TEST_SUITE_P(Humans, QuickPlayOf, ::testing::Values(1, 2, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// The host's world goes without a leave: torn down (its peer still says goodbye), or frozen
// as a crashed process is (silent: the netcode's 5 s rule finds it).
struct HostGoes : QuickPlay, ::testing::WithParamInterface<bool> {};

TEST_P(HostGoes, EveryOtherPlayerIsInANewQuickPlaySessionWithin15s) {
  const bool frozen = GetParam();
  ASSERT_NO_FATAL_FAILURE(Gather(4));
  ASSERT_TRUE(RunUntil([&] { return AllPlaying(); }, 12.0));
  Device* host = players[0];
  const std::string lost = host->SessionId();
  players.erase(players.begin());
  if (frozen) {
    host->paused = true;
  } else {
    Remove(*host);
  }
  const auto gone = Clock::now();
  ASSERT_TRUE(RunUntil(
      [&] {
        return std::all_of(players.begin(), players.end(), [&](Device* d) {
          const std::string now = d->SessionId();
          return !now.empty() && now != lost && d->InMatchNetwork();
        });
      },
      15.0))
      << "not all in a new session 15 s after the host went";
  std::cout << "[ relay ] host " << (frozen ? "frozen" : "torn down") << ": every other player in a new quick-play session after "
            << relaytest::SecondsSince(gone) << " s\n";
  for (Device* d : players) {
    ASSERT_FALSE(d->messages.empty());
    EXPECT_TRUE(d->messages[0] == "SESSION ENDED" || d->messages[0] == "HOST DISCONNECTED") << d->messages[0];
    EXPECT_TRUE(d->C()->IsQuickPlay());
  }
}

INSTANTIATE_TEST_SUITE_P(Host, HostGoes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Frozen" : "TornDown"; });

TEST_F(QuickPlay, ARelayRefusingTheBindingMidMatchRequeuesEveryPlayer) {
  ASSERT_NO_FATAL_FAILURE(Gather(4));
  ASSERT_TRUE(RunUntil([&] { return AllPlaying(); }, 12.0));
  const std::string lost = players[0]->SessionId();
  SwapRelayInstance();
  // The host is held back until the others have met the refusal themselves, so that none
  // hears of the host's loss first.
  auto requeued = [](Device* d) {
    return std::find(d->messages.begin(), d->messages.end(), OnlineSessionController::NetworkChangedRequeueText) !=
           d->messages.end();
  };
  players[0]->paused = true;
  ASSERT_TRUE(RunUntil([&] { return std::all_of(players.begin() + 1, players.end(), requeued); }, 8.0));
  players[0]->paused = false;
  ASSERT_TRUE(RunUntil([&] { return requeued(players[0]); }, 8.0));
  // A new search, on sessions the new relay serves.
  ASSERT_TRUE(RunUntil(
      [&] {
        return std::all_of(players.begin(), players.end(), [&](Device* d) {
          const std::string now = d->SessionId();
          return !now.empty() && now != lost && d->InMatchNetwork();
        });
      },
      15.0));
  for (Device* d : players) {
    EXPECT_EQ(d->messages[0], "COULD NOT CONNECT");
    EXPECT_EQ(std::count(d->log.begin(), d->log.end(), services::RelayTransport::RefusedMessage), 1);
  }
  EXPECT_GT(relay->Counters().wrongRelay.load(), 0u);
  EXPECT_GT(relay->Counters().bindsAccepted.load(), 0u);
}

TEST_F(QuickPlay, AHostThatQuitsStopsItsNetworkWithoutLeavingAndItsSessionLeavesQuickJoinWithin10s) {
  ASSERT_NO_FATAL_FAILURE(Gather(1));
  Device& host = *players[0];
  const std::string session = host.SessionId();
  const std::string hostId = host.C()->LocalState().VantorPlayerId();
  ASSERT_TRUE(QuickJoinOffers(session));
  {
    engine::World::Scope scope(*host.world);
    host.app->NotifyQuit();
  }
  const auto quitAt = Clock::now();
  Step();
  ASSERT_TRUE(RunUntil([&] { return !host.Peer()->IsListening(); }, 2.0));
  EXPECT_EQ(host.C()->Session(), nullptr);
  // Not left: the session is still there, its host in it.
  const auto kept = store.Get(session, hostId, StoreNow());
  ASSERT_TRUE(kept.Ok());
  EXPECT_NE(kept.value->FindMember(hostId), nullptr);
  // A passing player's quick-join, four times a second, still finds it for a while.
  bool offered = true;
  while (offered && relaytest::SecondsSince(quitAt) < 10.0) {
    RunFor(0.25);
    offered = QuickJoinOffers(session);
  }
  EXPECT_FALSE(offered);
  std::cout << "[ relay ] a quit host's session left quick-join after " << relaytest::SecondsSince(quitAt) << " s\n";
}

}  // namespace
