#pragma once
// The keyboard's rematch: once the offline match is over, R or Enter starts a new one (the log
// says so when the match ends). Lives on the match object.
#include "engine/core/Component.h"
#include "game/contracts/GameMode.h"

namespace game {

class RoundManager;

class RematchShortcut : public engine::Component {
 public:
  static constexpr const char* Hint = "Match over: press R or Enter for a rematch";

  engine::Ref<RoundManager> roundManager;

  void OnWake() override;
  void OnFrame() override;

 private:
  RoundState lastState_ = RoundState::Waiting;
};

}  // namespace game
