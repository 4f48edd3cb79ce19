// The match hub: its host-side writes and their clamps, and its state and status broadcast
// across the network (host and three clients, one world each, in-memory network).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "game/contracts/OnlineMatchLinks.h"
#include "netcode/NetworkObject.h"
#include "tests/netmatch/NetmatchPeers.h"

#ifdef ORVELLE_HAS_HUB_PHASE_QUERY
#include "game/contracts/IMatchHubPhaseQuery.h"
// Set when the build provides the phase query header. The presentation test at the end is compiled
// if this or the winner macro is defined, and each guards its own checks there.
#define HUB_PHASE_READ 1
#endif
#ifdef ORVELLE_HAS_HUB_QUERY
#include "game/contracts/IMatchHubQuery.h"
#define HUB_WINNER_READ 1
#endif

namespace nettest {
namespace {

using game::NetworkMatchHub;
using game::RoundState;

// A host and its clients, built by the constructor but not connected until Start.
struct Match {
  // Declared before the peers, so it is destroyed after them.
  NetHarness net{TransportKind::Memory};
  GamePeer host;
  std::vector<GamePeer> clients;
  // The host's copy, null until Start spawns it. A client's copy is found with HubOf.
  NetworkMatchHub* hub = nullptr;

  explicit Match(int clientCount, GamePeerOptions options = {}) {
    host = AddGamePeer(net, "host", options);
    for (int i = 0; i < clientCount; ++i) clients.push_back(AddGamePeer(net, "client" + std::to_string(i), options));
  }
  // The host starts before the clients try to connect. The hub is spawned without waiting for
  // them, so the call returns true once each client has its own copy, within 5 seconds. A failed
  // start, spawn or wait gives false.
  bool Start() {
    {
      auto scope = host.Enter();
      if (!host.B().StartHost()) return false;
    }
    for (GamePeer& c : clients) {
      auto scope = c.Enter();
      if (!c.B().StartClient()) return false;
    }
    hub = SpawnHub(host);
    return hub && net.RunUntil([&] {
      return std::all_of(clients.begin(), clients.end(), [](GamePeer& c) { return HubOf(c) != nullptr; });
    }, 5.0);
  }
  template <class F>
  void OnHost(F&& f) {
    // Runs the function on the host's hub with the host's world current; the scope ends with the
    // call, before a test steps the network.
    auto scope = host.Enter();
    f(*hub);
  }
};

TEST(NetworkMatchHub, HostWritesAreClampedAndReachEveryClient) {
  Match m(3);
  ASSERT_TRUE(m.Start());
  m.OnHost([](NetworkMatchHub& hub) {
    // The required mask 5 is binary 0101, seats 0 and 2. The chosen mask 15 set next is cut down
    // to those seats: 15 & 5 = 5.
    hub.ServerBeginUpgradeSelection(42.5, 5);
    hub.ServerSetUpgradeChosenMask(15);
    // Rounds count from 1, so 0 is raised to 1. Likewise the score of -3 becomes 0.
    hub.ServerSetRound(0);
    hub.ServerSetScore(2, -3);
    hub.ServerSetScore(1, 4);
    // Seats run from 0 to 3, so a score for seat 4 is dropped, and reading it back gives 0.
    hub.ServerSetScore(4, 9);
    // The count 7 is held to 4 and the mask 255 to its low four bits, 15.
    hub.ServerSetConnectedRoster(7, 255);
    // 0x35 is binary 110101; its low four bits are 0101, so seats 0 and 2 remain and the mask
    // reads 5.
    hub.ServerSetMatchRoster(0x35);
    // A winner below -1 is raised to -1.
    hub.ServerPublishMatchResult(-7);
    hub.ServerPublishRoundResult(-1);
    hub.ServerSetQuickPlaySeconds(12);
    // Beginning the intro resets the round winner to -2, so it has to follow the round result for
    // the check below to mean anything.
    hub.ServerBeginIntro(3.25);
    game::ArenaSnapshot arena;
    arena.ArenaId = 2;
    arena.SafeRegionMask = 15;
    arena.WarningRegion = -1;
    arena.CollapseAt = 17.5;
    hub.ServerSetArena(arena);
  });
  m.net.RunFor(0.3);
  // The host's copy is checked along with the clients', so the clamped value must be what is
  // stored as well as what is sent.
  for (GamePeer* p : {&m.host, &m.clients[0], &m.clients[1], &m.clients[2]}) {
    NetworkMatchHub* hub = HubOf(*p);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->UpgradeDeadline(), 42.5);
    EXPECT_EQ(hub->UpgradeRequiredMask(), 5);
    EXPECT_EQ(hub->UpgradeChosenMask(), 5);
    EXPECT_EQ(hub->CurrentRound(), 1);
    EXPECT_EQ(hub->GetScore(2), 0);
    EXPECT_EQ(hub->GetScore(1), 4);
    EXPECT_EQ(hub->GetScore(4), 0);
    EXPECT_EQ(hub->GetScore(-1), 0);
    EXPECT_EQ(hub->ConnectedCount(), 4);
    EXPECT_EQ(hub->OccupiedMask(), 15);
    EXPECT_FALSE(hub->IsSlotOccupied(-1));
    EXPECT_FALSE(hub->IsSlotOccupied(4));
    EXPECT_TRUE(hub->IsMatchParticipant(0));
    EXPECT_FALSE(hub->IsMatchParticipant(1));
    EXPECT_TRUE(hub->IsMatchParticipant(2));
    EXPECT_EQ(hub->MatchRosterMask(), 5);
    EXPECT_EQ(hub->MatchWinner(), -1);
    EXPECT_EQ(hub->RoundWinner(), -2);  // the intro came after the result
    EXPECT_EQ(hub->IntroEndsAt(), 3.25);
    EXPECT_EQ(hub->QuickPlaySeconds(), 12);
    EXPECT_EQ(hub->ArenaState().ArenaId, 2);
    EXPECT_EQ(hub->ArenaState().CollapseAt, 17.5);
    EXPECT_EQ(hub->Mode(), game::GameMode::OrvelleSurvival);
  }
  m.OnHost([](NetworkMatchHub& hub) {
    // Clearing the scores also resets the upgrade deadline and the required mask. The two winners
    // already read -1 and -2 before this call and must stay so.
    hub.ServerClearScores();
  });
  m.net.RunFor(0.3);
  NetworkMatchHub* far = HubOf(m.clients[2]);
  EXPECT_EQ(far->GetScore(1), 0);
  EXPECT_EQ(far->UpgradeDeadline(), 0.0);
  EXPECT_EQ(far->UpgradeRequiredMask(), 0);
  EXPECT_EQ(far->MatchWinner(), -1);
  EXPECT_EQ(far->RoundWinner(), -2);
}

TEST(NetworkMatchHub, ClientsCannotWrite) {
  Match m(1);
  ASSERT_TRUE(m.Start());
  {
    auto scope = m.clients[0].Enter();
    // Instance answers for the world that is current, so inside this scope it is the client's
    // copy.
    NetworkMatchHub* hub = NetworkMatchHub::Instance();
    hub->ServerSetRound(5);
    hub->ServerSetScore(0, 3);
    hub->SetPhase(RoundState::Playing);
    hub->BroadcastStatus(std::string("NOPE"));
    // The refused writes must not show locally either: round 1 and score 0 are the starting
    // values.
    EXPECT_EQ(hub->CurrentRound(), 1);
    EXPECT_EQ(hub->GetScore(0), 0);
  }
  m.net.RunFor(0.3);
  // Time has passed for a message to arrive, so unchanged values on the host show that nothing got
  // through.
  EXPECT_EQ(m.hub->CurrentRound(), 1);
  EXPECT_EQ(m.hub->Phase(), RoundState::Waiting);
  EXPECT_TRUE(m.host.label->Text().empty());
}

TEST(NetworkMatchHub, StatusBroadcastReachesEveryLabelAndLog) {
  Match m(2);
  ASSERT_TRUE(m.Start());
  // The dash and the umlaut take more than one byte each, so this also checks that such text
  // arrives intact.
  m.OnHost([](NetworkMatchHub& hub) { hub.BroadcastStatus(std::string("P2 ELIMINATED — ÜBER")); });
  // The host's own copy runs at once.
  EXPECT_EQ(m.host.label->Text(), "P2 ELIMINATED — ÜBER");
  m.net.RunFor(0.3);
  for (GamePeer* p : {&m.host, &m.clients[0], &m.clients[1]}) {
    EXPECT_EQ(p->label->Text(), "P2 ELIMINATED — ÜBER");
    // The log line carries a prefix that the label does not.
    EXPECT_NE(std::find(p->lines->begin(), p->lines->end(), "[NetworkMatch] P2 ELIMINATED — ÜBER"), p->lines->end());
  }
  // An absent text clears the labels.
  m.OnHost([](NetworkMatchHub& hub) { hub.BroadcastStatus(std::nullopt); });
  m.net.RunFor(0.3);
  EXPECT_TRUE(m.clients[1].label->Text().empty());
}

// A hub given no label writes to the scene's panel that offers one, even an inactive panel.
TEST(NetworkMatchHub, WithoutALabelOfItsOwnTheHubWritesToThePanelsStatusLabel) {
  // The peers are built without giving the hub a label, so it has to find the panel's.
  Match m(1, {.hubLabel = false});
  ASSERT_TRUE(m.Start());
  // A waiting text, which Playing replaces with FIGHT; this shows the phase change uses the
  // panel's label as well as the broadcast.
  m.host.label->SetText("CONNECTED PLAYERS: 2 / 4");
  m.OnHost([](NetworkMatchHub& hub) { hub.SetPhase(RoundState::Playing); });
  EXPECT_EQ(m.host.label->Text(), "FIGHT");
  m.OnHost([](NetworkMatchHub& hub) { hub.BroadcastStatus(std::string("ROUND 2")); });
  m.net.RunFor(0.3);
  for (GamePeer* p : {&m.host, &m.clients[0]}) {
    EXPECT_EQ(p->label->Text(), "ROUND 2");
    EXPECT_NE(std::find(p->lines->begin(), p->lines->end(), "[NetworkMatch] ROUND 2"), p->lines->end());
  }
}

TEST(NetworkMatchHub, PlayingTurnsWaitingTextsIntoFight) {
  // The text on the label before Playing begins, and the text expected afterwards.
  struct Case {
    std::string shown;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"CONNECTED PLAYERS: 2 / 4", "FIGHT"},
      {"", "FIGHT"},
      {"Status: hosting", "FIGHT"},
      {"Waiting for players", "FIGHT"},
      {"P2 eliminated", "P2 eliminated"},
      {"ROUND 2", "ROUND 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // A new match for each case, so that the change to Playing happens from Waiting every time.
    Match m(1);
    ASSERT_TRUE(m.Start());
    m.host.label->SetText(c.shown);
    // Set separately on the client, whose hub changes its own label when the phase arrives.
    m.clients[0].label->SetText(c.shown);
    m.OnHost([](NetworkMatchHub& hub) { hub.SetPhase(RoundState::Playing); });
    EXPECT_EQ(m.host.label->Text(), c.after);
    m.net.RunFor(0.3);
    EXPECT_EQ(m.clients[0].label->Text(), c.after);
    EXPECT_EQ(HubOf(m.clients[0])->Phase(), RoundState::Playing);
  }
}

TEST(NetworkMatchHub, ALateJoinerGetsTheStateAndPhaseReadsGoThroughTheLinks) {
  Match m(1);
  ASSERT_TRUE(m.Start());
  // Written before the late peer exists, so it can only learn these values from the state sent
  // when it joins.
  m.OnHost([](NetworkMatchHub& hub) {
    hub.SetPhase(RoundState::UpgradeSelection);
    hub.ServerSetScore(3, 2);
  });
  m.net.RunFor(0.3);
  // Not part of m.clients, so it is started and waited for here.
  GamePeer late = AddGamePeer(m.net, "late");
  {
    auto scope = late.Enter();
    ASSERT_TRUE(late.B().StartClient());
  }
  ASSERT_TRUE(m.net.RunUntil([&] { return HubOf(late) != nullptr; }, 5.0));
  EXPECT_EQ(HubOf(late)->GetScore(3), 2);
  auto scope = late.Enter();
  const game::INetworkMatchPhaseQuery* phase = game::OnlineMatchLinks::Current().matchHub.Get();
  ASSERT_NE(phase, nullptr);
  EXPECT_EQ(phase->Phase(), RoundState::UpgradeSelection);
  EXPECT_TRUE(game::OnlineMatchLinks::NetworkRunning());
}

TEST(NetworkMatchHub, ADespawnedOldHubLeavesTheNewInstance) {
  Match m(1);
  ASSERT_TRUE(m.Start());
  NetworkMatchHub* old = m.hub;
  // Spawned while the first hub is still there, so for a while two hubs exist on each peer.
  NetworkMatchHub* fresh = SpawnHub(m.host);
  ASSERT_NE(fresh, nullptr);
  m.net.RunFor(0.3);
  NetworkMatchHub* clientFresh = HubOf(m.clients[0]);
  {
    auto scope = m.host.Enter();
    EXPECT_EQ(NetworkMatchHub::Instance(), fresh);
    old->GetNetworkObject()->Despawn();
    // The old hub's removal must not clear an instance that already points at the new one.
    EXPECT_EQ(NetworkMatchHub::Instance(), fresh);
  }
  m.net.RunFor(0.3);
  EXPECT_EQ(HubOf(m.clients[0]), clientFresh);
  auto scope = m.clients[0].Enter();
  // The link holds an interface pointer, so the hub is cast to that type before comparing.
  EXPECT_EQ(game::OnlineMatchLinks::Current().matchHub.Get(), static_cast<game::INetworkMatchPhaseQuery*>(clientFresh));
  // The hub goes with the session.
  {
    auto hostScope = m.host.Enter();
    m.host.B().Stop();
  }
  m.net.RunFor(1.0);
  EXPECT_EQ(HubOf(m.clients[0]), nullptr);
  EXPECT_EQ(HubOf(m.host), nullptr);
}

TEST(NetworkMatchHub, BroadcastWithoutAListeningPeerSendsNothing) {
  NetHarness net(TransportKind::Memory);
  GamePeer host = AddGamePeer(net, "host");
  auto scope = host.Enter();
  // No StartHost has run: the hub is instantiated locally and is not spawned on a network.
  engine::Entity* e = host.M().Instantiate("NetworkMatchHub");
  ASSERT_NE(e, nullptr);
  e->Find<NetworkMatchHub>()->BroadcastStatus(std::string("HELLO"));
  // Not even the host's own label changes, whereas on a running host the local copy shows the text
  // at once.
  EXPECT_TRUE(host.label->Text().empty());
}

#if defined(HUB_PHASE_READ) || defined(HUB_WINNER_READ)
// The presentation's own hub reads answer from the spawned hub, and "no hub" once it is gone.
TEST(NetworkMatchHub, ThePresentationHubReadsFollowTheSpawnedHub) {
  Match m(1);
  ASSERT_TRUE(m.Start());
  m.OnHost([](NetworkMatchHub& hub) {
    hub.SetPhase(RoundState::MatchOver);
    hub.ServerPublishMatchResult(1);
  });
  m.net.RunFor(0.3);
  {
    auto scope = m.clients[0].Enter();
#ifdef HUB_PHASE_READ
    EXPECT_EQ(game::MatchHubPhase::Current(), RoundState::MatchOver);
#endif
#ifdef HUB_WINNER_READ
    ASSERT_NE(game::CurrentMatchHub(), nullptr);
    EXPECT_EQ(game::CurrentMatchHub()->Phase(), RoundState::MatchOver);
    EXPECT_EQ(game::CurrentMatchHub()->MatchWinner(), game::ParticipantId(1));
#endif
  }
  // Only the hub is despawned and the session keeps running, so the empty answers below come from
  // the missing hub and not from a stopped network.
  m.OnHost([](NetworkMatchHub& hub) { hub.GetNetworkObject()->Despawn(); });
  m.net.RunFor(0.3);
  auto scope = m.clients[0].Enter();
#ifdef HUB_PHASE_READ
  EXPECT_FALSE(game::MatchHubPhase::Current().has_value());
#endif
#ifdef HUB_WINNER_READ
  EXPECT_EQ(game::CurrentMatchHub(), nullptr);
#endif
}
#endif

}  // namespace
}  // namespace nettest
