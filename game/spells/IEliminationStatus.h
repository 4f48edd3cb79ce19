#pragma once
// What spell code needs of a participant's elimination component without depending on the
// gameplay layer: whether the participant is out of the round.
namespace game {

class IEliminationStatus {
 public:
  virtual ~IEliminationStatus() = default;
  virtual bool IsEliminated() const = 0;
};

}  // namespace game
