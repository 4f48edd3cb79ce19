// The developer connection panel: its defaults in the real "NetworkPrototypeArena", the port
// and address it hands the bootstrap, its controls for each connection status, hiding under a
// relay session while the online match HUD stays, and START and the score list with a client.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextField.h"
#include "engine/ui/UiGroup.h"
#include "engine/ui/UiRect.h"
#include "game/contracts/IStatusLabelProvider.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/online/NetworkConnectionHud.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"
#include "game/scenes/OnlineScreensWiring.h"
#include "game/shell/OnlineSessionIntent.h"
#include "game/shell/SceneNavigator.h"
#include "game/ui/NetworkCombatHud.h"
#include "tests/scenes/OnlineRoomTestSupport.h"
#include "tests/netcode/NetHarness.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

using Status = NetworkGameBootstrap::ConnectionStatus;
using Screens = OnlineScreens;

// Loads the network arena without its view and reads the developer panel through a UI driver, to
// check what the panel shows and passes on to the bootstrap. By default the constructor enters the
// arena at once; passing false leaves time to set a session intent first, since the panel's
// visibility depends on it, and the test then calls Enter() itself. Panel(), Bootstrap() and
// Field() dereference what they find, so they need the arena to be loaded.
struct ArenaWorld {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  engine::World::Scope scope{world};
  testsupport::UiDriver driver{app};
  explicit ArenaWorld(bool enter = true) {
    // The size is fixed before any scene loads, so the UI is built against a known 1280 by 720
    // screen.
    world.Slot<engine::Screen>().SetSize(1280, 720);
    NetworkPrototypeArenaScene::Register(world.Scenes(), {.view = false});
    // An empty scene under the menu's name gives the navigator something to load without building
    // the real menu.
    world.Scenes().Register("MainMenu", [](engine::Scene&) {});
    if (enter) Enter();
  }
  // Two frames follow the load request, so callers find the scene in place and the panel updated
  // at least once.
  void Enter() {
    EXPECT_TRUE(SceneNavigator::StartNetworkPrototype());
    Frames(2);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app.Frame(1.0 / 60.0);
  }
  NetworkConnectionHud& Panel() { return *world.GetScene().FindFirst<NetworkConnectionHud>(true); }
  NetworkGameBootstrap& Bootstrap() { return *world.GetScene().FindFirst<NetworkGameBootstrap>(); }
  engine::TextField& Field(std::string_view path) { return *driver.Find(path)->Find<engine::TextField>(); }
  std::string Status() { return Panel().StatusLabel()->Text(); }
};

TEST(DeveloperPanel, EnteredThroughTheDeveloperEntryItShowsTheBootstrapDefaultsAndBringsTheMatchHud) {
  ArenaWorld w(false);
  // The intent has to be set before the arena is entered, which is why the fixture was built with
  // false.
  OnlineSessionIntent::SetLanDeveloper();
  w.Enter();
  EXPECT_EQ(w.Field(Screens::AddressPath).Text(), "127.0.0.1");
  EXPECT_EQ(w.Field(Screens::PortPath).Text(), "7777");
  EXPECT_EQ(w.Status(), "Status: Disconnected");
  EXPECT_TRUE(w.driver.IsShown(Screens::HostPath));
  EXPECT_TRUE(w.driver.IsShown(Screens::JoinPath));
  EXPECT_TRUE(w.driver.IsInteractable(Screens::HostPath));
  EXPECT_FALSE(w.driver.IsShown(Screens::DisconnectPath));
  EXPECT_FALSE(w.driver.IsShown(Screens::StartPath));
  // The match controls are made under the panel, which has room for them.
  NetworkConnectionHud& panel = w.Panel();
  ASSERT_NE(panel.StartMatchButton(), nullptr);
  ASSERT_NE(panel.WaitingLabel(), nullptr);
  ASSERT_NE(panel.ScoreLabel(), nullptr);
  // Climbs from the button's transform to its parent's entity, which must be the panel itself;
  // that way hiding the panel hides the button too.
  EXPECT_EQ(&panel.StartMatchButton()->Owner().GetTransform().Parent()->Owner(), panel.Panel());
  EXPECT_EQ(panel.ScoreLabel()->FontSize(), 18.0f);
  EXPECT_GE(panel.Panel()->Find<engine::UiRect>()->SizeDelta().y, 360.0f);
  // The online HUD sits on the panel's own object, outside the panel and its fade.
  EXPECT_NE(panel.Owner().Find<NetworkCombatHud>(), nullptr);
  EXPECT_NE(panel.Panel(), &panel.Owner());
  EXPECT_EQ(panel.Owner().Find<engine::UiGroup>(), nullptr);
  // The match hub finds the panel's status line as its fallback display.
  const auto* provider = w.world.GetScene().FindFirst<IStatusLabelProvider>(true);
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider->ProvidedStatusLabel(), panel.StatusLabel());
}

TEST(DeveloperPanel, PortTextsThatDoNotParseLeaveThePortAndZeroMeansTheDefault) {
  ArenaWorld w;
  NetworkGameBootstrap& b = w.Bootstrap();
  // The rows share one bootstrap, so their order matters. "8123" sets the port, and the next five
  // texts must leave it there: "70000" exceeds the 16-bit maximum of 65535, and "12 " fails on its
  // trailing space. "0" then gives 7777, and "65535" is the highest value accepted.
  const std::pair<const char*, std::uint16_t> rows[] = {
      {"8123", 8123}, {"abc", 8123}, {"70000", 8123}, {"", 8123}, {"-1", 8123}, {"12 ", 8123},
      {"0", 7777}, {"65535", 65535}};
  for (const auto& [text, port] : rows) {
    // The text goes in without a change event, so the explicit ApplyFields() below is what carries
    // it to the bootstrap.
    w.Field(Screens::PortPath).SetTextWithoutNotify(text);
    w.Panel().ApplyFields();
    EXPECT_EQ(b.Port(), port) << "\"" << text << "\"";
  }
  // Spaces around an address are trimmed, unlike those in a port text.
  w.Field(Screens::AddressPath).SetTextWithoutNotify("  10.0.0.2 ");
  w.Panel().ApplyFields();
  EXPECT_EQ(b.ConnectAddress(), "10.0.0.2");
  w.Field(Screens::AddressPath).SetTextWithoutNotify("   ");
  w.Panel().ApplyFields();
  EXPECT_EQ(b.ConnectAddress(), "127.0.0.1");
}

TEST(DeveloperPanel, AHostNameAsAddressEndsInConnectionFailedWithTheIdleControls) {
  ArenaWorld w;
  // The .invalid top-level domain is reserved and never resolves, so the outcome doesn't depend on
  // the network the test runs in.
  w.Field(Screens::AddressPath).SetTextWithoutNotify("no-such-host.invalid");
  ASSERT_TRUE(w.driver.Click(Screens::JoinPath));
  // Waits up to 600 frames, ten simulated seconds, and stops as soon as the failure is reported.
  for (int i = 0; i < 600 && w.Bootstrap().Status() != Status::ConnectionFailed; ++i) w.Frames(1);
  // One more frame lets the panel pick up the status the bootstrap has just reached before its
  // label is read.
  w.Frames(1);
  EXPECT_EQ(w.Bootstrap().Status(), Status::ConnectionFailed);
  EXPECT_EQ(w.Status(), "Status: Connection Failed");
  EXPECT_TRUE(w.driver.IsShown(Screens::HostPath));
  EXPECT_FALSE(w.driver.IsShown(Screens::DisconnectPath));
}

TEST(DeveloperPanel, HostingShowsDisconnectWhichStopsAgain) {
  ArenaWorld w;
  // When the fields are applied, a typed 0 stands for the default port, as the port table above
  // shows.
  w.Field(Screens::PortPath).SetTextWithoutNotify("0");
  ASSERT_TRUE(w.driver.Click(Screens::HostPath));
  w.Frames(2);
  EXPECT_EQ(w.Bootstrap().Status(), Status::Hosting);
  EXPECT_FALSE(w.driver.IsShown(Screens::HostPath));
  EXPECT_FALSE(w.driver.IsShown(Screens::AddressPath));
  // Asserted, not just expected, because the click that follows needs the button to be there.
  ASSERT_TRUE(w.driver.IsShown(Screens::DisconnectPath));
  ASSERT_TRUE(w.driver.Click(Screens::DisconnectPath));
  w.Frames(2);
  EXPECT_EQ(w.Bootstrap().Status(), Status::Disconnected);
  EXPECT_TRUE(w.driver.IsShown(Screens::HostPath));
}

TEST(DeveloperPanel, UnderARelayIntentThePanelIsInvisibleAndUnclickableButTheMatchHudIsAdded) {
  ArenaWorld w(false);
  OnlineSessionIntent::SetCreate(GameMode::OrvelleSurvival);
  w.Enter();
  EXPECT_FALSE(NetworkConnectionHud::IsLanDeveloperUiVisible());
  EXPECT_FALSE(w.driver.IsShown(Screens::HostPath));
  EXPECT_FALSE(w.driver.IsInteractable(Screens::HostPath));
  // The HUD is found on the panel's owner, outside the faded object, so hiding the developer
  // controls leaves it alone.
  EXPECT_NE(w.Panel().Owner().Find<NetworkCombatHud>(), nullptr);
  const auto* group = w.Panel().Panel()->Find<engine::UiGroup>();
  ASSERT_NE(group, nullptr);
  // Zero alpha hides the panel but doesn't by itself let clicks through, so pointer blocking is
  // checked separately.
  EXPECT_EQ(group->Alpha(), 0.0f);
  EXPECT_FALSE(group->BlocksPointers());
}

// From the frame the scene loads: HOST and JOIN never flash up before the room screen covers.
TEST(DeveloperPanel, UnderARelayIntentHostAndJoinStayHiddenFromTheFirstFrame) {
  ArenaWorld w(false);
  OnlineSessionIntent::SetCreate(GameMode::OrvelleSurvival);
  // The navigator is called directly because Enter() would run two frames before the first check
  // and miss the very frames this test is about.
  EXPECT_TRUE(SceneNavigator::StartNetworkPrototype());
  int checked = 0;
  for (int frame = 0; frame < 4; ++frame) {
    // Panel() dereferences its result, so the lookup is tested first in case the scene isn't in
    // place yet.
    if (w.world.GetScene().FindFirst<NetworkConnectionHud>(true)) {
      ++checked;
      EXPECT_FALSE(w.driver.IsShown(Screens::HostPath)) << "frame " << frame;
      EXPECT_FALSE(w.driver.IsShown(Screens::JoinPath)) << "frame " << frame;
      const auto* group = w.Panel().Panel()->Find<engine::UiGroup>();
      EXPECT_TRUE(group && group->Alpha() == 0.0f) << "the panel faded out, frame " << frame;
    }
    // The frame runs after the checks, so the first pass looks at the state before any frame has
    // been run.
    w.Frames(1);
  }
  // Guards against passing with nothing checked: of the four passes, at most one may have found no
  // panel.
  EXPECT_GE(checked, 3);
}

TEST(DeveloperPanel, ItStaysHiddenOnceTheSessionControllerHasTakenTheRelayIntent) {
  ArenaWorld w;
  EXPECT_TRUE(NetworkConnectionHud::IsLanDeveloperUiVisible());
  // The arena brings its own session controller. It is removed first so that the fake added below
  // is the one that answers.
  roomtest::RemoveRealSession(engine::World::Current().GetScene());
  auto& session = w.Panel().Owner().Add<roomtest::FakeSession>();
  session.present = true;
  session.tookRelay = true;
  // No intent was set in this test, so the session's own record of having taken the relay must be
  // enough to hide the panel.
  EXPECT_FALSE(NetworkConnectionHud::IsLanDeveloperUiVisible()) << "the intent was consumed; the relay was taken";
  session.tookRelay = false;
  // The relay flag is cleared first, so quick alone has to hide the panel. With both flags off it
  // shows again, and a session that isn't present doesn't hide it either.
  session.quick = true;
  EXPECT_FALSE(NetworkConnectionHud::IsLanDeveloperUiVisible());
  session.quick = false;
  EXPECT_TRUE(NetworkConnectionHud::IsLanDeveloperUiVisible());
  session.present = false;
  EXPECT_TRUE(NetworkConnectionHud::IsLanDeveloperUiVisible());
}

TEST(DeveloperPanel, ADirectStartAskedForAtLaunchTypesIntoThePanelAndPressesHost) {
  // Built by hand because the fixture registers the arena without a direct start and takes no
  // options for it.
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  engine::World::Scope scope{world};
  // A port picked at run time shows that the launch option reached both the field and the
  // bootstrap, where 7777 could just be the default.
  const std::uint16_t port = nettest::FreeUdpPort();
  NetworkPrototypeArenaScene::Register(world.Scenes(),
                                       {.start = NetworkPrototypeArenaScene::DirectStart::Host, .port = port, .view = false});
  ASSERT_TRUE(SceneNavigator::StartNetworkPrototype());
  for (int i = 0; i < 3; ++i) app.Frame(1.0 / 60.0);
  testsupport::UiDriver driver(app);
  auto* bootstrap = world.GetScene().FindFirst<NetworkGameBootstrap>();
  EXPECT_EQ(bootstrap->Status(), Status::Hosting);
  EXPECT_EQ(bootstrap->Port(), port);
  EXPECT_EQ(driver.Find(Screens::PortPath)->Find<engine::TextField>()->Text(), std::to_string(port));
  EXPECT_TRUE(driver.IsShown(Screens::DisconnectPath));
  // Ends hosting while the world and its scope are still alive.
  bootstrap->Stop();
}

TEST(DeveloperPanel, StatusNamesOfEveryConnectionStatus) {
  // The last two values lie outside the named statuses, so they must come out as plain numbers: 9
  // gives "9" and -3 gives "-3".
  const std::pair<int, const char*> rows[] = {{0, "Disconnected"}, {1, "Hosting"}, {2, "Connecting"},
                                              {3, "Connected"}, {4, "Connection Failed"},
                                              {5, "HOST DISCONNECTED"}, {9, "9"}, {-3, "-3"}};
  for (const auto& [value, text] : rows) {
    EXPECT_EQ(NetworkConnectionHud::FormatStatus(static_cast<Status>(value)), text) << value;
  }
}

TEST(DeveloperPanel, WithOneClientTheHostGetsStartAndTheClientWaitsWithTheScores) {
  roomtest::Room room;
  roomtest::Device& host = room.Add("host", {.session = false, .director = true, .panel = true});
  roomtest::Device& client = room.Add("client", {.session = false, .panel = true});
  ASSERT_TRUE(room.Start(1));
  // The director's roster is set apart from the hub's, which gets 2 below. START must follow the
  // director: hidden at 1 although the hub reports two players, and shown at 2.
  host.director->roster = 1;
  {
    // Each device has its own game, so Instance() has to be called inside the host's scope to
    // reach the host's hub. The block closes the scope before the room runs both devices.
    auto scope = host.game.Enter();
    // The mask 0b11 marks seats 0 and 1 as connected, and the next line gives seat 0 two points.
    // The client's label must later read "P1   2" and "P2   0".
    NetworkMatchHub::Instance()->ServerSetConnectedRoster(2, 0b11);
    NetworkMatchHub::Instance()->ServerSetScore(0, 2);
  }
  // Gives the hub's values time to travel from the host to the client, where they are read at the
  // end.
  room.Run(0.3);
  {
    auto scope = host.game.Enter();
    EXPECT_FALSE(host.driver->IsShown(Screens::StartPath)) << "a roster of 1";
  }
  host.director->roster = 2;
  room.Run(0.3);
  {
    auto scope = host.game.Enter();
    ASSERT_TRUE(host.driver->IsShown(Screens::StartPath));
    ASSERT_TRUE(host.driver->Click(Screens::StartPath));
    // A single click must reach the director as exactly one start.
    EXPECT_EQ(host.director->starts, 1);
  }
  {
    auto scope = client.game.Enter();
    EXPECT_FALSE(client.driver->IsShown(Screens::StartPath));
    // The client runs with neither a session nor a director, so what it shows here comes from the
    // state the host sent.
    EXPECT_TRUE(client.panel->WaitingLabel()->Owner().ActiveSelf());
    EXPECT_EQ(client.panel->WaitingLabel()->Text(), "WAITING FOR HOST...");
    EXPECT_TRUE(client.panel->ScoreLabel()->Owner().ActiveSelf());
    EXPECT_EQ(client.panel->ScoreLabel()->Text(), "CONNECTED: 2 / 4\nP1   2\nP2   0");
  }
}

}  // namespace
}  // namespace game
