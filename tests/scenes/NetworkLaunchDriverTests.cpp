// The launch options' driver on a host and clients over the in-memory network, with the game's
// participant template: the start at a participant count, the bot on the host's seat, the first
// offered upgrade picked at once, and the headless exit after match over.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/input/PlayerInputController.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkRoundController.h"
#include "game/netmatch/NetworkUpgradeOffer.h"
#include "game/scenes/NetworkLaunchDriver.h"
#include "game/scenes/NetworkParticipantTemplate.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"
#include "game/spells/SpellUpgradeCatalog.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"
#include "tests/netcode/NetHarness.h"

namespace game {
namespace {

// Replaces the real round logic so the tests see only what the driver asks for. It counts start
// requests and records upgrade choices, and never moves a round on by itself: phases after a start
// change only when a test sets them.
class CountingRound final : public NetworkRoundController {
 public:
  int startCalls = 0;
  std::vector<UpgradeChoiceCommand> choices;
  bool ServerTryStartMatch() override {
    // Counted before the conditions are looked at, so a refused request shows up in the count too.
    ++startCalls;
    if (State() != RoundState::Waiting || ConnectedParticipantCount() < 2) return false;
    // Leaving the waiting state makes a second start request fail, as the real flow would need a
    // new match.
    SetState(RoundState::Resetting);
    return true;
  }
  UpgradeAppliedResult ServerSubmitUpgradeChoice(ParticipantId, const UpgradeChoiceCommand& command) override {
    choices.push_back(command);
    return {};
  }
};

// One peer with handles to the parts the tests drive. The raw pointer refers to a peer owned by
// the harness, while the components are held as engine references.
struct DrivenPeer {
  nettest::Peer* peer = nullptr;
  engine::Ref<NetworkGameBootstrap> bootstrap;
  engine::Ref<NetworkMatchDirector> director;
  engine::Ref<CountingRound> round;
  engine::Ref<NetworkLaunchDriver> launch;
  engine::World::Scope Enter() { return peer->Enter(); }
};

class LaunchDriverMatch : public ::testing::Test {
 protected:
  nettest::NetHarness net{nettest::TransportKind::Memory};
  std::deque<DrivenPeer> peers;  // stable references as peers join

  LaunchDriverMatch() { net.resourcesDir = ORVELLE_TEST_RESOURCES_DIR; }

  // Builds a peer with the hub and participant templates, a floor, and the match objects. The
  // order inside matters: the authority and round come before the director, and the bootstrap and
  // director before the launch driver, because each later part is handed the earlier ones.
  DrivenPeer& Add(const std::string& name, int startAt) {
    DrivenPeer out;
    out.peer = &net.AddPeer(name, [&](netcode::NetworkManager& m) {
      const std::string hub(NetworkPrototypeArenaScene::HubTemplate);
      // The name is captured by value, since the local string is gone by the time the template is
      // instantiated.
      m.RegisterTemplate(hub, [hub](engine::Scene& s, engine::Transform* parent) {
        engine::Entity& e = s.CreateEntity(hub, parent);
        e.Add<netcode::NetworkObject>();
        e.Add<NetworkMatchHub>();
        return &e;
      });
      NetworkParticipantTemplate::Register(m, {.view = false});
      engine::Scene& scene = m.GetScene();
      engine::Entity& floor = scene.CreateEntity("Floor");
      // The box is one unit high and centred half a unit down, so its top lies at height zero; at
      // 40 units wide it reaches 20 units each way from the middle.
      floor.GetTransform().SetPosition({0, -0.5f, 0});
      floor.Add<engine::BoxCollider>().size = {40, 1, 40};
      engine::Entity& match = scene.CreateEntity("Match");
      auto& authority = match.Add<LocalGameplayAuthority>();
      out.round = &match.Add<CountingRound>();
      out.director = &m.Owner().AddWith<NetworkMatchDirector>([&](NetworkMatchDirector& d) {
        d.participantTemplate = std::string(NetworkPrototypeArenaScene::ParticipantTemplate);
        d.hubTemplate = hub;
        d.gameplayAuthority = &authority;
        d.roundController = out.round.Get();
      });
      out.bootstrap = &m.Owner().Add<NetworkGameBootstrap>();
      out.launch = &m.Owner().AddWith<NetworkLaunchDriver>([&](NetworkLaunchDriver& l) {
        l.bootstrap = out.bootstrap;
        l.director = out.director;
        l.roundController = out.round.Get();
        l.startAt = startAt;
        l.autoplay = true;
        l.exitAfterMatch = true;
      });
    });
    peers.push_back(out);
    return peers.back();
  }

  // Starts the host first, then adds and starts the clients one by one, and waits until the host's
  // director has registered them all. Its fatal assertions end only this helper, not the test that
  // called it.
  void Connect(int clients, int startAt) {
    DrivenPeer& host = Add("host", startAt);
    {
      auto scope = host.Enter();
      ASSERT_TRUE(host.bootstrap->StartHost());
    }
    for (int i = 1; i <= clients; ++i) {
      DrivenPeer& client = Add("client" + std::to_string(i), 0);
      auto scope = client.Enter();
      ASSERT_TRUE(client.bootstrap->StartClient());
    }
    // The extra one is the host's own seat, so two clients mean a count of three.
    ASSERT_TRUE(net.RunUntil([&] { return peers.front().director->RegisteredParticipantCount() == clients + 1; }, 5.0));
  }
  // Call inside the host's world.
  template <class T>
  T* HostSeatPart() {
    NetworkParticipant* seat = peers.front().director->SpawnedParticipant(netcode::ServerClientId);
    return seat ? seat->Owner().Find<T>() : nullptr;
  }
  // Sets the host's round state and the hub's phase together so they cannot disagree. The clients
  // learn of the change only as the network is stepped afterwards.
  void SetHubPhase(RoundState phase) {
    auto scope = peers.front().Enter();
    peers.front().round->SetState(phase);
    peers.front().director->MatchHub()->SetPhase(phase);
  }
};

// Two participants wait for a third: with a start count of three and one client, a full second
// must pass without a request, although the round itself would accept two.
TEST_F(LaunchDriverMatch, TheHostStartsOnceTheCountIsInAndABotPlaysItsSeat) {
  Connect(1, 3);
  net.RunFor(1.0);
  DrivenPeer& host = peers.front();
  EXPECT_EQ(host.round->startCalls, 0);  // two of three
  NetworkParticipant* seat = host.director->SpawnedParticipant(netcode::ServerClientId);
  ASSERT_NE(seat, nullptr);
  auto* bot = seat->Owner().Find<SimpleArenaBot>();
  ASSERT_NE(bot, nullptr);
  EXPECT_EQ(bot->networkRoundManager.Get(), static_cast<IOnlineRoundDriver*>(host.round.Get()));
  // On the host, the client's seat must carry no bot; only the host's own seat is given one.
  EXPECT_EQ(host.director->SpawnedParticipant(1)->Owner().Find<SimpleArenaBot>(), nullptr);

  // The reference to the host stays valid across this call, because adding at the end of a deque
  // does not move its elements.
  DrivenPeer& late = Add("client2", 0);
  {
    auto scope = late.Enter();
    ASSERT_TRUE(late.bootstrap->StartClient());
  }
  ASSERT_TRUE(net.RunUntil([&] { return host.round->startCalls > 0; }, 3.0));
  net.RunFor(1.0);
  // The extra second is there to catch a driver that keeps asking after its first request was
  // granted.
  EXPECT_EQ(host.round->startCalls, 1);
  EXPECT_EQ(host.round->State(), RoundState::Resetting);
}

TEST_F(LaunchDriverMatch, EveryPeerPicksItsFirstOfferedUpgradeAtOnce) {
  Connect(1, 0);
  DrivenPeer& host = peers.front();
  // The phase is set before the offer goes out, so the offer arrives while upgrades are being
  // selected.
  SetHubPhase(RoundState::UpgradeSelection);
  const auto catalog = SpellUpgradeCatalog::Load();
  ASSERT_NE(catalog, nullptr);
  // Needed because taking the first three entries of a shorter span is undefined.
  ASSERT_GE(catalog->Upgrades().size(), 3u);
  {
    auto scope = host.Enter();
    NetworkParticipant* seat = host.director->SpawnedParticipant(1);
    ASSERT_NE(seat, nullptr);
    const NetworkUpgradeOffer offer(seat->ParticipantId(), 7, 2, std::span(catalog->Upgrades()).first(3));
    seat->ServerPublishUpgradeOffer(&offer);
  }
  ASSERT_TRUE(net.RunUntil([&] { return !host.round->choices.empty(); }, 2.0));
  // Half a second more gives a repeated choice time to arrive, so the count of one below means the
  // pick was sent once.
  net.RunFor(0.5);
  ASSERT_EQ(host.round->choices.size(), 1u);
  // The offer's own number comes back, which ties the choice to the offer published above and not
  // merely to some selection.
  EXPECT_EQ(host.round->choices[0].OfferId, 7);
  EXPECT_EQ(host.round->choices[0].SelectedChoiceIndex, 0);
  EXPECT_EQ(host.round->choices[0].ParticipantId.Value, 1);
}

TEST_F(LaunchDriverMatch, AHeadlessPeerLeavesFiveSecondsAfterMatchOverOrWhenItsHostGoes) {
  Connect(2, 0);
  SetHubPhase(RoundState::MatchOver);
  // Half a second short of the five, so nobody may have asked to quit yet.
  net.RunFor(4.5);
  for (DrivenPeer& peer : peers) EXPECT_FALSE(peer.launch->QuitRequested());
  // The host goes early: its clients leave at once.
  {
    auto scope = peers.front().Enter();
    peers.front().bootstrap->Stop();
  }
  net.RunFor(0.3);
  // Only 4.8 seconds have passed since match over, so the clients' own wait cannot explain this;
  // the host's going does.
  EXPECT_TRUE(peers[1].launch->QuitRequested());
  EXPECT_TRUE(peers[2].launch->QuitRequested());
  net.RunFor(0.5);
  // At 5.3 seconds the host's own wait has run out, even though its network was stopped earlier.
  EXPECT_TRUE(peers.front().launch->QuitRequested());
}

TEST_F(LaunchDriverMatch, WithTheHostStayingEveryPeerLeavesFiveSecondsAfterMatchOver) {
  Connect(1, 0);
  SetHubPhase(RoundState::MatchOver);
  // The two checks bracket the limit: nobody has left at 4.8 seconds, and everyone has at 5.3.
  net.RunFor(4.8);
  for (DrivenPeer& peer : peers) EXPECT_FALSE(peer.launch->QuitRequested());
  net.RunFor(0.5);
  for (DrivenPeer& peer : peers) EXPECT_TRUE(peer.launch->QuitRequested());
}

TEST_F(LaunchDriverMatch, NothingLeavesBeforeMatchOver) {
  Connect(1, 0);
  net.RunFor(1.0);
  {
    auto scope = peers.front().Enter();
    peers.front().bootstrap->Stop();
  }
  // Longer than the five-second wait, so neither a lost host nor the time since then may cause an
  // exit while the match was never over.
  net.RunFor(6.0);
  for (DrivenPeer& peer : peers) EXPECT_FALSE(peer.launch->QuitRequested());
}

// The bot must be the seat's only driver: the seat's own input, switched back on by its gate as
// a round starts, would send a still stick every frame over the bot's moves.
TEST_F(LaunchDriverMatch, TheHostsBotSeatIsDrivenByItsBotAloneEveryRoundAlsoAfterAReset) {
  Connect(1, 0);
  net.RunFor(0.5);
  DrivenPeer& host = peers.front();
  constexpr double RoundSeconds = 6.0;
  // Three rounds, each entered through a reset, so an input that is switched back on by a later
  // reset is caught as well.
  for (int round = 0; round < 3; ++round) {
    SetHubPhase(RoundState::Resetting);
    net.RunFor(0.5);
    SetHubPhase(RoundState::Playing);
    std::uint32_t movesBefore = 0;
    std::uint32_t castsBefore = 0;
    float interval = 0.0f;
    {
      auto scope = host.Enter();
      ParticipantCommandSource* source = HostSeatPart<ParticipantCommandSource>();
      SimpleArenaBot* bot = HostSeatPart<SimpleArenaBot>();
      ASSERT_NE(source, nullptr);
      ASSERT_NE(bot, nullptr);
      // The sequence numbers keep counting across rounds, so each round is judged by its
      // difference from these starting values.
      movesBefore = source->MoveSequence();
      castsBefore = source->CastSequence();
      interval = bot->decisionInterval;
    }
    // Runs after the block above has closed the host's scope, as the harness steps every peer's
    // world in turn; the parts are then looked up again.
    net.RunFor(RoundSeconds);
    auto scope = host.Enter();
    ParticipantCommandSource* source = HostSeatPart<ParticipantCommandSource>();
    SimpleArenaBot* bot = HostSeatPart<SimpleArenaBot>();
    EXPECT_TRUE(bot->MayAct()) << "round " << round;
    // One move per decision, none from a still stick in between; and casts as a bot casts.
    const double decisions = RoundSeconds / interval;
    const double moves = source->MoveSequence() - movesBefore;
    // Allows three moves either way for where the decisions fall at the edges of the window. With
    // an interval of 0.25 seconds, for example, six seconds hold 24 decisions, so 21 to 27 moves
    // pass, while a stick sending every frame would go far over.
    EXPECT_GE(moves, decisions - 3.0) << "round " << round;
    EXPECT_LE(moves, decisions + 3.0) << "round " << round;
    EXPECT_GE(source->CastSequence() - castsBefore, 2u) << "round " << round;
    const auto* desktop = HostSeatPart<PlayerInputController>();
    // A seat without desktop input passes as well as one whose input is switched off; only an
    // enabled one fails.
    EXPECT_TRUE(desktop == nullptr || !desktop->Enabled()) << "round " << round;
  }
}

}  // namespace
}  // namespace game
