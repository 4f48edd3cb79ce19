#pragma once
// Where the one online session request of the arena scene stands. Every transition is one
// guarded step: from an allowed state it moves and returns true, otherwise it changes nothing
// and returns false (except the few the definitions below note).
#include <cstdint>
#include <initializer_list>

namespace game {

enum class OnlineMenuState : std::int32_t {
  Idle = 0,
  Initializing = 1,
  Authenticating = 2,
  Ready = 3,
  CreatingRoom = 4,
  JoiningRoom = 5,
  InRoom = 6,
  StartingNetwork = 7,
  WaitingForPlayers = 8,
  Connected = 8,
  Playing = 9,
  Leaving = 10,
  Disconnected = 11,
  Error = 12,
  SearchingQuickPlay = 13,
  JoiningQuickPlay = 14,
  CreatingQuickPlaySession = 15,
  WaitingForQuickPlayPlayers = 16,
  StartingQuickPlayMatch = 17,
};

class OnlineMenuStateMachine {
 public:
  OnlineMenuState State() const { return state_; }
  bool IsQuickPlay() const { return isQuickPlay_; }

  bool CanCreateOrJoin() const;
  bool CanRetry() const { return state_ == OnlineMenuState::Error; }
  bool IsRequestActive() const;
  bool IsInSession() const;

  bool TryBeginInitialize();
  bool TryBeginAuthenticate();
  bool TryBecomeReady();
  bool TryBeginCreate();
  bool TryBeginJoin();
  bool TryBeginQuickPlay();
  bool TryJoinQuickPlay();
  bool TryCreateQuickPlay();
  bool TryBeginStartingNetwork();
  bool TryEnterRoom();
  bool TryBecomeConnected();
  bool TryBecomePlaying();
  bool TryStartQuickPlay();
  bool TryResumeQuickPlayWaiting();
  bool TryBecomeDisconnected();
  bool TryBeginLeave();
  bool TryFail();
  bool TryReturnToIdle();
  void ForceIdle();

 private:
  bool In(std::initializer_list<OnlineMenuState> states) const;
  bool Move(std::initializer_list<OnlineMenuState> from, OnlineMenuState to);

  OnlineMenuState state_ = OnlineMenuState::Idle;
  bool isQuickPlay_ = false;
};

}  // namespace game
