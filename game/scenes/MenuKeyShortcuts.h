#pragma once
// Temporary, until the main menu has its PLAY and QUIT buttons: Enter or Space starts the offline
// match, Escape saves the settings and quits. Like the menu, it saves the settings when the
// application goes to the background.
#include "engine/core/Component.h"

namespace game {

class MenuKeyShortcuts : public engine::Component {
 public:
  static constexpr const char* Hint = "Main menu: press Enter or Space to play, Escape to quit";

  void OnStart() override;
  void OnFrame() override;
  void OnAppPause(bool paused) override;
};

}  // namespace game
