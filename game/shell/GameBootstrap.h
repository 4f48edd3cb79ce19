#pragma once
// The component of the "Boot" scene. When it starts it sets the target frame rate to 60, leaves
// screen sleep to the system, loads (and repairs) the stored settings, waits one frame and goes
// to the main menu. Nothing ever loads "Boot" again.
#include "engine/core/Component.h"

namespace game {

class GameBootstrap : public engine::Component {
 public:
  static constexpr int TargetFrameRate = 60;

  void OnStart() override;

 private:
  engine::Sequence Boot();
};

}  // namespace game
