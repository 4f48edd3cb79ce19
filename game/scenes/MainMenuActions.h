#pragma once
// What the main menu does, on the "MainMenu" object: PLAY starts the offline match, QUIT saves
// the settings and asks the application to quit. Enter also plays; the back button (Escape)
// quits on Android and does nothing elsewhere. The settings are saved when the application goes
// to the background.
#include "engine/core/Component.h"

namespace game {

class MainMenuActions : public engine::Component {
 public:
  static void Play();
  static void Quit();

  void OnFrame() override;
  void OnAppPause(bool paused) override;
};

}  // namespace game
