#pragma once
// What the online HUD, the match menu and the debug overlay read of the online match hub: the
// phase (and the raw replicated phase value, which a peer may have sent out of range), the
// rosters, the round, the scores, the intro end, the winners and the upgrade vote. The hub links
// its board into its world when it spawns; offline, and before the hub spawns, there is none.
#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/contracts/GameMode.h"

namespace game {

class IOnlineMatchBoard {
 public:
  virtual ~IOnlineMatchBoard() = default;
  // Waiting for a value outside the phases.
  virtual RoundState Phase() const = 0;
  // The replicated value as it arrived.
  virtual std::int32_t PhaseValue() const = 0;
  virtual std::int32_t ConnectedCount() const = 0;
  virtual std::int32_t MatchRosterMask() const = 0;
  virtual bool IsSlotOccupied(int participantId) const = 0;
  virtual bool IsMatchParticipant(int participantId) const = 0;
  virtual std::int32_t CurrentRound() const = 0;
  // 0 for an id outside 0..3.
  virtual std::int32_t GetScore(int participantId) const = 0;
  virtual double IntroEndsAt() const = 0;
  virtual std::int32_t RoundWinner() const = 0;
  virtual std::int32_t MatchWinner() const = 0;
  virtual double UpgradeDeadline() const = 0;
  virtual std::int32_t UpgradeRequiredMask() const = 0;
  virtual std::int32_t UpgradeChosenMask() const = 0;
};

// The per-world link to the spawned hub's board; empty once it is gone.
struct OnlineMatchBoardLink {
  engine::Ref<IOnlineMatchBoard> board;

  static IOnlineMatchBoard* Current() {
    engine::World* world = engine::World::CurrentOrNull();
    const OnlineMatchBoardLink* link = world ? world->FindSlot<OnlineMatchBoardLink>() : nullptr;
    return link ? link->board.Get() : nullptr;
  }
  static void Set(engine::Ref<IOnlineMatchBoard> board) {
    engine::World::Current().Slot<OnlineMatchBoardLink>().board = std::move(board);
  }
};

}  // namespace game
