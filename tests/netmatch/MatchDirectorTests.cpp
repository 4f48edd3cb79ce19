// The match director on a host and clients over the in-memory network (a world each): approval
// with its reasons, spawning, join in progress, leaving in every phase, bot fill, the start
// guard, the impact relay, and the host's own calls running at once. A scripted round controller
// stands in for the round flow: it counts what the director asks and is the authority's gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/contracts/IMatchCommandGate.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/bots/BotTemperament.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkParticipantRegistry.h"
#include "game/netmatch/NetworkPrototypeConfig.h"
#include "game/netmatch/NetworkRoundController.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"
#include "tests/netcode/NetHarness.h"
#include "tests/netmatch/NetworkParticipantMatch.h"

namespace game {
namespace {

using Status = NetworkGameBootstrap::ConnectionStatus;

// Stands in for the round flow. An accepted start moves it to Resetting and nothing here carries
// it on to Playing, so a test sets the later phases by hand with SetState. The overrides that
// register and unregister still call the base, which keeps the roster that
// ConnectedParticipantCount reads.
class ScriptedRound final : public NetworkRoundController {
 public:
  using NetworkRoundController::ServerUnregisterParticipant;
  // Counts the calls that reach the controller, refused ones included, because the increment comes
  // before the checks. A count of 0 therefore shows that the director refused without asking.
  int startCalls = 0;
  int restartCalls = 0;
  // Seat ids in the order they were given up. A seat unregistered twice would appear twice, which
  // lets a test check for exactly one call.
  std::vector<int> unregistered;

  // This is the gate handed to the authority at registration, so putting the round in Playing is
  // what makes it answer true.
  bool CanAcceptGameplayCommands() const override { return State() == RoundState::Playing; }
  void NotifyAuthoritativeParticipantEliminated(const ParticipantEliminatedResult&) override {}

  // The base adds the participant to the roster first, then the authority is given this round as
  // its gate and the participant's elimination component. The gate is set again at each
  // registration with the same object, so no separate setup step is needed. Without an authority
  // only the base part runs.
  void ServerRegisterParticipant(NetworkParticipant* participant, const engine::Vec3& at) override {
    NetworkRoundController::ServerRegisterParticipant(participant, at);
    if (LocalGameplayAuthority* authority = gameplayAuthority.Get()) {
      authority->ConfigureMatchGate(engine::MakeRef<IMatchCommandGate>(this));
      authority->TryRegisterParticipant(participant->ParticipantId(), participant->Owner().Find<PlayerElimination>());
    }
  }
  void ServerUnregisterParticipant(ParticipantId id) override {
    unregistered.push_back(id.Value);
    NetworkRoundController::ServerUnregisterParticipant(id);
  }
  // Accepts from Waiting with 2 to 4 participants. The host alone gives a count of 1 and is
  // refused; with one client the count is 2 and the state moves to Resetting, so a second call
  // here would fail the Waiting check.
  bool ServerTryStartMatch() override {
    ++startCalls;
    const int count = ConnectedParticipantCount();
    if (State() != RoundState::Waiting || count < 2 || count > 4) return false;
    SetState(RoundState::Resetting);
    return true;
  }
  // Accepts without touching the state, so a test sees a restart through the count alone and has
  // to set the next phase itself.
  bool ServerTryRestartMatch() override {
    ++restartCalls;
    return true;
  }
};

// One peer with handles to the components its setup callback made. They live in the peer's own
// world, so tests hold the scope from Enter while they call into them.
struct DirectorPeer {
  nettest::Peer* peer = nullptr;
  engine::Ref<NetworkGameBootstrap> bootstrap;
  engine::Ref<NetworkMatchDirector> director;
  engine::Ref<ScriptedRound> round;
  engine::Ref<LocalGameplayAuthority> authority;
  netcode::NetworkManager& M() { return peer->M(); }
  engine::World::Scope Enter() { return peer->Enter(); }
};

// peers[0] is the host because StartHost adds it first; the clients follow in the order they were
// added. A peer that was refused or has left stays in the list, so an index is a join position and
// not a seat.
class DirectorMatch : public ::testing::Test {
 protected:
  nettest::NetHarness net{nettest::TransportKind::Memory};
  std::deque<DirectorPeer> peers;  // stable references as peers join

  DirectorMatch() { net.resourcesDir = ORVELLE_TEST_RESOURCES_DIR; }

  // The callback fills the local out by reference, so it has to finish inside AddPeer, before out
  // is copied into peers. Callers get a reference to that copy, and a later push_back on a deque
  // leaves it valid.
  DirectorPeer& Add(const std::string& name) {
    DirectorPeer out;
    out.peer = &net.AddPeer(name, [&](netcode::NetworkManager& m) {
      // Host and clients register the same templates under the same names, and the names given to
      // the director below must match these.
      m.RegisterTemplate("NetworkMatchHub", test::BuildHubObject);
      m.RegisterTemplate(test::ParticipantMatch::ParticipantTemplate, test::BuildParticipantObject);
      engine::Scene& scene = m.GetScene();
      engine::Entity& floor = scene.CreateEntity("Floor");
      // Centred at y = -0.5 and one unit thick, the floor has its top at y = 0.
      floor.GetTransform().SetPosition({0, -0.5f, 0});
      floor.Add<engine::BoxCollider>().size = {40, 1, 40};
      engine::Entity& match = scene.CreateEntity("Match");
      // The authority and the round come before the director, whose fields are set to point at
      // them.
      out.authority = &match.Add<LocalGameplayAuthority>();
      out.round = &match.Add<ScriptedRound>();
      out.director = &m.Owner().AddWith<NetworkMatchDirector>([&](NetworkMatchDirector& d) {
        d.participantTemplate = test::ParticipantMatch::ParticipantTemplate;
        d.hubTemplate = "NetworkMatchHub";
        d.gameplayAuthority = out.authority;
        d.roundController = out.round.Get();
      });
      out.bootstrap = &m.Owner().Add<NetworkGameBootstrap>();
    });
    peers.push_back(out);
    return peers.back();
  }

  // Needs StartHost to have run: front() on an empty deque is undefined.
  DirectorPeer& Host() { return peers.front(); }

  void StartHost() {
    DirectorPeer& host = Add("host");
    auto scope = host.Enter();
    ASSERT_TRUE(host.bootstrap->StartHost());
  }
  // Adds and connects a client; false when it did not connect.
  bool Join(const std::string& name) {
    // The peer is added before it tries to connect and stays in peers even when this returns
    // false, so a test can look at a refused client through peers.back().
    DirectorPeer& client = Add(name);
    {
      auto scope = client.Enter();
      if (!client.bootstrap->StartClient()) return false;
    }
    // Waits up to 6 seconds for the status to leave Connecting. A timeout and a refusal both give
    // false: the first fails RunUntil, the second leaves a status other than Connected.
    return net.RunUntil([&] { return client.bootstrap->Status() != Status::Connecting; }, 6.0) &&
           client.bootstrap->Status() == Status::Connected;
  }
  // Clients connect one after another, so client 1 takes seat 1, client 2 seat 2 and so on after
  // the host in seat 0. The last 0.3 seconds let the spawned seats reach the peers.
  void StartWithClients(int clients) {
    StartHost();
    for (int i = 1; i <= clients; ++i) ASSERT_TRUE(Join("client" + std::to_string(i)));
    net.RunFor(0.3);
  }
  NetworkParticipant* HostSeat(netcode::ClientId client) { return Host().director->SpawnedParticipant(client); }
  // A spawned object has the same network id on each peer, so the host's id finds the matching
  // copy. Null when the peer has no such object or the object carries no participant.
  static NetworkParticipant* CopyOn(DirectorPeer& peer, const NetworkParticipant& hostCopy) {
    auto* object = peer.M().FindSpawned(hostCopy.NetworkObjectId());
    return object ? object->Owner().Find<NetworkParticipant>() : nullptr;
  }
  // The round controller and the hub each hold a phase of their own, so both are moved together.
  // The hub is skipped while none is spawned.
  void SetPhase(RoundState phase) {
    auto scope = Host().Enter();
    Host().round->SetState(phase);
    if (NetworkMatchHub* hub = Host().director->MatchHub()) hub->SetPhase(phase);
  }
};

TEST_F(DirectorMatch, EveryClientGetsTheLowestFreeSeatAndAFifthIsRefusedWithTheReason) {
  StartWithClients(3);
  EXPECT_EQ(Host().director->RegisteredParticipantCount(), 4);
  ASSERT_NE(Host().director->MatchHub(), nullptr);
  // The host is client 0 and the three clients joined in turn, so here the client id and the seat
  // id are the same number.
  for (netcode::ClientId c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    NetworkParticipant* seat = HostSeat(c);
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(seat->ParticipantId().Value, static_cast<int>(c));
    EXPECT_EQ(seat->OwnerId(), c);
    EXPECT_TRUE(seat->IsActiveInRound());
    // Starts at 1 because peers[0] is the host, whose copy is the seat itself.
    for (std::size_t p = 1; p < peers.size(); ++p) {
      auto scope = peers[p].Enter();
      NetworkParticipant* copy = CopyOn(peers[p], *seat);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->networkedParticipantId.Value(), static_cast<int>(c));
    }
    // Each wizard stands on its seat's spawn point.
    const engine::Vec3 at = seat->GetTransform().Position();
    EXPECT_NEAR(at.x, NetworkPrototypeConfig::GetSpawnPosition(static_cast<int>(c)).x, 0.01f);
  }
  EXPECT_EQ(Host().round->ConnectedParticipantCount(), 4);

  // A fifth: refused with the reason, and its bootstrap says so.
  EXPECT_FALSE(Join("client5"));
  // Join added this peer before it was refused, so it is the last one in the list.
  DirectorPeer& fifth = peers.back();
  net.RunFor(0.3);
  EXPECT_EQ(fifth.bootstrap->Status(), Status::ConnectionFailed);
  EXPECT_EQ(fifth.bootstrap->LastFailureReason(), NetworkMatchDirector::MatchFullReason);
  // Both counts are read because a refused client must neither take a seat in the registry nor
  // leave a spawned wizard behind.
  EXPECT_EQ(Host().director->RegisteredParticipantCount(), 4);
  EXPECT_EQ(Host().director->SpawnedParticipantCount(), 4u);
}

TEST_F(DirectorMatch, AClientThatDropsFreesItsSeatForTheNextOne) {
  StartWithClients(3);
  netcode::ClientId second = 0;
  {
    DirectorPeer& leaving = peers[2];
    // Read before Stop, while the client still belongs to the session; the lookups below need the
    // id after it has gone.
    second = leaving.M().LocalClientId();
    auto scope = leaving.Enter();
    leaving.bootstrap->Stop();
  }
  // The host learns of the departure through the network, so the count falls from 4 to 3 some
  // steps after Stop.
  ASSERT_TRUE(net.RunUntil([&] { return Host().director->RegisteredParticipantCount() == 3; }, 3.0));
  EXPECT_EQ(HostSeat(second), nullptr);
  // Losing the wizard is not enough: the registry must also drop the binding from client to seat,
  // or the seat would stay taken.
  ParticipantId bound;
  EXPECT_FALSE(Host().director->Registry().TryGetParticipantId(second, bound));
  EXPECT_EQ(Host().round->unregistered, (std::vector<int>{2}));
  // The freed seat 2 goes to the next client, while 0, 1 and 3 keep theirs.
  ASSERT_TRUE(Join("late"));
  net.RunFor(0.2);
  // Looked up by the newcomer's own client id, since after a seat is reused the client id and the
  // seat id need not agree.
  NetworkParticipant* late = HostSeat(peers.back().M().LocalClientId());
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->ParticipantId().Value, 2);
  EXPECT_EQ(Host().director->RegisteredParticipantCount(), 4);
}

// A phase the joiner finds on arrival, and whether its wizard takes part at once.
struct PhaseCase {
  RoundState phase;
  bool active;
};

// Joining mid-round watches until the next start; joining while waiting, choosing upgrades or
// after the match plays.
TEST_F(DirectorMatch, AJoinerIsActiveExceptWhileARoundIsIntroducedPlayedOrResolved) {
  const std::vector<PhaseCase> cases = {
      {RoundState::Waiting, true},        {RoundState::Resetting, false},   {RoundState::Playing, false},
      {RoundState::RoundOver, false},     {RoundState::UpgradeSelection, true}, {RoundState::MatchOver, true},
  };
  StartWithClients(1);
  // The host and client1 keep seats 0 and 1 throughout. The number only makes the names differ,
  // from joiner2 to joiner7.
  int joined = 1;
  for (const PhaseCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.phase));
    // Set before the join, because the phase in force on arrival is what decides whether the
    // joiner plays or watches.
    SetPhase(c.phase);
    ASSERT_TRUE(Join("joiner" + std::to_string(++joined)));
    DirectorPeer& joiner = peers.back();
    net.RunFor(0.3);
    NetworkParticipant* seat = HostSeat(joiner.M().LocalClientId());
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(seat->IsActiveInRound(), c.active);
    {
      auto scope = Host().Enter();
      // Held still without a collider while it watches, so it cannot fall through the floor.
      EXPECT_EQ(seat->Owner().Find<engine::Rigidbody>()->isKinematic, !c.active);
      // Casting is checked for a watcher alone; the active cases make no claim about it.
      if (!c.active) {
        EXPECT_FALSE(seat->Owner().Find<SpellCaster>()->CastingEnabled());
      }
    }
    {
      auto scope = joiner.Enter();
      NetworkParticipant* copy = CopyOn(joiner, *seat);
      ASSERT_NE(copy, nullptr);
      // The client has to agree with the host about whether it is watching, so the flag is read
      // from its own copy as well.
      EXPECT_EQ(copy->IsActiveInRound(), c.active);
    }
    // Leave again so the next case has a seat.
    {
      auto scope = joiner.Enter();
      joiner.bootstrap->Stop();
    }
    // Two seats remain, the host's and client1's, which makes seat 2 the lowest free one for the
    // next case.
    ASSERT_TRUE(net.RunUntil([&] { return Host().director->RegisteredParticipantCount() == 2; }, 3.0));
  }
}

// Leaving in Playing eliminates the wizard where it stands (the round resolves as if it fell);
// in every phase the seat leaves the round controller, every peer and the registry.
TEST_F(DirectorMatch, ALeaverInPlayingFallsWhereItStandsAndEveryLeaverIsUnregistered) {
  const std::vector<RoundState> phases = {RoundState::Waiting,   RoundState::Resetting,        RoundState::Playing,
                                          RoundState::RoundOver, RoundState::UpgradeSelection, RoundState::MatchOver};
  StartWithClients(1);
  std::vector<ParticipantEliminatedResult> eliminations;
  {
    auto scope = Host().Enter();
    // One subscription serves the whole loop, and the list is emptied before each departure.
    Host().authority->ParticipantEliminated().Subscribe(
        [&](const ParticipantEliminatedResult& r) { eliminations.push_back(r); });
  }
  int joined = 1;
  for (const RoundState phase : phases) {
    SCOPED_TRACE(static_cast<int>(phase));
    // Every leaver joins in Waiting so that it arrives active. Joining straight into Playing would
    // make it a watcher, and its departure would not test the fall.
    SetPhase(RoundState::Waiting);
    ASSERT_TRUE(Join("leaver" + std::to_string(++joined)));
    DirectorPeer& leaver = peers.back();
    net.RunFor(0.3);
    const netcode::ClientId client = leaver.M().LocalClientId();
    NetworkParticipant* seat = HostSeat(client);
    ASSERT_NE(seat, nullptr);
    // Kept as a number because the seat object is destroyed when its client leaves, and the id is
    // still needed to show that no copy remains.
    const std::uint32_t objectId = seat->NetworkObjectId();
    const engine::Vec3 stand(3.0f, 1.0f, -2.0f);
    {
      auto scope = Host().Enter();
      seat->Owner().Find<engine::Rigidbody>()->SetPosition(stand);
    }
    // The phase under test starts after the join and the move, so it affects the departure alone.
    SetPhase(phase);
    // Cleared last, so that whatever is recorded from here on belongs to this departure.
    eliminations.clear();
    Host().round->unregistered.clear();
    {
      auto scope = leaver.Enter();
      leaver.bootstrap->Stop();
    }
    ASSERT_TRUE(net.RunUntil([&] { return Host().director->RegisteredParticipantCount() == 2; }, 3.0));
    // The seat count drops on the host first; the extra time lets the despawn reach client1.
    net.RunFor(0.2);
    // Exactly one entry: a second unregistration would give {2, 2} and fail.
    EXPECT_EQ(Host().round->unregistered, (std::vector<int>{2}));
    if (phase == RoundState::Playing) {
      ASSERT_EQ(eliminations.size(), 1u);
      EXPECT_EQ(eliminations[0].ParticipantId.Value, 2);
      // Compared with the place the body was moved to, within 0.3 in x and z. Height is left out
      // of the comparison.
      EXPECT_NEAR(eliminations[0].Position.x, stand.x, 0.3f);
      EXPECT_NEAR(eliminations[0].Position.z, stand.z, 0.3f);
    } else {
      EXPECT_TRUE(eliminations.empty());
    }
    EXPECT_EQ(Host().M().FindSpawned(objectId), nullptr);
    EXPECT_EQ(peers[1].M().FindSpawned(objectId), nullptr);
  }
}

TEST_F(DirectorMatch, BotsFillTheEmptySeatsWithTheirTemperamentAndTheDefaultLoadout) {
  StartWithClients(1);
  auto scope = Host().Enter();
  NetworkMatchDirector& director = *Host().director;
  SetPhase(RoundState::Playing);
  EXPECT_FALSE(director.ServerFillQuickPlayRosterWithBots());  // only while waiting
  EXPECT_EQ(director.SpawnedBotCount(), 0u);
  SetPhase(RoundState::Waiting);
  ASSERT_TRUE(director.ServerFillQuickPlayRosterWithBots());
  // The host and one client hold seats 0 and 1, so 4 - 2 = 2 bots are added, in seats 2 and 3.
  EXPECT_EQ(director.SpawnedBotCount(), 2u);
  EXPECT_EQ(Host().round->ConnectedParticipantCount(), 4);
  const auto catalog = SpellCatalog::Load();
  ASSERT_NE(catalog, nullptr);
  for (int id : {2, 3}) {
    SCOPED_TRACE(id);
    NetworkParticipant* bot = director.SpawnedBot(ParticipantId(id));
    ASSERT_NE(bot, nullptr);
    EXPECT_TRUE(director.Registry().IsBot(ParticipantId(id)));
    EXPECT_TRUE(bot->IsBot());
    EXPECT_TRUE(bot->IsActiveInRound());
    // Bots belong to the server, whose client id is also that of the host's own seat. Ownership
    // therefore cannot tell a bot from the host; IsBot does.
    EXPECT_EQ(bot->OwnerId(), netcode::ServerClientId);
    auto* brain = bot->Owner().Find<SimpleArenaBot>();
    ASSERT_NE(brain, nullptr);
    // The brain holds the round through an interface, so the round is cast to that type before the
    // pointers are compared.
    EXPECT_EQ(brain->networkRoundManager.Get(), static_cast<IOnlineRoundDriver*>(Host().round.Get()));
    EXPECT_FLOAT_EQ(brain->decisionInterval, BotTemperament::ForSeat(id, Host().authority->Rules().Mode()).decisionInterval);
    EXPECT_FLOAT_EQ(brain->aimErrorDegrees, BotTemperament::ForSeat(id, Host().authority->Rules().Mode()).aimErrorDegrees);
    // Repairing an empty choice yields the default loadout for the mode, which is what a bot
    // should carry.
    EXPECT_EQ(bot->AuthoritativeLoadout(), catalog->Repair({}, Host().authority->Rules().Mode()));
  }
  // Full already: nothing more to fill, and the answer is still true.
  EXPECT_TRUE(director.ServerFillQuickPlayRosterWithBots());
  EXPECT_EQ(director.SpawnedBotCount(), 2u);
  net.RunFor(0.3);
  // Opened while the host's scope is still held; the client's world is the current one from here
  // to the end of the test.
  auto clientScope = peers[1].Enter();
  NetworkParticipant* copy = CopyOn(peers[1], *director.SpawnedBot(ParticipantId(3)));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsBot());
}

TEST_F(DirectorMatch, TwoStartsInOneFrameIssueOneAndAStartNeedsTwoParticipants) {
  StartHost();
  net.RunFor(0.2);
  {
    auto scope = Host().Enter();
    EXPECT_FALSE(Host().director->ServerTryStartMatch());  // the host alone
    // The scripted round counts refused calls too, so 0 shows that the director turned the start
    // down itself.
    EXPECT_EQ(Host().round->startCalls, 0);
  }
  ASSERT_TRUE(Join("client1"));
  net.RunFor(0.2);
  auto scope = Host().Enter();
  EXPECT_TRUE(Host().director->ServerTryStartMatch());
  EXPECT_FALSE(Host().director->ServerTryStartMatch());
  // The second call stopped at the director. Had it reached the round the count would be 2, even
  // though the round would have refused it in Resetting.
  EXPECT_EQ(Host().round->startCalls, 1);
  EXPECT_TRUE(Host().director->StartMatchInFlight());
  // Back in Waiting, the next frame clears the flag.
  Host().round->SetState(RoundState::Waiting);
  // One frame of the host alone is enough; neither the clients nor the network clock is moved.
  Host().peer->app->Frame(1.0 / 60.0);
  EXPECT_FALSE(Host().director->StartMatchInFlight());
}

TEST_F(DirectorMatch, TheImpactOfAnAcceptedHitReachesTheHitParticipantOnEveryPeer) {
  StartWithClients(1);
  NetworkParticipant* target = HostSeat(peers[1].M().LocalClientId());
  ASSERT_NE(target, nullptr);
  {
    auto scope = Host().Enter();
    // Relies on a result being not accepted by default. Were it relayed anyway, the target would
    // read 90 instead of 0.
    SpellHitResult refused;
    refused.TargetParticipantId = ParticipantId(1);
    refused.CurrentImpact = 90.0f;
    Host().authority->SpellHitResolved().Invoke(refused);
    EXPECT_FLOAT_EQ(target->ReplicatedImpact(), 0.0f);
    // A copy with the same target, so acceptance and the amount are the only differences from the
    // refused hit.
    SpellHitResult hit = refused;
    hit.Accepted = true;
    hit.CurrentImpact = 35.0f;
    Host().authority->SpellHitResolved().Invoke(hit);
    EXPECT_FLOAT_EQ(target->ReplicatedImpact(), 35.0f);
    // The relay goes by the target's id, so the host's own seat must stay at 0.
    EXPECT_FLOAT_EQ(HostSeat(0)->ReplicatedImpact(), 0.0f);
  }
  net.RunFor(0.3);
  auto scope = peers[1].Enter();
  EXPECT_FLOAT_EQ(CopyOn(peers[1], *target)->ReplicatedImpact(), 35.0f);
}

// The host's own seat is client 0's player object: its calls run at once, from sender 0.
TEST_F(DirectorMatch, TheHostSeatsCallsRunAtOnceFromSenderZero) {
  StartWithClients(1);
  auto scope = Host().Enter();
  NetworkParticipant* hostSeat = HostSeat(netcode::ServerClientId);
  ASSERT_NE(hostSeat, nullptr);
  ASSERT_TRUE(hostSeat->Owner().Find<netcode::NetworkObject>()->IsPlayerObject());
  EXPECT_EQ(hostSeat->OwnerId(), netcode::ServerClientId);
  ParticipantId bound;
  // Checks that the sender is the one bound to this seat and writes the seat's id to bound.
  EXPECT_TRUE(hostSeat->TryAuthorizeSender(netcode::ServerClientId, bound));
  EXPECT_EQ(bound.Value, 0);
  // The rematch request (at match over) reaches the round controller before any network step.
  Host().round->SetState(RoundState::MatchOver);
  Host().director->MatchHub()->SetPhase(RoundState::MatchOver);
  EXPECT_TRUE(hostSeat->RequestRematch());
  EXPECT_EQ(Host().round->restartCalls, 1);
  // The scripted restart leaves the state alone, so the round and the hub are both put back by
  // hand before the loadout request.
  Host().round->SetState(RoundState::Waiting);
  Host().director->MatchHub()->SetPhase(RoundState::Waiting);
  // So does a loadout request while the loadout may still change.
  const auto catalog = SpellCatalog::Load();
  ASSERT_NE(catalog, nullptr);
  const GameMode mode = Host().authority->Rules().Mode();
  const PlayerLoadout before = hostSeat->AuthoritativeLoadout();
  PlayerLoadout wanted = before;
  // Looks for the first spell that can replace the first secondary: with {a, b, c} held, a
  // candidate d is tried as {d, b, c}. Spells already held are skipped, and the catalog decides
  // whether the trio is valid for the mode.
  for (int value = 1; value < SpellIdCount; ++value) {
    const auto candidate = static_cast<SpellId>(value);
    const auto held = before.CopySecondaries();
    const std::array<SpellId, 3> trial{candidate, held[1], held[2]};
    PlayerLoadout valid;
    if (std::find(held.begin(), held.end(), candidate) == held.end() && catalog->TryValidate(trial, mode, valid)) {
      wanted = valid;
      break;
    }
  }
  // Without a valid swap, wanted would still equal before and the checks below would pass without
  // proving anything.
  ASSERT_NE(wanted, before);
  EXPECT_TRUE(hostSeat->RequestLoadout(wanted));
  EXPECT_EQ(hostSeat->AuthoritativeLoadout(), wanted);
  // Neither the rematch nor the loadout request was dropped on the way.
  EXPECT_EQ(hostSeat->DroppedCalls(), 0u);
}

}  // namespace
}  // namespace game
