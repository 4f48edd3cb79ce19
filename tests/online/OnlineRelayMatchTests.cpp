// A private room played over the relay: a host and three clients, one world each, create and
// join by code, START, and a round played to its end with bots at every seat's controls; and
// a session that the relay ends before its end event arrives is heard as the session's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "engine/core/Scene.h"
#include "game/online/OnlineSessionController.h"
#include "game/shell/OnlineSessionIntent.h"
#include "netcode/NetworkManager.h"
#include "services/client/RelayTransport.h"
#include "tests/online/RelayRoomFixture.h"

namespace {

using game::OnlineMenuState;
using game::RoundState;
using relaytest::Clock;
using relaytest::Device;
using relaytest::RelayRoomFixture;

// The room code as a player might type it: lower case, a blank in the middle and around it.
std::string Typed(const std::string& code) {
  std::string typed = " " + code.substr(0, 3) + " " + code.substr(3) + " ";
  std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return typed;
}

struct PrivateRoom : RelayRoomFixture {
  Device* host = nullptr;
  std::vector<Device*> clients;

  // A created room and `count` clients joined by its typed code, every peer over the relay.
  void Open(int count, bool autoplay, game::GameMode mode = game::GameMode::OrvelleSurvival) {
    host = &Add(autoplay);
    host->Enter([mode] { game::OnlineSessionIntent::SetCreate(mode); });
    ASSERT_TRUE(RunUntil([&] { return host->State() == OnlineMenuState::Connected; }, 10.0)) << static_cast<int>(host->State());
    const std::string code = host->C()->LocalState().SessionCode();
    ASSERT_EQ(code.size(), 6u);
    for (int i = 0; i < count; ++i) {
      Device& c = Add(autoplay);
      c.Enter([&] { game::OnlineSessionIntent::SetJoin(Typed(code)); });
      clients.push_back(&c);
    }
    ASSERT_TRUE(RunUntil(
        [&] {
          return std::all_of(clients.begin(), clients.end(),
                             [](Device* c) { return c->State() == OnlineMenuState::Connected && c->Peer()->IsConnectedClient(); });
        },
        20.0));
    ASSERT_TRUE(RunUntil([&] { return host->Peer()->ConnectedClientsIds().size() == clients.size() + 1; }, 5.0));
    for (Device* d : All()) {
      engine::World::Scope scope(*d->world);
      const auto* relayed = d->Peer()->Owner().Find<services::RelayTransport>();
      ASSERT_NE(relayed, nullptr);
      EXPECT_TRUE(relayed->IsRunning());
    }
    EXPECT_EQ(relay->BindingCount(), clients.size() + 1);
  }
  std::vector<Device*> All() {
    std::vector<Device*> all{host};
    all.insert(all.end(), clients.begin(), clients.end());
    return all;
  }
  // The host presses START MATCH once its room screen offers it.
  void Start() {
    ASSERT_TRUE(RunUntil([&] { return host->Press("StartMatchButton"); }, 5.0));
    ASSERT_TRUE(RunUntil(
        [&] {
          return std::all_of(clients.begin(), clients.end(), [](Device* c) { return c->State() == OnlineMenuState::Playing; }) &&
                 host->State() == OnlineMenuState::Playing;
        },
        10.0));
  }
};

TEST_F(PrivateRoom, FourJoinedByATypedCodeStartAndArePlayingOverTheRelay) {
  ASSERT_NO_FATAL_FAILURE(Open(3, true));
  ASSERT_NO_FATAL_FAILURE(Start());
  RunFor(1.0);
  for (Device* d : All()) {
    EXPECT_EQ(d->State(), OnlineMenuState::Playing);
    EXPECT_TRUE(d->InMatchNetwork());
    EXPECT_TRUE(d->messages.empty()) << d->messages.front();
  }
  EXPECT_EQ(relay->BindingCount(), 4u);
}

// Sudden rounds end in seconds (a survival round in about forty), but the last two bots' duel
// can run long: rounds of 4.5–43 s were seen, so the round gets 90 s. Its failure names each
// seat with its state and place.
TEST_F(PrivateRoom, AHostAndThreeClientsPlayARoundToItsEndOverTheRelay) {
  const auto began = Clock::now();
  ASSERT_NO_FATAL_FAILURE(Open(3, true, game::GameMode::SuddenSkorrun));
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto playing = Clock::now();
  // A round ends in RoundOver (then upgrades), or the match at once; every device sees it.
  auto ended = [](Device* d) {
    return d->SawPhase(RoundState::RoundOver) || d->SawPhase(RoundState::UpgradeSelection) || d->SawPhase(RoundState::MatchOver);
  };
  ASSERT_TRUE(RunUntil([&] { const auto all = All(); return std::all_of(all.begin(), all.end(), ended); }, 90.0))
      << "the round is still on after 90 s;" << [&] {
           std::string phases;
           for (Device* d : All()) {
             phases += " [";
             for (RoundState p : d->phases) phases += std::to_string(static_cast<int>(p));
             phases += "] " + std::to_string(d->messages.size()) + " messages";
           }
           engine::World::Scope scope(*host->world);
           for (game::NetworkParticipant* p : host->world->GetScene().FindAll<game::NetworkParticipant>()) {
             const auto pos = p->Owner().GetTransform().Position();
             const auto* elimination = p->Owner().Find<game::PlayerElimination>();
             phases += " seat " + std::to_string(p->ParticipantId().Value) + (p->IsActiveInRound() ? " in the roster" : " out of the roster") +
                       (elimination && elimination->IsEliminated() ? ", eliminated" : "") + " at " + std::to_string(pos.x) + "," +
                       std::to_string(pos.y) + "," + std::to_string(pos.z);
           }
           return phases;
         }();
  const double round = relaytest::SecondsSince(playing);
  std::cout << "[ relay ] room to Playing " << std::chrono::duration<double>(playing - began).count() << " s, round " << round
            << " s over the relay\n";
  RecordProperty("round_seconds", std::to_string(round));
  std::int32_t winner = 0;
  {
    engine::World::Scope scope(*host->world);
    winner = game::NetworkMatchHub::Instance()->RoundWinner();
  }
  RunFor(0.5);
  for (Device* d : All()) {
    EXPECT_TRUE(d->SawPhase(RoundState::Playing));
    EXPECT_TRUE(d->InMatchNetwork());
    EXPECT_TRUE(d->messages.empty()) << d->messages.front();
    engine::World::Scope scope(*d->world);
    EXPECT_EQ(game::NetworkMatchHub::Instance()->RoundWinner(), winner);
  }
  EXPECT_EQ(relay->Counters().overBudget.load(), 0u);
  EXPECT_EQ(relay->Counters().oversize.load(), 0u);
  EXPECT_EQ(relay->Counters().forgedSlot.load(), 0u);
}

// The relay ends each binding within half a second of the session's end, well before the next
// heartbeat brings the end event: the players still hear that the session ended.
TEST_F(PrivateRoom, ASessionTheRelayEndsFirstIsHeardAsTheSessionsEnd) {
  ASSERT_NO_FATAL_FAILURE(Open(2, false));
  const std::string session = host->SessionId();
  const std::string hostId = host->C()->LocalState().VantorPlayerId();
  ASSERT_TRUE(store.Delete(session, hostId, StoreNow()).Ok());
  ASSERT_TRUE(RunUntil(
      [&] {
        const auto all = All();
        return std::all_of(all.begin(), all.end(), [](Device* d) { return d->State() == OnlineMenuState::Error; });
      },
      6.0));
  RunFor(1.0);
  for (Device* d : All()) {
    ASSERT_EQ(d->messages.size(), 1u);
    EXPECT_EQ(d->messages[0], "SESSION ENDED");
    EXPECT_EQ(d->State(), OnlineMenuState::Error);
    EXPECT_FALSE(d->Peer()->IsListening());
  }
}

// A relay that refuses the room's bindings mid-match: the room is lost as a failed connection.
TEST_F(PrivateRoom, ARelayRefusingTheBindingMidMatchEndsThePrivateRoomInError) {
  ASSERT_NO_FATAL_FAILURE(Open(1, false));
  ASSERT_NO_FATAL_FAILURE(Start());
  SwapRelayInstance();
  // The client meets the refusal first; the host, held back meanwhile, after it (had the
  // host's own loss ended the session first, the client would hear that instead).
  host->paused = true;
  ASSERT_TRUE(RunUntil([&] { return clients[0]->State() == OnlineMenuState::Error; }, 8.0));
  host->paused = false;
  ASSERT_TRUE(RunUntil([&] { return host->State() == OnlineMenuState::Error; }, 8.0));
  RunFor(1.0);
  for (Device* d : All()) {
    ASSERT_EQ(d->messages.size(), 1u);
    EXPECT_EQ(d->messages[0], "COULD NOT CONNECT");
    EXPECT_EQ(d->State(), OnlineMenuState::Error);
    EXPECT_EQ(d->C()->LastError(), game::OnlineServiceError::RelayConnectionFailed);
    EXPECT_FALSE(d->Peer()->IsListening());
    EXPECT_EQ(std::count(d->log.begin(), d->log.end(), services::RelayTransport::RefusedMessage), 1);
  }
  EXPECT_GT(relay->Counters().wrongRelay.load(), 0u);
}

}  // namespace
