#pragma once
// The arena controller a match plays on, as its authority holds it (null before one is set).
// Implemented by the simulating authority; the bots and the tools read the arena through it.
namespace game {

class OrvelleCollapseController;

class IArenaSource {
 public:
  virtual ~IArenaSource() = default;
  virtual OrvelleCollapseController* Arena() const = 0;
};

}  // namespace game
