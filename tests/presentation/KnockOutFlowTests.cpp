// What follows a knock-out, on a small hand-built scene with the real camera, flow and screen, and
// stand-ins for the online objects (match hub, networked participants, network peer, session
// controller, bootstrap): who is found as the local player, who can be watched and how they are
// named, the card only while the round is played, the camera holding still over the arena when
// nobody is left, and every way out of the match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/ui/Label.h"
#include "game/contracts/INetworkedParticipantQuery.h"
#include "game/contracts/OnlineMatchLinks.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/presentation/EliminationSpectatorController.h"
#include "game/shell/SceneNavigator.h"
#include "game/ui/EliminationSpectatorScreen.h"

namespace game {
namespace {

using engine::Vec3;
using Screen = EliminationSpectatorScreen;

// The defaults describe a remote human who takes part in the round, so a seat needs to set only
// what differs.
struct NetworkedStub : engine::Component, INetworkedParticipantQuery {
  bool bot = false, localHuman = false, active = true;
  bool IsBot() const override { return bot; }
  bool IsLocalHuman() const override { return localHuman; }
  bool IsActiveInRound() const override { return active; }
};

// Tests write the phase directly, and the flow reads it through OnlineMatchLinks once the stub is
// entered there as matchHub.
struct HubStub : engine::Component, INetworkMatchPhaseQuery {
  RoundState phase = RoundState::Playing;
  RoundState Phase() const override { return phase; }
};

struct PeerStub : engine::Component, INetworkPeerStatusQuery {
  bool listening = false, shuttingDown = false;
  bool IsListening() const override { return listening; }
  bool IsShuttingDown() const override { return shuttingDown; }
};

// Both count into the test, which outlives a scene the leave may replace.
struct SessionStub : engine::Component, IOnlineSessionLeave {
  // Must point at a counter before the leave is requested, since RequestLeave writes through it
  // without a check.
  int* leaves = nullptr;
  void RequestLeave() override { ++*leaves; }
};

struct BootstrapStub : engine::Component, INetworkBootstrapStop {
  int* stops = nullptr;
  void Stop() override { ++*stops; }
};

// The four flags are read only for a seat with networked set. On an offline seat they have no
// effect, because no NetworkedStub is added to carry them.
struct Seat {
  const char* name;
  int id;  // -1: no identity component
  Vec3 position;
  bool networked = false, bot = false, localHuman = false, active = true;
};

// A camera with the follow, the flow and its screen, and one object per seat.
struct FlowRig {
  // Members are built in this order and destroyed in reverse. The scope and the application refer
  // to the world, so it has to be declared before both.
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Entity* camera = nullptr;
  ArenaCameraController* follow = nullptr;
  EliminationSpectatorController* flow = nullptr;
  std::vector<PlayerElimination*> seats;
  int menuLoads = 0;

  explicit FlowRig(const std::vector<Seat>& layout) {
    // The menu scene is replaced by a builder that only counts, so a test can tell that the menu
    // was loaded without building it. The lambda keeps this rig's address, so the rig must stay
    // where it was built.
    world.Scenes().Register(std::string(SceneNavigator::MainMenuSceneName), [this](engine::Scene&) { ++menuLoads; });
    {
      engine::Scene::BuildScope build(world.GetScene());
      Build(layout);
    }
    // Build never adds the flow itself: it arrives with the ArenaCameraController. It is looked up
    // only once the build scope has closed.
    flow = camera->Find<EliminationSpectatorController>();
  }

  void Build(const std::vector<Seat>& layout) {
    for (const Seat& s : layout) {
      engine::Entity& go = world.GetScene().CreateEntity(s.name);
      go.GetTransform().SetPosition(s.position);
      // An id of -1 leaves the component out altogether, which is a different case from a
      // component that holds -1.
      if (s.id >= 0) go.AddWith<ParticipantIdentity>([&](ParticipantIdentity& i) { i.participantId = s.id; });
      if (s.networked) {
        go.AddWith<NetworkedStub>([&](NetworkedStub& n) {
          n.bot = s.bot;
          n.localHuman = s.localHuman;
          n.active = s.active;
        });
      }
      // The camera follows this child and not the seat's own entity, so expected targets are
      // compared with VisualRootOf.
      world.GetScene().CreateEntity("VisualRoot", &go.GetTransform());
      // Kept in layout order, so the index used in the tests is the seat's place in the list, not
      // its participant id.
      seats.push_back(&go.Add<PlayerElimination>());
    }
    camera = &world.GetScene().CreateEntity("Main Camera");
    camera->GetTransform().SetPosition({0, 12, -10});
    camera->Add<Screen>();
    follow = &camera->Add<ArenaCameraController>();
  }

  engine::Entity* VisualRootOf(int seat) { return seats[std::size_t(seat)]->Owner().FindChild("VisualRoot"); }
  void KnockOut(int seat) { seats[std::size_t(seat)]->ApplyAuthoritativeElimination(); }
  void Frame(int n = 1) { app.RunFrames(n); }
  // The path begins with the root's name and a slash; both are cut off because FindChild searches
  // below the root. A child under a hidden parent counts as not shown. So does anything while the
  // root is not built, and a test that needs the difference must check the root itself.
  bool Shown(std::string_view path) {
    engine::Entity* e = world.GetScene().Find(Screen::RootName);
    if (!e) return false;
    std::string rest(path.substr(Screen::RootName.size() + 1));
    engine::Entity* child = e->FindChild(rest);
    return child && child->ActiveInHierarchy();
  }
};

TEST(WatchedNames, NetworkedBotsAreBotsAndEveryoneElseAPlayerOrTheirName) {
  // The displayed number is the id plus one: id 2 reads PLAYER 3 and the networked bot with id 1
  // reads BOT 2. Whether a seat is a bot comes from the networked component alone, so the object
  // name "Bot 2" has no influence. Without an id, a networked bot is plain BOT and others show
  // their object name.
  FlowRig rig({{"Bot 2", 2, {}},
               {"Remote", 1, {}, true, true},
               {"Nameless", -1, {}, true, true},
               {"Player", 0, {}, true, false},
               {"Wanderer é", -1, {}},
               {"Ghost", -1, {}}});
  EXPECT_EQ(EliminationSpectatorController::DisplayName(*rig.seats[0]), "PLAYER 3") << "offline bots read as players";
  EXPECT_EQ(EliminationSpectatorController::DisplayName(*rig.seats[1]), "BOT 2");
  EXPECT_EQ(EliminationSpectatorController::DisplayName(*rig.seats[2]), "BOT");
  EXPECT_EQ(EliminationSpectatorController::DisplayName(*rig.seats[3]), "PLAYER 1");
  // Only the ASCII letters are raised to capitals; the é passes through unchanged.
  EXPECT_EQ(EliminationSpectatorController::DisplayName(*rig.seats[4]), "WANDERER é");
  // An identity holding an invalid id counts as none.
  rig.seats[5]->Owner().AddWith<ParticipantIdentity>([](ParticipantIdentity& i) { i.participantId = -1; });
  EXPECT_EQ(EliminationSpectatorController::DisplayName(*rig.seats[5]), "GHOST");
}

TEST(KnockOutFlow, OnlineTheLocalHumanIsFoundAndOnlyWizardsInTheRoundAreWatched) {
  // Distances from the local player are 1 for Late, 4 for Near and 9 for Far. Late is closest but
  // not active in the round, so Near is chosen first, and Far once Near is out as well.
  FlowRig rig({{"Me", 0, {0, 1, 0}, true, false, true},
               {"Late", 1, {1, 1, 0}, true, false, false, /*active=*/false},
               {"Far", 2, {9, 1, 0}, true, true},
               {"Near", 3, {4, 1, 0}, true, false}});
  auto& hub = rig.world.GetScene().CreateEntity("Hub").Add<HubStub>();
  OnlineMatchLinks::Current().matchHub = &hub;
  // One frame is enough for the flow to find the seat whose networked component reports a local
  // human; the test never assigns it.
  rig.Frame();
  ASSERT_EQ(rig.flow->localParticipant.Get(), rig.seats[0]);
  EXPECT_EQ(rig.follow->Target(), nullptr) << "nothing changes before the knock-out";

  rig.KnockOut(0);
  rig.Frame();
  EXPECT_TRUE(rig.flow->ChoiceVisible());
  EXPECT_TRUE(rig.Shown(Screen::ChoicePath));
  EXPECT_EQ(rig.flow->ViewedParticipant(), rig.seats[3]) << "the nearest wizard still in the round";
  EXPECT_EQ(rig.follow->Target(), rig.VisualRootOf(3));
  EXPECT_EQ(rig.flow->SpectatorText(), "SPECTATING  PLAYER 4");

  rig.KnockOut(3);
  rig.Frame();
  EXPECT_EQ(rig.flow->ViewedParticipant(), rig.seats[2]);
  EXPECT_EQ(rig.flow->SpectatorText(), "SPECTATING  BOT 3");

  // The phase leaves play: card and bar go; back in play the card does not come back.
  hub.phase = RoundState::RoundOver;
  rig.Frame();
  EXPECT_FALSE(rig.flow->ChoiceVisible());
  EXPECT_FALSE(rig.Shown(Screen::ChoicePath));
  hub.phase = RoundState::Playing;
  rig.Frame();
  EXPECT_FALSE(rig.flow->ChoiceVisible());
  EXPECT_FALSE(rig.flow->SpectatorControlsVisible());
}

TEST(KnockOutFlow, KnockedOutOutsidePlayNoCardIsShown) {
  FlowRig rig({{"Me", 0, {0, 1, 0}, true, false, true}, {"Other", 1, {3, 1, 0}, true, false}});
  auto& hub = rig.world.GetScene().CreateEntity("Hub").Add<HubStub>();
  hub.phase = RoundState::UpgradeSelection;
  OnlineMatchLinks::Current().matchHub = &hub;
  rig.KnockOut(0);
  rig.Frame(3);
  EXPECT_FALSE(rig.flow->ChoiceVisible());
  EXPECT_FALSE(rig.flow->SpectatorControlsVisible());
  ASSERT_NE(rig.world.GetScene().Find(Screen::RootName), nullptr) << "the screen is built at the first knock-out";
  EXPECT_FALSE(rig.Shown(Screen::ChoicePath));
  EXPECT_FALSE(rig.Shown(Screen::BarPath));
  // Spectating takes effect inside the call, before any frame has run. The next frame then reads
  // the phase and takes the controls away again.
  rig.flow->BeginSpectating();
  EXPECT_TRUE(rig.flow->SpectatorControlsVisible());
  rig.Frame();
  EXPECT_FALSE(rig.flow->SpectatorControlsVisible()) << "hidden again while the round is not played";
}

TEST(KnockOutFlow, WithNobodyLeftTheCameraHoldsStillOverTheArena) {
  // No round driver and no network: the round counts as played.
  FlowRig rig({{"Me", 0, {0, 1, 0}}, {"Other", 1, {3, 1, 0}}});
  // Neither seat has a networked component that could mark the local human, so the test names the
  // player itself.
  rig.flow->localParticipant = rig.seats[0];
  rig.follow->SetTarget(rig.VisualRootOf(0));
  rig.Frame(30);
  // The other wizard goes first, so nobody is left to watch by the time the local player is out.
  rig.KnockOut(1);
  rig.KnockOut(0);
  rig.Frame();
  EXPECT_TRUE(rig.flow->ChoiceVisible());
  EXPECT_EQ(rig.flow->ViewedParticipant(), nullptr);
  EXPECT_EQ(rig.follow->Target(), nullptr);
  EXPECT_EQ(rig.flow->SpectatorText(), "SPECTATING  ARENA");
  const Vec3 place = rig.camera->GetTransform().Position();
  rig.flow->BeginSpectating();
  rig.Frame(20);
  // Compared exactly: even a small remaining follow movement over the 20 frames would fail the
  // test.
  EXPECT_EQ(rig.camera->GetTransform().Position(), place);
  EXPECT_TRUE(rig.Shown(Screen::BarPath));
  // Reads the label in the built screen, to prove that the flow's text really reached it.
  EXPECT_EQ(rig.world.GetScene().Find(Screen::RootName)->FindChild("SafeArea/SpectatorBar/Watching")->Find<engine::Label>()->Text(),
            "SPECTATING  ARENA");

  // Back in play (a new round): everything put away, the camera back on the local wizard.
  rig.seats[0]->ResetElimination();
  rig.seats[1]->ResetElimination();
  // The flow notices the reset during a frame, so nothing below may be checked before this one has
  // run.
  rig.Frame();
  EXPECT_FALSE(rig.flow->ChoiceVisible());
  EXPECT_FALSE(rig.flow->SpectatorControlsVisible());
  EXPECT_FALSE(rig.flow->ChoseSpectate());
  EXPECT_EQ(rig.follow->Target(), rig.VisualRootOf(0));
  rig.flow->BeginSpectating();
  EXPECT_FALSE(rig.flow->ChoseSpectate()) << "only a knocked-out player spectates";
}

TEST(KnockOutFlow, AScreenlessCameraAndASceneWithoutPlayersNeverFail) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  // Built by hand because FlowRig would put a screen on the camera.
  engine::Entity* camera = nullptr;
  {
    engine::Scene::BuildScope build(world.GetScene());
    camera = &world.GetScene().CreateEntity("Main Camera");
    camera->Add<ArenaCameraController>();
  }
  app.RunFrames(10);
  auto* flow = camera->Find<EliminationSpectatorController>();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->localParticipant.Get(), nullptr);
  // With no local participant the request is ignored instead of failing.
  flow->BeginSpectating();
  EXPECT_FALSE(flow->SpectatorControlsVisible());

  // A local player without any screen: the flow runs, with nothing to show.
  engine::Entity& me = world.GetScene().CreateEntity("Me");
  auto& elimination = me.Add<PlayerElimination>();
  flow->localParticipant = &elimination;
  elimination.ApplyAuthoritativeElimination();
  app.RunFrames(3);
  // The flow keeps its own state whether or not a screen exists, so the choice counts as visible
  // although no root object is ever created.
  EXPECT_TRUE(flow->ChoiceVisible());
  EXPECT_EQ(flow->SpectatorText(), "SPECTATING  ARENA");
  EXPECT_EQ(world.GetScene().Find(Screen::RootName), nullptr);
}

// Every way out of the match: time, sound and sleep restored first, then the network's way.
struct LeaveCase {
  // Becomes part of the test's name through the generator at the end, so it must be unique and use
  // only letters, digits and underscores.
  const char* name;
  // peer, session and bootstrap say which objects exist. listening and shuttingDown are copied to
  // the peer, so they mean nothing when peer is false.
  bool peer, listening, shuttingDown, session, bootstrap;
  int expectedLeaves, expectedStops;
  bool expectMenu;
};

class LeaveRoutes : public testing::TestWithParam<LeaveCase> {};

TEST_P(LeaveRoutes, LeavingRestoresTheDeviceThenLeavesTheNetworkOrLoadsTheMenu) {
  const LeaveCase& c = GetParam();
  FlowRig rig({{"Me", 0, {0, 1, 0}}});
  engine::Entity& net = rig.world.GetScene().CreateEntity("Network");
  auto& links = OnlineMatchLinks::Current();
  if (c.peer) {
    auto& peer = net.Add<PeerStub>();
    peer.listening = c.listening;
    peer.shuttingDown = c.shuttingDown;
    links.networkPeer = &peer;
  }
  int leaves = 0, stops = 0;
  if (c.session) {
    auto& session = net.AddWith<SessionStub>([&](SessionStub& s) { s.leaves = &leaves; });
    links.sessionController = &session;
  }
  // Unlike the peer and the session, the bootstrap is not entered in the links. The flow has to
  // find it in the scene.
  if (c.bootstrap) net.AddWith<BootstrapStub>([&](BootstrapStub& b) { b.stops = &stops; });
  // These three values are the opposite of what leaving must restore, so a step left out of
  // LeaveMatch shows up in the checks.
  rig.world.GetTime().SetTimeScale(0.0f);
  engine::AudioListener::Current().SetPaused(true);
  engine::Screen::Current().SetSleepTimeout(engine::SleepTimeout::NeverSleep);

  rig.flow->LeaveMatch();
  // A frame runs before the checks, so that a menu load carried out by the frame is counted too.
  rig.Frame();
  EXPECT_EQ(rig.world.GetTime().TimeScale(), 1.0f);
  EXPECT_FALSE(engine::AudioListener::Current().IsPaused());
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), engine::SleepTimeout::SystemSetting);
  EXPECT_EQ(leaves, c.expectedLeaves);
  EXPECT_EQ(stops, c.expectedStops);
  EXPECT_EQ(rig.menuLoads, c.expectMenu ? 1 : 0);
}

// A peer that listens or is shutting down counts as online. The session then handles the leave
// alone: no bootstrap stop and no menu load from here. Without a session the bootstrap is stopped
// if there is one, and the menu is loaded either way. An idle peer counts as offline, so the
// session and bootstrap beside it stay untouched and only the menu is loaded.
INSTANTIATE_TEST_SUITE_P(
    KnockOut, LeaveRoutes,
    testing::Values(LeaveCase{"Offline", false, false, false, false, false, 0, 0, true},
                    LeaveCase{"OfflineWithIdleObjects", true, false, false, true, true, 0, 0, true},
                    LeaveCase{"ThroughTheSession", true, true, false, true, true, 1, 0, false},
                    LeaveCase{"ShuttingDownThroughTheSession", true, false, true, true, false, 1, 0, false},
                    LeaveCase{"StopTheBootstrap", true, true, false, false, true, 0, 1, true},
                    LeaveCase{"NoBootstrapToStop", true, true, false, false, false, 0, 0, true}),
    [](const testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game
