/*
 * Holds the state of one online request and a flag telling quick play from private rooms. Most
 * transitions go through Move, which checks the current state against an allowed list and changes
 * it only on a match. A private room runs through creating or joining, InRoom, optionally
 * StartingNetwork and Connected, then Playing; quick play has its own searching, joining,
 * creating, waiting and starting states and shares only Playing. Leaving, failure and
 * disconnection cut across both paths.
 */
#include "game/online/OnlineMenuStateMachine.h"

namespace game {

using S = OnlineMenuState;

bool OnlineMenuStateMachine::In(std::initializer_list<OnlineMenuState> states) const {
  for (OnlineMenuState s : states) {
    if (s == state_) return true;
  }
  return false;
}

bool OnlineMenuStateMachine::Move(std::initializer_list<OnlineMenuState> from, OnlineMenuState to) {
  if (!In(from)) return false;
  state_ = to;
  return true;
}

bool OnlineMenuStateMachine::CanCreateOrJoin() const { return In({S::Idle, S::Ready, S::Error}); }

// States where work is under way. StartingNetwork and StartingQuickPlayMatch also count as in
// session, so the two queries can both be true.
bool OnlineMenuStateMachine::IsRequestActive() const {
  return In({S::Initializing, S::Authenticating, S::CreatingRoom, S::JoiningRoom, S::StartingNetwork, S::Leaving,
             S::SearchingQuickPlay, S::JoiningQuickPlay, S::CreatingQuickPlaySession, S::StartingQuickPlayMatch});
}

// Connected shares its value with WaitingForPlayers, so this list covers both names.
bool OnlineMenuStateMachine::IsInSession() const {
  return In({S::InRoom, S::StartingNetwork, S::Connected, S::Playing, S::WaitingForQuickPlayPlayers, S::StartingQuickPlayMatch});
}

bool OnlineMenuStateMachine::TryBeginInitialize() { return Move({S::Idle, S::Ready, S::Error}, S::Initializing); }
bool OnlineMenuStateMachine::TryBeginAuthenticate() { return Move({S::Initializing}, S::Authenticating); }
bool OnlineMenuStateMachine::TryBecomeReady() { return Move({S::Idle, S::Initializing, S::Authenticating, S::Error}, S::Ready); }

// The flag changes only after the move succeeds, so a refused call cannot relabel a running quick
// play request.
bool OnlineMenuStateMachine::TryBeginCreate() {
  if (!Move({S::Idle, S::Ready, S::Error}, S::CreatingRoom)) return false;
  isQuickPlay_ = false;
  return true;
}

bool OnlineMenuStateMachine::TryBeginJoin() {
  if (!Move({S::Idle, S::Ready, S::Error}, S::JoiningRoom)) return false;
  isQuickPlay_ = false;
  return true;
}

bool OnlineMenuStateMachine::TryBeginQuickPlay() {
  if (!Move({S::Idle, S::Ready, S::Error}, S::SearchingQuickPlay)) return false;
  isQuickPlay_ = true;
  return true;
}

bool OnlineMenuStateMachine::TryJoinQuickPlay() { return Move({S::SearchingQuickPlay}, S::JoiningQuickPlay); }
// Creating follows a join attempt, so a call straight from SearchingQuickPlay is refused.
bool OnlineMenuStateMachine::TryCreateQuickPlay() { return Move({S::JoiningQuickPlay}, S::CreatingQuickPlaySession); }
bool OnlineMenuStateMachine::TryBeginStartingNetwork() {
  return Move({S::CreatingRoom, S::JoiningRoom, S::InRoom}, S::StartingNetwork);
}

// The two source lists do not overlap, so the current state alone decides whether the room is
// private or a quick play one.
bool OnlineMenuStateMachine::TryEnterRoom() {
  if (Move({S::CreatingRoom, S::JoiningRoom, S::StartingNetwork}, S::InRoom)) return true;
  return Move({S::JoiningQuickPlay, S::CreatingQuickPlaySession}, S::WaitingForQuickPlayPlayers);
}

// Quick play keeps its waiting state and still reports success. Repeating the call in Connected
// also succeeds.
bool OnlineMenuStateMachine::TryBecomeConnected() {
  if (state_ == S::WaitingForQuickPlayPlayers) return true;
  return Move({S::InRoom, S::StartingNetwork, S::Connected}, S::Connected);
}

bool OnlineMenuStateMachine::TryBecomePlaying() {
  return Move({S::InRoom, S::Connected, S::WaitingForQuickPlayPlayers, S::StartingQuickPlayMatch}, S::Playing);
}

bool OnlineMenuStateMachine::TryStartQuickPlay() { return Move({S::WaitingForQuickPlayPlayers}, S::StartingQuickPlayMatch); }

// The flag is needed because Playing is shared: without it a private match could move into the
// quick play waiting state.
bool OnlineMenuStateMachine::TryResumeQuickPlayWaiting() {
  if (!isQuickPlay_) return false;
  return Move({S::StartingQuickPlayMatch, S::Playing}, S::WaitingForQuickPlayPlayers);
}

// Lists the refused states instead of the allowed ones. Leaving is among them, so a connection
// that drops during a deliberate leave does not replace that state.
bool OnlineMenuStateMachine::TryBecomeDisconnected() {
  if (In({S::Idle, S::Ready, S::Leaving})) return false;
  state_ = S::Disconnected;
  return true;
}

bool OnlineMenuStateMachine::TryBeginLeave() {
  if (In({S::Idle, S::Leaving})) return false;
  state_ = S::Leaving;
  return true;
}

bool OnlineMenuStateMachine::TryFail() {
  if (state_ == S::Error) return false;
  state_ = S::Error;
  return true;
}

// Sessions must end first: from InRoom this returns false, but after TryBeginLeave it succeeds.
// The quick play flag survives Leaving, Disconnected and Error until this point, unless a new
// create or join clears it.
bool OnlineMenuStateMachine::TryReturnToIdle() {
  if (!Move({S::Initializing, S::Authenticating, S::Ready, S::Leaving, S::Disconnected, S::Error}, S::Idle)) return false;
  isQuickPlay_ = false;
  return true;
}

// The unconditional reset, valid from any state, including those TryReturnToIdle refuses.
void OnlineMenuStateMachine::ForceIdle() {
  state_ = S::Idle;
  isQuickPlay_ = false;
}

}  // namespace game
