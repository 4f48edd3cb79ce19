/*
 * Checks the menu state machine, room-code clean-up, the local session record and the start and
 * roster rules as plain values, with no world, clock or service. The state machine tests start
 * from `At`, which drives a fresh machine through its own Try calls, so each state carries the
 * quick-play flag its path left behind. The other tests pass literal inputs and pin the edges of
 * each rule.
 */
#include <gtest/gtest.h>

#include "game/netmatch/NetworkMatchSessionRules.h"
#include "game/online/OnlineMenuStateMachine.h"
#include "game/online/OnlineSessionLocalState.h"
#include "game/online/OnlineSessionRules.h"
#include "game/online/RoomCodeNormalizer.h"

namespace {

using namespace game;
using S = OnlineMenuState;

// Walks the machine to `target` along the paths the session controller uses.
OnlineMenuStateMachine At(S target, bool quickPlay = false) {
  OnlineMenuStateMachine m;
  if (target == S::Idle) return m;
  if (quickPlay) {
    m.TryBeginQuickPlay();
    if (target == S::SearchingQuickPlay) return m;
    m.TryJoinQuickPlay();
    if (target == S::JoiningQuickPlay) return m;
    m.TryEnterRoom();
    if (target == S::WaitingForQuickPlayPlayers) return m;
    m.TryStartQuickPlay();
    if (target == S::StartingQuickPlayMatch) return m;
    m.TryBecomePlaying();
    if (target == S::Playing) return m;
  } else {
    m.TryBeginCreate();
    if (target == S::CreatingRoom) return m;
    m.TryBeginStartingNetwork();
    if (target == S::StartingNetwork) return m;
    m.TryEnterRoom();
    if (target == S::InRoom) return m;
    m.TryBecomeConnected();
    if (target == S::Connected) return m;
    m.TryBecomePlaying();
    if (target == S::Playing) return m;
  }
  // These three are entered from Playing, after the whole chosen path has run. A target that
  // belongs to the other path matches no early return either, so `At(S::InRoom, true)` would come
  // back in Playing.
  if (target == S::Leaving) m.TryBeginLeave();
  if (target == S::Error) m.TryFail();
  if (target == S::Disconnected) m.TryBecomeDisconnected();
  return m;
}

TEST(OnlineMenuStateMachine, GuardedTransitions) {
  // A refusal must also leave the state as it was, not just return false.
  for (S from : {S::Playing, S::Leaving, S::CreatingRoom}) {
    auto m = At(from);
    EXPECT_FALSE(m.TryBeginCreate()) << int(from);
    EXPECT_EQ(m.State(), from);
  }
  auto room = At(S::InRoom);
  EXPECT_FALSE(room.TryEnterRoom());

  // True here means accepted, not moved: the quick-play room takes the connection and keeps
  // waiting.
  auto waiting = At(S::WaitingForQuickPlayPlayers, true);
  EXPECT_TRUE(waiting.TryBecomeConnected());
  EXPECT_EQ(waiting.State(), S::WaitingForQuickPlayPlayers);
  auto playing = At(S::Playing);
  EXPECT_FALSE(playing.TryBecomeConnected()) << "a private room stays Playing";
  EXPECT_FALSE(playing.TryResumeQuickPlayWaiting());

  // A repeated disconnect is accepted, unlike the repeated failure below; a leave under way
  // refuses it.
  auto disconnected = At(S::Disconnected);
  EXPECT_TRUE(disconnected.TryBecomeDisconnected());
  auto leaving = At(S::Leaving);
  EXPECT_FALSE(leaving.TryBecomeDisconnected());

  auto failing = At(S::Connected);
  EXPECT_TRUE(failing.TryFail());
  EXPECT_FALSE(failing.TryFail());
  EXPECT_EQ(failing.State(), S::Error);

  // The flag outlives the failure so that the error state still knows which kind of play it came
  // from; the return to idle clears it.
  auto quick = At(S::Playing, true);
  EXPECT_TRUE(quick.IsQuickPlay());
  EXPECT_TRUE(quick.TryResumeQuickPlayWaiting());
  quick.TryFail();
  EXPECT_TRUE(quick.IsQuickPlay()) << "kept through Error";
  EXPECT_TRUE(quick.TryReturnToIdle());
  EXPECT_FALSE(quick.IsQuickPlay());
  // Two names for one value, so a switch cannot give them separate cases.
  EXPECT_EQ(S::WaitingForPlayers, S::Connected);
}

TEST(OnlineMenuStateMachine, Queries) {
  EXPECT_TRUE(At(S::Idle).CanCreateOrJoin());
  EXPECT_TRUE(At(S::Error).CanRetry());
  // StartingNetwork belongs to both groups at once: the request still runs while the session
  // already counts.
  EXPECT_TRUE(At(S::StartingNetwork).IsRequestActive());
  EXPECT_TRUE(At(S::StartingNetwork).IsInSession());
  EXPECT_FALSE(At(S::Connected).IsRequestActive());
  EXPECT_TRUE(At(S::StartingQuickPlayMatch, true).IsInSession());
}

TEST(RoomCodes, NormaliseAndLocalState) {
  std::string code;
  // Whitespace goes wherever it stands, letters become upper case, and five characters pass, so
  // length is not judged here.
  EXPECT_TRUE(RoomCodeNormalizer::TryNormalize(" ab c\td1", code));
  EXPECT_EQ(code, "ABCD1");
  // On the first pass `code` still holds "ABCD1", which proves that a failure clears the output.
  for (const char* empty : {"", "   ", "\t \n"}) {
    EXPECT_FALSE(RoomCodeNormalizer::TryNormalize(empty, code));
    EXPECT_EQ(code, "");
  }
  OnlineSessionLocalState state;
  state.Assign("", "ABCDEF", "p", false);
  EXPECT_TRUE(state.HasSession());
  state.Clear();
  EXPECT_FALSE(state.HasSession());
}

TEST(OnlineSessionRules, RosterAndStartRules) {
  EXPECT_FALSE(OnlineSessionRules::ShouldShowStartMatch(true, true, true));
  EXPECT_TRUE(OnlineSessionRules::ShouldShowStartMatch(true, true, false));
  EXPECT_TRUE(OnlineSessionRules::CanEnableStartMatch(true, true, 2));
  EXPECT_FALSE(OnlineSessionRules::CanEnableStartMatch(true, true, 5));
  // A negative count does not drag the result down: of -3, 1 and 2 the answer is 2.
  EXPECT_EQ(OnlineSessionRules::ResolveConnectedCount(-3, 1, 2), 2);
  EXPECT_EQ(OnlineSessionRules::ResolveStartRosterCount(1, 1, 1, 3), 3) << "the session count when the others cannot start";
  // A first count of 2 stands against a session count of 4, but the 5 below gives way to 3.
  EXPECT_EQ(OnlineSessionRules::ResolveStartRosterCount(2, 1, 1, 4), 2);
  EXPECT_EQ(OnlineSessionRules::ResolveStartRosterCount(5, 0, 0, 3), 3);
  EXPECT_TRUE(NetworkMatchSessionRules::CanAcceptConnection(3));
  EXPECT_FALSE(NetworkMatchSessionRules::CanAcceptConnection(-1)) << "taken as unsigned";
  // Labels count from one while ids count from zero.
  EXPECT_EQ(NetworkMatchSessionRules::DisplayLabel(ParticipantId(1)), "P2");
  EXPECT_EQ(NetworkMatchSessionRules::DisplayLabel(ParticipantId::Invalid()), "P?");
  EXPECT_FALSE(NetworkMatchStartRules::CanIssueAuthoritativeStart(true, RoundState::Playing, 2, false));
  EXPECT_TRUE(NetworkMatchStartRules::CanIssueAuthoritativeStart(true, RoundState::Waiting, 2, false));
}

}  // namespace
