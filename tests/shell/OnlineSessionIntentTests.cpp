// The online hand-over record: what each operation writes to the record, the pending mode and
// the pending arena, and what the relay hand-over keeps.
#include <gtest/gtest.h>

#include <string>

#include "game/arena/ArenaSelection.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/shell/OnlineSessionIntent.h"
#include "game/shell/PendingOnlineRequest.h"
#include "ShellTestWorld.h"

namespace game {
namespace {

using test::ShellWorld;
using Intent = OnlineSessionIntent;

// A record with everything set to something other than what the operations write.
void Dirty() {
  // The pending arena must be 7 before SetCreate runs, because SetCreate copies whatever arena is
  // pending at that moment into the record's map.
  ArenaSelection::Select(7);
  Intent::SetCreate(GameMode::SuddenSkorrun);  // MapForDisplay 7
  Intent::SetReturnToOnlineMenu(true);
  // Moving the pending arena to 9 after the copy makes map and arena differ. A row that expects
  // arena 0 then proves a write, and a row that expects 9 proves the arena was left alone.
  ArenaSelection::Select(9);
  MatchModeSelection::Select(GameMode::SuddenSkorrun);
}

// One row holds an operation and the full state expected after it has run on top of Dirty. The
// operation is a plain function pointer, so the lambdas in the table cannot capture anything.
struct IntentCase {
  const char* name;
  void (*apply)();
  std::int32_t arena;
  GameMode mode;
  OnlineSessionAction action;
  const char* code;
  bool returnToOnlineMenu;
  bool relay;
  bool lan;
};

class IntentOperations : public testing::TestWithParam<IntentCase> {};

TEST_P(IntentOperations, WriteTheirRowAndLeaveTheRest) {
  const IntentCase& c = GetParam();
  // The world has to exist before Dirty runs, since the record and both pending selections belong
  // to the current world.
  ShellWorld w;
  Dirty();
  c.apply();
  EXPECT_EQ(ArenaSelection::Pending(), c.arena);
  EXPECT_EQ(MatchModeSelection::Pending(), c.mode);
  EXPECT_EQ(Intent::Action(), c.action);
  EXPECT_EQ(Intent::JoinCode(), c.code);
  EXPECT_EQ(Intent::MapForDisplay(), 7) << "only SetCreate writes the map";
  EXPECT_EQ(Intent::ReturnToOnlineMenu(), c.returnToOnlineMenu);
  EXPECT_EQ(Intent::IsRelayIntent(), c.relay);
  EXPECT_EQ(Intent::IsLanDeveloperIntent(), c.lan);
}

// The rows differ in how much they reset. The join, quick play and LAN rows put the arena back to
// 0 and the mode back to OrvelleSurvival. Clear resets the mode but keeps arena 9, and
// ConsumeRelayIntent keeps arena, mode and return flag, dropping only the action and the join
// code.
INSTANTIATE_TEST_SUITE_P(
    Intent, IntentOperations,
    testing::Values(
        IntentCase{"Join", [] { Intent::SetJoin("AB12CD"); }, 0, GameMode::OrvelleSurvival,
                   OnlineSessionAction::JoinPrivateRoom, "AB12CD", true, true, false},
        IntentCase{"QuickPlay", [] { Intent::SetQuickPlay(); }, 0, GameMode::OrvelleSurvival,
                   OnlineSessionAction::QuickPlay, "", true, true, false},
        IntentCase{"LanDeveloper", [] { Intent::SetLanDeveloper(); }, 0, GameMode::OrvelleSurvival,
                   OnlineSessionAction::LanDeveloper, "", false, false, true},
        IntentCase{"Clear", [] { Intent::Clear(); }, 9, GameMode::OrvelleSurvival, OnlineSessionAction::None, "",
                   false, false, false},
        IntentCase{"ConsumeRelayIntent", [] { Intent::ConsumeRelayIntent(); }, 9, GameMode::SuddenSkorrun,
                   OnlineSessionAction::None, "", true, false, false}),
    [](const testing::TestParamInfo<IntentCase>& info) { return std::string(info.param.name); });

TEST(OnlineSessionIntent, CreateCopiesThePendingArenaBeforeSelectingTheModeAndKeepsTheArena) {
  ShellWorld w;
  // Leaves a join code behind, so the empty code checked below shows that SetCreate wipes it.
  Intent::SetJoin("OLD");
  Intent::SetReturnToOnlineMenu(true);
  ArenaSelection::Select(3);
  Intent::SetCreate(GameMode::SuddenSkorrun);
  EXPECT_EQ(Intent::MapForDisplay(), 3);
  EXPECT_EQ(ArenaSelection::Pending(), 3);
  EXPECT_EQ(MatchModeSelection::Pending(), GameMode::SuddenSkorrun);
  EXPECT_EQ(Intent::Action(), OnlineSessionAction::CreatePrivateRoom);
  EXPECT_EQ(Intent::JoinCode(), "");
  EXPECT_TRUE(Intent::ReturnToOnlineMenu());
  EXPECT_TRUE(Intent::IsRelayIntent());

  // An unknown mode is OrvelleSurvival, as everywhere.
  Intent::SetCreate(static_cast<GameMode>(42));
  EXPECT_EQ(MatchModeSelection::Pending(), GameMode::OrvelleSurvival);
}

TEST(OnlineSessionIntent, ConsumingTheRelayRequestKeepsTheMapAndTheReturnFlag) {
  ShellWorld w;
  ArenaSelection::Select(4);
  Intent::SetCreate(GameMode::OrvelleSurvival);
  Intent::SetReturnToOnlineMenu(true);
  Intent::ConsumeRelayIntent();
  EXPECT_EQ(Intent::Action(), OnlineSessionAction::None);
  EXPECT_FALSE(Intent::IsRelayIntent());
  EXPECT_EQ(Intent::MapForDisplay(), 4);
  EXPECT_TRUE(Intent::ReturnToOnlineMenu());
}

TEST(OnlineSessionIntent, TheOfflineChainClearsFirstSoTheChosenModeReachesTheMatch) {
  ShellWorld w;
  // Clear also resets the pending mode to OrvelleSurvival. Called after Select, it would wipe
  // SuddenSkorrun and the match would start in the wrong mode.
  Intent::Clear();
  MatchModeSelection::Select(GameMode::SuddenSkorrun);
  EXPECT_EQ(MatchModeSelection::Consume(), GameMode::SuddenSkorrun);
}

TEST(OnlineSessionIntent, EachWorldHasItsOwnRecordAndPendingQuery) {
  ShellWorld a;
  Intent::SetJoin("ROOM1");
  PendingOnlineRequest::SetSource([] { return true; });
  {
    // The inner world becomes the current one for this block, so the static calls below read its
    // fresh record instead of the one holding ROOM1.
    ShellWorld b;
    EXPECT_EQ(Intent::Action(), OnlineSessionAction::None);
    EXPECT_EQ(Intent::JoinCode(), "");
    EXPECT_FALSE(Intent::ReturnToOnlineMenu());
    EXPECT_FALSE(PendingOnlineRequest::IsPending()) << "nothing pending until the online layer says so";
  }
  // With the inner world gone the outer one is current again, and both its record and its pending
  // source are as they were.
  EXPECT_EQ(Intent::JoinCode(), "ROOM1");
  EXPECT_TRUE(PendingOnlineRequest::IsPending());
  PendingOnlineRequest::ClearSource();
  EXPECT_FALSE(PendingOnlineRequest::IsPending());
}

}  // namespace
}  // namespace game
