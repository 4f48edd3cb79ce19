// The room screen: its tables (busy texts, leave labels, map lines), and the screen itself in a
// host's and a client's world over the in-memory network, with stand-ins for the session
// controller and the director: host alone, a member not yet connected, START, the client's
// view, quick play's countdown, searching and CANCEL, the failure view, the host-lost view, the
// leave confirmation and the back button.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Clipboard.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/arena/ArenaCatalog.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/online/OnlineRoomHud.h"
#include "game/scenes/OnlineScreensWiring.h"
#include "game/ui/NetworkQualityHud.h"
#include "game/ui/ProductionUi.h"
#include "tests/scenes/OnlineRoomTestSupport.h"

namespace game {
namespace {

using roomtest::Device;
using roomtest::Room;
using S = OnlineMenuState;

// ---------------------------------------------------------------------------------------------
// Tables.

TEST(RoomScreenTables, BusyTextsOfEveryState) {
  // States are written as numbers so the table can also hold values such as -1 and 1000. Those
  // have to give an empty text, just as the states with nothing to announce do.
  const std::pair<int, const char*> rows[] = {
      {-1, ""}, {0, ""}, {1, "CONNECTING..."}, {2, "CONNECTING..."}, {3, ""}, {4, "CREATING ROOM..."},
      {5, "JOINING ROOM..."}, {6, ""}, {7, "CONNECTING..."}, {8, ""}, {9, ""}, {10, "LEAVING..."},
      {11, "HOST DISCONNECTED"}, {12, ""}, {13, "SEARCHING FOR MATCH..."}, {14, "JOINING MATCH..."},
      {15, "CREATING MATCH..."}, {16, ""}, {17, "STARTING..."}, {18, ""}, {1000, ""}};
  for (const auto& [state, text] : rows) {
    EXPECT_EQ(OnlineRoomHud::FormatBusyState(static_cast<S>(state)), text) << state;
  }
}

TEST(RoomScreenTables, LeaveLabelsOfEveryState) {
  // The first argument decides before the state is looked at: SearchingQuickPlay gives "LEAVE
  // ROOM" here, but "CANCEL" in the loop below, where a controller is present.
  EXPECT_EQ(OnlineRoomHud::LeaveLabel(false, S::SearchingQuickPlay), "LEAVE ROOM") << "no controller";
  EXPECT_EQ(OnlineRoomHud::LeaveLabel(true, S::Idle), "LEAVE ROOM");
  // In these states something is still under way, so the button offers to call it off. Settled
  // states keep "LEAVE ROOM", and an error, with nothing left to leave or cancel, reads "BACK".
  for (S busy : {S::Initializing, S::Authenticating, S::CreatingRoom, S::JoiningRoom, S::StartingNetwork, S::Leaving,
                 S::SearchingQuickPlay, S::JoiningQuickPlay, S::CreatingQuickPlaySession, S::StartingQuickPlayMatch}) {
    EXPECT_EQ(OnlineRoomHud::LeaveLabel(true, busy), "CANCEL") << int(busy);
  }
  for (S live : {S::Ready, S::InRoom, S::Connected, S::Playing, S::Disconnected, S::WaitingForQuickPlayPlayers}) {
    EXPECT_EQ(OnlineRoomHud::LeaveLabel(true, live), "LEAVE ROOM") << int(live);
  }
  EXPECT_EQ(OnlineRoomHud::LeaveLabel(true, S::Error), "BACK");
}

TEST(RoomScreenTables, TheMapPropertyIsAnotherDevicesTextAndNeverThrows) {
  engine::World world(engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false});
  engine::World::Scope scope(world);
  const auto catalog = ArenaCatalog::Load();
  // Guards the At(0) below. The expected text is put together from that entry, so the test follows
  // the catalog's data instead of repeating it.
  ASSERT_GE(catalog->Count(), 1);
  const auto first = catalog->At(0);
  const std::string known = std::to_string(first->ArenaId());
  const std::string named = first->DisplayName() + "\nVoid: " + ToString(first->Theme());
  const std::string unset = "Map selected when the match starts";
  const std::string random = "RANDOM MAP\nRevealed at match start";
  // Each row holds the mode, whether there is a hub, the property and the expected text.
  // SuddenSkorrun ignores the property. Otherwise the whole string must be a number that fits:
  // "12x", " 7" and the twenty-digit value count as not set. A number that parses but names no
  // arena, such as -1, 0 or 2147483647, reads as a random map.
  const std::tuple<GameMode, bool, std::optional<std::string>, std::string> rows[] = {
      {GameMode::SuddenSkorrun, true, known, "CONVERGENCE\nFixed arena • Instant ring-out"},
      {GameMode::OrvelleSurvival, true, known, named},
      {GameMode::OrvelleSurvival, false, known, named},
      {GameMode::OrvelleSurvival, true, std::nullopt, unset},
      {GameMode::OrvelleSurvival, true, "", unset},
      {GameMode::OrvelleSurvival, true, "abc", unset},
      {GameMode::OrvelleSurvival, true, "12x", unset},
      {GameMode::OrvelleSurvival, true, " 7", unset},
      {GameMode::OrvelleSurvival, true, "99999999999999999999", unset},
      {GameMode::OrvelleSurvival, true, "-1", random},
      {GameMode::OrvelleSurvival, true, "0", random},
      {GameMode::OrvelleSurvival, true, "2147483647", random},
  };
  for (const auto& [mode, hub, property, text] : rows) {
    SCOPED_TRACE(property.value_or("(none)"));
    // An absent property is passed as a null pointer, which differs from an empty string on the
    // way in but must give the same text.
    EXPECT_EQ(OnlineRoomHud::MapText(mode, hub, property ? &*property : nullptr), text);
  }
}

// ---------------------------------------------------------------------------------------------
// The screen.

void SetRoster(Device& host, std::int32_t count) {
  // Several devices share this process, so the host's world has to be entered before Instance() is
  // asked for the hub. The scope lasts until the function returns.
  auto scope = host.game.Enter();
  int mask = 0;
  // Sets one bit per connected slot, counted from slot 0: a count of 2 gives 1 | 2 = 3, and a
  // count of 0 leaves the mask empty.
  for (int i = 0; i < count; ++i) mask |= 1 << i;
  NetworkMatchHub::Instance()->ServerSetConnectedRoster(count, mask);
}

TEST(RoomScreen, HostAloneThenAMemberNotYetConnectedThenStartEnabled) {
  Room room;
  Device& host = room.Add("host", {.director = true});
  host.Session().state = S::InRoom;
  host.Session().code = "K7Q2";
  host.Session().sessionHost = true;
  host.Session().playerCount = 1;
  ASSERT_TRUE(room.Start(0));
  // The director's roster and the hub's roster are separate, and the screen draws on both, so a
  // test that changes how many are connected sets the two together.
  host.director->roster = 1;
  SetRoster(host, 1);
  room.Run(0.5);

  EXPECT_TRUE(host.driver->IsShown(std::string(OnlineScreens::RoomRootPath)));
  EXPECT_EQ(host.Text("Title"), "PRIVATE ROOM\nORVELLE SURVIVAL");
  EXPECT_EQ(host.Text("RoomCode"), "K7Q2");
  EXPECT_TRUE(host.Shown("CopyCodeButton"));
  EXPECT_TRUE(host.Shown("StartMatchButton"));
  // The button is shown to the host from the beginning but stays disabled until enough players are
  // connected, and the status line gives the reason.
  EXPECT_FALSE(host.Interactable("StartMatchButton"));
  EXPECT_EQ(host.Text("Status"), "NEED 2 PLAYERS TO START");
  EXPECT_EQ(host.Text("PlayerCount"), "PLAYERS 1 / 4");
  EXPECT_EQ(host.Text("Roster"), "P1  •  CONNECTED") << "no participant spawned: the hub's slots";
  EXPECT_FALSE(host.Shown("Waiting")) << "the host waits for no host";
  EXPECT_TRUE(host.Shown("RoomLoadout"));
  EXPECT_EQ(host.Text("LeaveButton"), "LEAVE ROOM");

  // The session now counts two members while the director still knows of one connected player,
  // which is the gap between joining the room and being connected. Invoking changed updates the
  // texts at once, without running any time.
  host.Session().playerCount = 2;
  host.Session().changed.Invoke();
  EXPECT_EQ(host.Text("Status"), "WAITING FOR PLAYER TO CONNECT...");
  EXPECT_EQ(host.Text("PlayerCount"), "PLAYERS 2 / 4");

  host.director->roster = 2;
  SetRoster(host, 2);
  room.Run(0.5);
  EXPECT_TRUE(host.Interactable("StartMatchButton"));
  EXPECT_EQ(host.Text("Status"), "");

  // One press, one start request; the screen then holds the start.
  {
    // Clicks go through the driver of one device, so that device's world is entered first. The
    // block keeps the scope from reaching into later steps.
    auto scope = host.game.Enter();
    ASSERT_TRUE(host.driver->Click(std::string(OnlineScreens::RoomRootPath) + "/StartMatchButton"));
  }
  EXPECT_EQ(host.director->starts, 1);
  EXPECT_TRUE(host.Room().Starting());
  EXPECT_FALSE(host.Interactable("StartMatchButton"));
}

TEST(RoomScreen, ASessionHostWhosePeerIsNotRunningSeesStartDisabledAndConnecting) {
  Room room;
  Device& host = room.Add("host", {.director = true});
  host.Session().state = S::InRoom;
  host.Session().code = "K7Q2";
  host.Session().sessionHost = true;
  host.Session().playerCount = 1;
  // Room::Start is left out on purpose: the session says InRoom, but no network peer runs.
  // "CONNECTING..." then takes the place of "NEED 2 PLAYERS TO START", which the same session
  // shows in the test above.
  room.Run(0.5);
  EXPECT_TRUE(host.Shown("StartMatchButton"));
  EXPECT_FALSE(host.Interactable("StartMatchButton"));
  EXPECT_EQ(host.Text("Status"), "CONNECTING...");
}

TEST(RoomScreen, TheClientSeesNoStartAWaitingLineAndAnEmptyStatus) {
  Room room;
  room.Add("host", {.director = true});
  Device& client = room.Add("client", {});
  client.Session().state = S::InRoom;
  client.Session().code = "K7Q2";
  client.Session().playerCount = 2;
  ASSERT_TRUE(room.Start(1));
  // Only the host's hub is written. The two roster lines expected on the client can therefore only
  // have come over the in-memory network while the room runs.
  SetRoster(room.Host(), 2);
  room.Run(0.5);
  EXPECT_FALSE(client.Shown("StartMatchButton"));
  EXPECT_TRUE(client.Shown("Waiting"));
  EXPECT_EQ(client.Text("Waiting"), "WAITING FOR HOST...");
  // The waiting line already tells the client what is going on, so the status stays empty instead
  // of saying it twice.
  EXPECT_EQ(client.Text("Status"), "");
  EXPECT_EQ(client.Text("Roster"), "P1  •  CONNECTED\nP2  •  CONNECTED");
}

TEST(RoomScreen, QuickPlayCountsDownThenFillsWithNoCodeNoCopyNoLoadout) {
  Room room;
  Device& host = room.Add("host", {.director = true});
  host.Session().state = S::WaitingForQuickPlayPlayers;
  host.Session().quick = true;
  ASSERT_TRUE(room.Start(0));
  // Enters the host's world at each call, because the countdown is changed between runs and the
  // scope must not stay open while the room runs.
  const auto seconds = [&](int value) {
    auto scope = host.game.Enter();
    NetworkMatchHub::Instance()->ServerSetQuickPlaySeconds(value);
  };
  seconds(7);
  room.Run(0.5);
  EXPECT_EQ(host.Text("Title"), "QUICK PLAY\nORVELLE SURVIVAL");
  EXPECT_EQ(host.Text("Status"), "WAITING FOR PLAYERS — BOTS JOIN IN 7");
  EXPECT_FALSE(host.Shown("RoomCode"));
  EXPECT_FALSE(host.Shown("CopyCodeButton"));
  EXPECT_FALSE(host.Shown("RoomLoadout"));
  EXPECT_FALSE(host.Shown("StartMatchButton"));
  // The countdown has three cases: above zero the seconds are shown, zero means the open slots are
  // being filled, and -1 means no countdown, which leaves the line free for the closed-admission
  // text below.
  seconds(0);
  room.Run(0.5);
  EXPECT_EQ(host.Text("Status"), "FILLING OPEN SLOTS...");
  seconds(-1);
  host.Session().admissionClosed = true;
  room.Run(0.5);
  EXPECT_EQ(host.Text("Status"), "MATCH CLOSED — LEAVE TO FIND ANOTHER MATCH");
}

TEST(RoomScreen, SearchingShowsItsLineAndCancelLeavesAtOnce) {
  Room room;
  Device& device = room.Add("solo", {});
  device.Session().state = S::SearchingQuickPlay;
  device.Session().quick = true;
  // No network is started, since a search happens before there is a match to connect to; the
  // session's state alone has to bring up the screen.
  room.Run(0.5);
  EXPECT_EQ(device.Text("Status"), "SEARCHING FOR MATCH...");
  EXPECT_EQ(device.Text("LeaveButton"), "CANCEL");
  {
    auto scope = device.game.Enter();
    ASSERT_TRUE(device.driver->Click(std::string(OnlineScreens::RoomRootPath) + "/LeaveButton"));
  }
  // One click is enough here, whereas leaving a room that is in the InRoom state asks for
  // confirmation first.
  EXPECT_EQ(device.Session().leaves, 1);
  EXPECT_FALSE(device.Room().ConfirmShowing()) << "no confirmation";
}

TEST(RoomScreen, AFailureShowsTheMessageInRedOrangeWithRetryAndBack) {
  Room room;
  Device& device = room.Add("solo", {});
  device.Session().state = S::Error;
  device.Session().message = "NO INTERNET CONNECTION";
  room.Run(0.5);
  EXPECT_EQ(device.Text("Status"), "NO INTERNET CONNECTION");
  {
    auto scope = device.game.Enter();
    const auto* status = device.driver->Find(std::string(OnlineScreens::RoomRootPath) + "/Status")->Find<engine::Label>();
    EXPECT_EQ(status->EffectiveColor(), engine::Color(1.0f, 0.5f, 0.4f, 1.0f));
  }
  EXPECT_TRUE(device.Shown("Retry"));
  EXPECT_FALSE(device.Interactable("Retry")) << "a request is pending";
  EXPECT_EQ(device.Text("LeaveButton"), "BACK");
  // Retry was visible but disabled until now. No change event is raised, so the screen has to pick
  // up the new value by itself as time runs.
  device.Session().canRetry = true;
  room.Run(0.3);
  ASSERT_TRUE(device.Interactable("Retry"));
  {
    auto scope = device.game.Enter();
    ASSERT_TRUE(device.driver->Click(std::string(OnlineScreens::RoomRootPath) + "/Retry"));
  }
  EXPECT_EQ(device.Session().retries, 1);
  // An error without a message must not leave the line blank, so the screen falls back to a
  // general text.
  device.Session().message.clear();
  room.Run(0.3);
  EXPECT_EQ(device.Text("Status"), "COULD NOT CONNECT. RETRY OR GO BACK.");
  {
    auto scope = device.game.Enter();
    ASSERT_TRUE(device.driver->Click(std::string(OnlineScreens::RoomRootPath) + "/LeaveButton"));
  }
  EXPECT_EQ(device.Session().leaves, 1) << "BACK leaves at once";
}

TEST(RoomScreen, AfterTheHostIsLostOnlyTheReturnButtonAndTheBackButtonDoTheSame) {
  Room room;
  Device& device = room.Add("client", {});
  device.Session().state = S::Disconnected;
  device.Session().code = "K7Q2";
  device.Session().handlingHostLoss = true;
  device.Session().message = "HOST DISCONNECTED";
  room.Run(0.5);
  EXPECT_EQ(device.Text("Status"), "HOST DISCONNECTED");
  EXPECT_TRUE(device.Shown("ReturnToMenuButton"));
  // The copy button is hidden even though the session still has its code, because after a host
  // loss returning to the menu is the only choice offered.
  for (const char* hidden : {"LeaveButton", "StartMatchButton", "CopyCodeButton", "RoomLoadout", "Retry", "Waiting"}) {
    EXPECT_FALSE(device.Shown(hidden)) << hidden;
  }
  // The controller's message while it handles the loss.
  device.Session().message = "SESSION ENDED";
  room.Run(0.3);
  EXPECT_EQ(device.Text("Status"), "SESSION ENDED");
  {
    auto scope = device.game.Enter();
    ASSERT_TRUE(device.driver->Click(std::string(OnlineScreens::RoomRootPath) + "/ReturnToMenuButton"));
  }
  EXPECT_EQ(device.Session().returns, 1);
  {
    auto scope = device.game.Enter();
    // The key goes into this device's own input and is handled in the single frame run below. The
    // count of 2 is one return from the click and one from the key.
    device.game.peer->world->Slot<engine::Input>().Tap(engine::Key::Escape);
  }
  room.Run(1.0 / 60.0);
  EXPECT_EQ(device.Session().returns, 2);
}

TEST(RoomScreen, LeaveAsksFirstAndBackOnlyHidesTheConfirmationOnePressOneEffect) {
  Room room;
  Device& device = room.Add("host", {});
  device.Session().state = S::InRoom;
  device.Session().code = "K7Q2";
  room.Run(0.5);
  const std::string root(OnlineScreens::RoomRootPath);
  {
    auto scope = device.game.Enter();
    ASSERT_TRUE(device.driver->Click(root + "/LeaveButton"));
    ASSERT_TRUE(device.Room().ConfirmShowing());
    EXPECT_EQ(device.driver->Text(root + "/LeaveConfirm/ConfirmLabel"), OnlineRoomHud::ConfirmText);
    // Click reports false when something else would receive the press, so this shows that the
    // confirmation shields the button beneath it.
    EXPECT_FALSE(device.driver->Click(root + "/LeaveButton")) << "the confirmation covers the screen";
    device.game.peer->world->Slot<engine::Input>().Tap(engine::Key::Escape);
  }
  room.Run(1.0 / 60.0);
  EXPECT_FALSE(device.Room().ConfirmShowing());
  EXPECT_EQ(device.Session().leaves, 0) << "back only hid it";
  {
    auto scope = device.game.Enter();
    ASSERT_TRUE(device.driver->Click(root + "/LeaveButton"));
    ASSERT_TRUE(device.driver->Click(root + "/LeaveConfirm/ConfirmCancel"));
    EXPECT_FALSE(device.Room().ConfirmShowing());
    ASSERT_TRUE(device.driver->Click(root + "/LeaveButton"));
    ASSERT_TRUE(device.driver->Click(root + "/LeaveConfirm/ConfirmLeave"));
  }
  // The total covers the whole test: Escape and the cancel button added nothing, and only the
  // confirmed press counts.
  EXPECT_EQ(device.Session().leaves, 1);
}

TEST(RoomScreen, CopyPutsTheCodeOnTheClipboardAndTheLabelComesBackAfterTwoSeconds) {
  Room room;
  Device& device = room.Add("host", {});
  device.Session().state = S::InRoom;
  device.Session().code = "K7Q2";
  room.Run(0.5);
  // The label is remembered rather than spelled out, so the test checks that it is restored
  // whatever its wording.
  const std::string before = device.Text("CopyCodeButton");
  {
    auto scope = device.game.Enter();
    ASSERT_TRUE(device.driver->Click(std::string(OnlineScreens::RoomRootPath) + "/CopyCodeButton"));
    EXPECT_EQ(engine::Clipboard::Current().GetText(), "K7Q2");
  }
  EXPECT_EQ(device.Text("CopyCodeButton"), "COPIED");
  // 1.5 seconds is still inside the two-second notice; the 0.7 that follow bring the total to 2.2,
  // just past it.
  room.Run(1.5);
  EXPECT_EQ(device.Text("CopyCodeButton"), "COPIED");
  room.Run(0.7);
  EXPECT_EQ(device.Text("CopyCodeButton"), before);
}

TEST(RoomScreen, HiddenWithoutOnlineActivityAndOnceTheMatchRuns) {
  Room room;
  Device& host = room.Add("host", {.director = true});
  room.Run(0.5);
  EXPECT_FALSE(host.Shown("Title")) << "no session, no relay, nothing busy";
  host.Session().state = S::InRoom;
  host.Session().code = "K7Q2";
  ASSERT_TRUE(room.Start(0));
  room.Run(0.5);
  EXPECT_TRUE(host.Shown("Title"));
  {
    auto scope = host.game.Enter();
    // Only the hub's phase changes and the session stays InRoom, so it is the running match that
    // hides the screen.
    NetworkMatchHub::Instance()->SetPhase(RoundState::Playing);
  }
  room.Run(0.5);
  EXPECT_FALSE(host.Shown("Title"));
  {
    auto scope = host.game.Enter();
    EXPECT_NE(host.room->Owner().Find<NetworkQualityHud>(), nullptr) << "the quality label comes with the screen";
  }
}

TEST(RoomScreen, ARefreshThatChangesNothingSetsNoText) {
  Room room;
  Device& device = room.Add("host", {});
  device.Session().state = S::InRoom;
  device.Session().code = "K7Q2";
  room.Run(0.5);
  // Counted after the screen has settled. Twenty direct refreshes with unchanged data must then
  // leave the counter alone, which catches a refresh that writes the same text again.
  const std::uint64_t changes = device.Room().TextChanges();
  for (int i = 0; i < 20; ++i) {
    auto scope = device.game.Enter();
    device.Room().Refresh();
  }
  EXPECT_EQ(device.Room().TextChanges(), changes);
}

}  // namespace
}  // namespace game
