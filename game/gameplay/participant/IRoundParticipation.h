#pragma once
// Whether an online participant takes part in the current round (a late joiner waits for the
// next one). Implemented by the networked participant; offline participants carry none.
namespace game {

class IRoundParticipation {
 public:
  virtual ~IRoundParticipation() = default;
  virtual bool TakesPartInCurrentRound() const = 0;
};

}  // namespace game
