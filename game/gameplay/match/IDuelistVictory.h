#pragma once
// The match winner's victory pose. Implemented by the wizard's animation under the participant
// object; absent headless.
namespace game {

class IDuelistVictory {
 public:
  virtual ~IDuelistVictory() = default;
  virtual void PlayVictory() = 0;
};

}  // namespace game
