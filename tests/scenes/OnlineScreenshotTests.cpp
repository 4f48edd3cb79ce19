// The online screens rendered offscreen at a desktop window and at a phone in landscape with a
// 40-pixel notch, every state the player meets, saved for review as
// <build>/screenshots/<screen>-<W>x<H>.png: the private-room panel's pages, the room screen
// from creating to host lost, and the developer panel idle, hosting, as a waiting client and in
// a running match. Each picture is checked: the status line's colour is drawn, every shown
// control lies inside the safe area clear of the others, and no text overflows its rectangle.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextField.h"
#include "engine/ui/UiRect.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/online/OnlineMenuController.h"
#include "game/online/OnlineRoomHud.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"
#include "game/scenes/OnlineMenuPanelBuilder.h"
#include "game/scenes/OnlineScreensWiring.h"
#include "game/shell/OnlineSessionIntent.h"
#include "game/shell/PendingOnlineRequest.h"
#include "game/ui/ProductionUi.h"
#include "tests/netcode/NetHarness.h"
#include "tests/scenes/OnlineRoomTestSupport.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

using testsupport::CountIn;
using testsupport::Inside;
using testsupport::Overlap;
using testsupport::Picture;
using testsupport::Shot;
using testsupport::ShotName;
using S = OnlineMenuState;
using UI = ProductionUi;

// The status colour expected in the failure and host-lost pictures. It has to follow the colour
// the room screen draws, or those two checks fail.
constexpr engine::Color ErrorColor{1.0f, 0.5f, 0.4f, 1.0f};

// A window of the shot's size showing one scene, driven frame by frame.
struct ShotWorld {
  // Members are destroyed in reverse order: the driver goes first, then the platform, the
  // application and the world, so nothing outlives what it was built on. Keep this order when
  // adding members.
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  std::unique_ptr<testsupport::UiDriver> driver;
  Shot shot;
  bool pending = false;

  // When the window can't open, the failure is recorded with ADD_FAILURE, because gtest's ASSERT
  // macros can't be used in a constructor. The platform is then reset and the driver stays null,
  // so a test must check the object with ASSERT_TRUE before using it.
  explicit ShotWorld(const Shot& s) : shot(s) {
    engine::World::Scope scope(world);
    platform = std::make_unique<engine::Platform>(
        app, engine::PlatformOptions{.headless = false, .width = s.width, .height = s.height});
    if (!platform->Open()) {
      ADD_FAILURE() << "no window under the offscreen driver: " << platform->LastError();
      platform.reset();
      return;
    }
    if (testsupport::EmulatesSafeArea(s)) world.Slot<engine::Screen>().SetEmulatedSafeArea(testsupport::SafeArea(s));
    driver = std::make_unique<testsupport::UiDriver>(app);
    MainMenuScene::Register(world.Scenes());
    NetworkPrototypeArenaScene::Register(world.Scenes(), {});
    // The source captures this and reads the flag when it is called, so a test can flip pending
    // later without registering again. The object must stay at the same address while the source
    // is in use.
    PendingOnlineRequest::SetSource([this] { return pending; });
  }
  ~ShotWorld() {
    // Closes the window while the application and world still exist, since members are destroyed
    // only after this body. The pointer is null when opening failed.
    if (platform) platform->Close();
  }
  explicit operator bool() const { return platform != nullptr; }
  // The three frames let the new scene run before a test looks at it. Frames enters the same world
  // again inside this scope, so scopes on one world have to nest.
  void Load(std::string_view scene) {
    engine::World::Scope scope(world);
    EXPECT_TRUE(world.Scenes().Load(scene));
    Frames(3);
  }
  // Uses a fixed step of 1/60 second whatever the real time, so 15 frames advance the scene by a
  // quarter of a second.
  void Frames(int n) {
    engine::World::Scope scope(world);
    for (int i = 0; i < n; ++i) app.Frame(1.0 / 60.0);
  }
  // A path that isn't found, or an entity without a rectangle, gives a default box instead of a
  // null access.
  engine::UiBox Box(std::string_view path) {
    engine::World::Scope scope(world);
    engine::Entity* e = driver->Find(path);
    const auto* rect = e ? e->Find<engine::UiRect>() : nullptr;
    return rect ? rect->ScreenBox() : engine::UiBox{};
  }
  std::string Name(const char* screen) const {
    return testsupport::ShotStem(screen, shot);
  }
  // The picture is read back from the file just written, so the pixel checks see what a reader of
  // the file sees. False means that the capture failed, the file couldn't be loaded, or its size
  // differs from the shot's.
  bool Save(const char* screen, Picture& picture) {
    engine::World::Scope scope(world);
    const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/" + Name(screen) + ".png";
    if (!engine::Screenshot(world, path)) return false;
    std::printf("screenshot: %s\n", path.c_str());
    return testsupport::Load(path, picture) && picture.width == shot.width && picture.height == shot.height;
  }
  engine::UiBox Safe() const { return testsupport::SafeBox(shot); }
  // Every shown control under the root inside the safe area and clear of the others, every
  // text inside its rectangle.
  void ExpectTidy(std::string_view root) {
    engine::World::Scope scope(world);
    EXPECT_TRUE(testsupport::ControlsInsideSafeArea(*driver, root));
    EXPECT_TRUE(testsupport::LabelsFitTheirRects(*driver, root));
    engine::Entity* top = driver->Find(root);
    // This leaves only ExpectTidy. The calling test goes on with its next line, although it is
    // marked as failed.
    ASSERT_NE(top, nullptr);
    std::vector<std::pair<std::string, engine::UiBox>> controls;
    for (engine::UiControl* control : top->FindAllInChildren<engine::UiControl>()) {
      // Hidden controls are left out, so pages that take turns in the same place don't count as
      // overlapping.
      if (!control->Owner().ActiveInHierarchy() || !driver->IsShown(testsupport::UiDriver::PathOf(control->Owner()))) {
        continue;
      }
      const std::string path = testsupport::UiDriver::PathOf(control->Owner());
      const engine::UiBox box = control->Owner().Find<engine::UiRect>()->ScreenBox();
      EXPECT_TRUE(Inside(box, Safe())) << path << " leaves the safe area";
      // Each control is compared with those already accepted, so every pair is tested once: four
      // shown controls make six comparisons. Adding the control after this loop keeps it from
      // being compared with itself.
      for (const auto& [other, otherBox] : controls) EXPECT_FALSE(Overlap(box, otherBox)) << path << " overlaps " << other;
      controls.emplace_back(path, box);
    }
    // Without this, a root with no shown controls would pass the loop above with nothing tested.
    EXPECT_FALSE(controls.empty()) << "nothing to press under " << root;
  }
  // The label's text drawn in its colour.
  void ExpectDrawn(const Picture& picture, std::string_view path, const engine::Color& color, int least = 20) {
    EXPECT_GT(CountIn(picture, Box(path), color, 40), least) << path << " in its colour";
  }
};

class OnlineMenuShot : public testing::TestWithParam<Shot> {};

// One window walks through the pages in order, each step starting from the page the last one left
// open. A click that fails ends the test, because the later pictures would show the wrong page.
TEST_P(OnlineMenuShot, HomeJoinInvalidCodeAndPending) {
  ShotWorld s(GetParam());
  ASSERT_TRUE(s);
  s.Load(MainMenuScene::Name);
  {
    engine::World::Scope scope(s.world);
    ASSERT_TRUE(s.driver->Click(MainMenuScene::PlayButtonPath));
    ASSERT_TRUE(s.driver->Click(MainMenuScene::PrivateRoomButtonPath));
  }
  s.Frames(2);
  const std::string root(OnlineMenuPanelBuilder::RootPath);
  Picture picture;
  ASSERT_TRUE(s.Save("online-menu-home", picture));
  s.ExpectTidy(root);
  s.ExpectDrawn(picture, root + "/Title", UI::Accent);
  s.ExpectDrawn(picture, OnlineMenuPanelBuilder::CreatePath, UI::Accent, 500);

  {
    engine::World::Scope scope(s.world);
    ASSERT_TRUE(s.driver->Click(OnlineMenuPanelBuilder::JoinPath));
    // Confirmed with no code typed, which is what brings up the invalid-code status in the next
    // picture.
    ASSERT_TRUE(s.driver->Click(OnlineMenuPanelBuilder::ConfirmPath));
  }
  s.Frames(2);
  ASSERT_TRUE(s.Save("online-menu-invalid-code", picture));
  s.ExpectTidy(root);
  s.ExpectDrawn(picture, OnlineMenuPanelBuilder::StatusPath, UI::Muted);

  {
    engine::World::Scope scope(s.world);
    // The click comes first so that the typed characters go to the code field.
    ASSERT_TRUE(s.driver->Click(OnlineMenuPanelBuilder::CodePath));
    s.driver->Type("k7q2xm");
  }
  s.Frames(2);
  ASSERT_TRUE(s.Save("online-menu-join", picture));
  s.ExpectTidy(root);
  s.ExpectDrawn(picture, OnlineMenuPanelBuilder::CodePath, UI::Ink);

  {
    engine::World::Scope scope(s.world);
    // Goes back from the join page before the flag is set, so the pending picture is taken on the
    // home page.
    ASSERT_TRUE(s.driver->Click(OnlineMenuPanelBuilder::JoinBackPath));
  }
  // No event announces the change. The screen has to pick the flag up within the two frames that
  // follow, and the status text checked below shows that it did.
  s.pending = true;
  s.Frames(2);
  ASSERT_TRUE(s.Save("online-menu-pending", picture));
  s.ExpectTidy(root);
  {
    engine::World::Scope scope(s.world);
    EXPECT_EQ(s.driver->Text(OnlineMenuPanelBuilder::StatusPath), OnlineMenuController::PendingText);
  }
  s.ExpectDrawn(picture, OnlineMenuPanelBuilder::StatusPath, UI::Muted);
}

INSTANTIATE_TEST_SUITE_P(Screens, OnlineMenuShot, testing::Values(Shot{1280, 720, 0.0f}, Shot{1170, 540, 40.0f}),
                         ShotName);

// The room screen over the online arena, a stand-in session controller and director on the
// network object.
struct RoomShot : ShotWorld {
  engine::Ref<roomtest::FakeSession> session;
  engine::Ref<roomtest::FakeDirector> director;
  std::string root = std::string(OnlineScreens::RoomRootPath);

  explicit RoomShot(const Shot& shot) : ShotWorld(shot) {
    if (!platform) return;
    Load(NetworkPrototypeArenaScene::Name);
    engine::World::Scope scope(world);
    engine::Entity& network = Bootstrap().Owner();
    roomtest::RemoveRealSession(world.GetScene());
    session = &network.Add<roomtest::FakeSession>();
    session->tookRelay = true;  // as the controller has when it took the menu's request
    director = &network.Add<roomtest::FakeDirector>();
  }
  NetworkGameBootstrap& Bootstrap() { return *world.GetScene().FindFirst<NetworkGameBootstrap>(); }
  roomtest::FakeSession& Session() { return *session; }
  void Refresh() {
    engine::World::Scope scope(world);
    session->changed.Invoke();
    Frames(15);
  }
  void StartHost() {
    engine::World::Scope scope(world);
    // Asks for a free port on each run instead of using a fixed one, which another process might
    // hold.
    Bootstrap().SetPort(nettest::FreeUdpPort());
    ASSERT_TRUE(Bootstrap().StartHost());
    Frames(3);
    // Roster and the countdown steps use the hub without a null check, so StartHost has to come
    // before them.
    ASSERT_NE(NetworkMatchHub::Instance(), nullptr);
  }
  // Fills the lowest slots: a count of 1 gives mask 0b1 and 2 gives 0b11. The hub and the director
  // each keep their own count, so both are set to keep them in agreement.
  void Roster(int count) {
    engine::World::Scope scope(world);
    NetworkMatchHub::Instance()->ServerSetConnectedRoster(count, (1 << count) - 1);
    director->roster = count;
  }
  // One picture of the screen, tidy, its status line in its colour.
  void Picture(const char* name, const engine::Color& statusColor, bool statusText = true) {
    Refresh();
    testsupport::Picture picture;
    ASSERT_TRUE(Save(name, picture));
    ExpectTidy(root);
    if (statusText) ExpectDrawn(picture, root + "/Status", statusColor);
    ExpectDrawn(picture, root + "/Title", UI::Accent);
  }
  // The leave confirmation over the screen: only its own controls can be reached.
  void ConfirmPicture(const char* name) {
    Refresh();
    testsupport::Picture picture;
    ASSERT_TRUE(Save(name, picture));
    // Checks only the confirmation's subtree. The room's own controls lie beneath it and would be
    // reported as overlaps if the whole screen were tested.
    ExpectTidy(root + "/LeaveConfirm");
    ExpectDrawn(picture, root + "/LeaveConfirm/ConfirmLabel", engine::Color::White());
    ExpectDrawn(picture, root + "/LeaveConfirm/ConfirmLeave", engine::Color(0.16f, 0.22f, 0.34f, 1.0f), 500);
  }
};

class RoomScreenShot : public testing::TestWithParam<Shot> {};

TEST_P(RoomScreenShot, EveryStateFromCreatingToHostLost) {
  RoomShot s(GetParam());
  ASSERT_TRUE(s);
  s.Session().state = S::CreatingRoom;
  s.Picture("room-creating", UI::Muted);

  s.Session().state = S::InRoom;
  s.Session().code = "K7Q2XM";
  s.Session().playerCount = 2;
  s.Session().properties["map"] = "999999";
  // The waiting label stands in for the status line here, so the status colour isn't checked and
  // the label is tested on its own.
  s.Picture("room-client-waiting", UI::Muted, false);
  EXPECT_TRUE(s.driver->IsShown(s.root + "/Waiting"));

  s.Session().code.clear();
  s.Session().properties.clear();
  s.Session().quick = true;
  s.Session().state = S::SearchingQuickPlay;
  s.Picture("room-searching", UI::Muted);

  s.Session().quick = false;
  s.Session().state = S::Error;
  s.Session().message = "THIS ROOM USES A DIFFERENT GAME VERSION";
  s.Session().canRetry = true;
  s.Picture("room-failure", ErrorColor);
  EXPECT_TRUE(s.driver->IsShown(s.root + "/Retry"));

  s.Session().state = S::Disconnected;
  s.Session().code = "K7Q2XM";
  s.Session().handlingHostLoss = true;
  s.Session().message = "HOST DISCONNECTED";
  s.Picture("room-host-lost", ErrorColor);
  EXPECT_TRUE(s.driver->IsShown(s.root + "/ReturnToMenuButton"));

  // Leaves the host-loss state before the network host starts, so the next pictures show a healthy
  // room.
  s.Session().handlingHostLoss = false;
  s.Session().message.clear();
  s.Session().state = S::InRoom;
  s.Session().sessionHost = true;
  s.Session().playerCount = 1;
  s.StartHost();
  s.Roster(1);
  s.Picture("room-host-alone", UI::Muted);
  {
    engine::World::Scope scope(s.world);
    EXPECT_EQ(s.driver->Text(s.root + "/Status"), "NEED 2 PLAYERS TO START");
    // Opens the confirmation that the next picture needs. The click sits inside a world scope,
    // while the picture methods enter the world themselves.
    ASSERT_TRUE(s.driver->Click(s.root + "/LeaveButton"));
  }
  s.ConfirmPicture("room-leave-confirm");
  EXPECT_FALSE(s.driver->IsShown(OnlineScreens::HostPath)) << "no developer panel in a relay session";
  {
    engine::World::Scope scope(s.world);
    // Closes the confirmation again, because the pictures after it check the whole room screen.
    ASSERT_TRUE(s.driver->Click(s.root + "/LeaveConfirm/ConfirmCancel"));
  }
  s.Session().playerCount = 2;
  // The second player arrives in the session count, the hub and the director together. With all
  // three at 2, the start button is expected to be usable.
  s.Roster(2);
  s.Picture("room-host-ready", UI::Muted, false);
  EXPECT_TRUE(s.driver->IsInteractable(s.root + "/StartMatchButton"));

  s.Session().quick = true;
  s.Session().code.clear();
  s.Session().state = S::WaitingForQuickPlayPlayers;
  {
    engine::World::Scope scope(s.world);
    // The same hub value drives the next three pictures: 7 shows the countdown, 0 the filling
    // state, and -1 together with closed admission the closed match. Each change is made before
    // the picture call, which refreshes the screen.
    NetworkMatchHub::Instance()->ServerSetQuickPlaySeconds(7);
  }
  s.Picture("room-countdown", UI::Muted);
  {
    engine::World::Scope scope(s.world);
    NetworkMatchHub::Instance()->ServerSetQuickPlaySeconds(0);
  }
  s.Picture("room-filling", UI::Muted);
  s.Session().admissionClosed = true;
  {
    engine::World::Scope scope(s.world);
    NetworkMatchHub::Instance()->ServerSetQuickPlaySeconds(-1);
  }
  s.Picture("room-match-closed", UI::Muted);
}

INSTANTIATE_TEST_SUITE_P(Screens, RoomScreenShot, testing::Values(Shot{1280, 720, 0.0f}, Shot{1170, 540, 40.0f}),
                         ShotName);

// The developer panel in the online arena entered through the developer entry; a second copy
// (a world without a window) over ENet on 127.0.0.1 as the other side.
class DeveloperPanelShot : public testing::TestWithParam<Shot> {};

// Both halves use one port. The first window hosts on it and is destroyed at the end of its block,
// which must happen before the second half starts another host on the same number.
TEST_P(DeveloperPanelShot, IdleHostingAsAWaitingClientAndInAMatch) {
  const std::string panel(OnlineScreens::PanelPath);
  const std::uint16_t port = nettest::FreeUdpPort();
  {
    ShotWorld s(GetParam());
    ASSERT_TRUE(s);
    {
      engine::World::Scope scope(s.world);
      // Set before the scene loads, so that the arena already finds the developer intent when it
      // is built.
      OnlineSessionIntent::SetLanDeveloper();
    }
    s.Load(NetworkPrototypeArenaScene::Name);
    Picture picture;
    ASSERT_TRUE(s.Save("dev-panel-idle", picture));
    s.ExpectTidy(panel);
    s.ExpectDrawn(picture, panel + "/StatusLabel", engine::Color::White());

    // The lambda limits the world scope to the lookup and hands the pointer out. The network
    // entity owns the director, so the pointer holds only while this scene stays loaded.
    auto* director = [&] {
      engine::World::Scope scope(s.world);
      engine::Entity& network = s.world.GetScene().FindFirst<NetworkGameBootstrap>()->Owner();
      return &network.Add<roomtest::FakeDirector>();
    }();
    {
      engine::World::Scope scope(s.world);
      // The port is written straight into the field without its change notice, so the host button
      // must read the field's text when it is clicked.
      s.driver->Find(OnlineScreens::PortPath)->Find<engine::TextField>()->SetTextWithoutNotify(std::to_string(port));
      ASSERT_TRUE(s.driver->Click(OnlineScreens::HostPath));
    }
    s.Frames(3);
    {
      engine::World::Scope scope(s.world);
      ASSERT_NE(NetworkMatchHub::Instance(), nullptr);
      // No second peer joins in this half. The hub is told of two connected players in slots 0 and
      // 1, and the director's roster is set to match, so the panel shows a full lobby with its
      // start button.
      NetworkMatchHub::Instance()->ServerSetConnectedRoster(2, 0b11);
      NetworkMatchHub::Instance()->ServerSetScore(0, 3);
      NetworkMatchHub::Instance()->ServerSetScore(1, 1);
      director->roster = 2;
    }
    s.Frames(3);
    ASSERT_TRUE(s.Save("dev-panel-hosting", picture));
    s.ExpectTidy(panel);
    EXPECT_TRUE(s.driver->IsShown(OnlineScreens::StartPath));
    s.ExpectDrawn(picture, panel + "/ScoreLabel", engine::Color::White());

    {
      engine::World::Scope scope(s.world);
      // The phase is set directly on the hub, without going through the start button, because only
      // the panel's look during a match matters here.
      NetworkMatchHub::Instance()->SetPhase(RoundState::Playing);
    }
    s.Frames(3);
    ASSERT_TRUE(s.Save("dev-panel-lan-match", picture));
    s.ExpectTidy(panel);
    // Clear of the match's status line across the top.
    const engine::UiBox status = s.Box("NetworkStatusCanvas/StatusLabel");
    EXPECT_FALSE(Overlap(s.Box(panel), status)) << "the panel covers the match's status line";
  }
  {
    // This window joins a host in another world.
    engine::World hostWorld(engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false});
    // The host world and application are declared before the window, so they are destroyed after
    // it and the client goes away while its host still exists.
    engine::Application hostApp(hostWorld);
    {
      engine::World::Scope scope(hostWorld);
      // Registered to start as a host on the shared port without a view, so loading the scene is
      // enough and nothing has to be clicked in this world.
      NetworkPrototypeArenaScene::Register(hostWorld.Scenes(), {.start = NetworkPrototypeArenaScene::DirectStart::Host,
                                                                .port = port,
                                                                .view = false});
      ASSERT_TRUE(hostWorld.Scenes().Load(NetworkPrototypeArenaScene::Name));
      hostApp.Frame(1.0 / 60.0);
    }
    ShotWorld s(GetParam());
    ASSERT_TRUE(s);
    s.Load(NetworkPrototypeArenaScene::Name);
    {
      engine::World::Scope scope(s.world);
      s.driver->Find(OnlineScreens::PortPath)->Find<engine::TextField>()->SetTextWithoutNotify(std::to_string(port));
      ASSERT_TRUE(s.driver->Click(OnlineScreens::JoinPath));
    }
    // Steps both worlds in turn, since the join needs each side to run. The limit is 300 frames,
    // or five seconds of game time. The loop ends early once the client has a hub and shows the
    // waiting label; if it runs out, the label check below fails.
    for (int i = 0; i < 300; ++i) {
      {
        // The host's scope closes before the window's frame runs, so each world is entered on its
        // own and never inside the other.
        engine::World::Scope scope(hostWorld);
        hostApp.Frame(1.0 / 60.0);
      }
      s.Frames(1);
      engine::World::Scope scope(s.world);
      if (NetworkMatchHub::Instance() && s.driver->IsShown(panel + "/WaitingLabel")) break;
    }
    Picture picture;
    ASSERT_TRUE(s.Save("dev-panel-client-waiting", picture));
    s.ExpectTidy(panel);
    EXPECT_TRUE(s.driver->IsShown(panel + "/WaitingLabel"));
    EXPECT_TRUE(s.driver->IsShown(OnlineScreens::DisconnectPath));
    s.ExpectDrawn(picture, panel + "/WaitingLabel", engine::Color::White());
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, DeveloperPanelShot, testing::Values(Shot{1280, 720, 0.0f}, Shot{1170, 540, 40.0f}),
                         ShotName);

}  // namespace
}  // namespace game
