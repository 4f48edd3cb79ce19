#pragma once
// The component of the "MainMenu" scene. When it starts it builds the menu's screens in code
// over the scene's "SafeArea" (whose own buttons it deactivates): Home (brand, PLAY, LOADOUT,
// SETTINGS, QUIT), Play (QUICK PLAY, PRIVATE ROOM, OFFLINE, BACK) and the private-room screen,
// which is the online menu panel over the menu's background. It runs the offline set-up chain
// (mode and arena picker, loadout picker, the match), acts on the hand-over records an online
// match leaves (back to Play; "PLAY AGAIN" restarts quick play; "CHANGE LOADOUT" opens the
// loadout picker), and handles the back button for the whole scene, once per press.
//
// The scene's settings panel and online menu panel are optional: without them SETTINGS and
// QUICK PLAY do nothing and PRIVATE ROOM shows the background alone (back returns Home).
// F3 shows or hides the "DEV • LAN" button, which asks the navigator for the online arena.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/contracts/GameMode.h"

namespace engine {
class Button;
class Entity;
class Label;
}  // namespace engine

namespace game {

class IOnlineMenuPanel;
class SettingsPanelController;

enum class MenuScreen : std::int32_t { Home = 0, Play = 1, PrivateRoom = 2 };

class MainMenuController : public engine::Component {
 public:
  // The menu panel lets the scene's backdrop prop show through at this opacity.
  static constexpr float MenuPanelAlpha = 0.55f;
  static constexpr float QuickPlayRestartSeconds = 15.0f;
  static constexpr const char* PendingServiceText = "Finishing your previous connection… Offline is available.";
  static constexpr const char* DeveloperEntryName = "DeveloperLanEntry";

  // The scene's references, in this order; the menu replaces play, settings, quit and online
  // with the buttons it builds.
  void Configure(engine::Button* play, engine::Button* settings, engine::Button* quit,
                 SettingsPanelController* settingsPanel, engine::Button* dev, engine::Button* online,
                 engine::Ref<IOnlineMenuPanel> onlineMenu);

  void ShowHome();
  void ShowPlay();
  void ShowPrivate();
  void BeginOfflineSetup();
  MenuScreen Screen() const { return screen_; }

  // Saves the settings, then asks the application to quit.
  static void Quit();

  engine::Entity* HomeRoot() const { return home_.Get(); }
  engine::Entity* PlayRoot() const { return play_.Get(); }
  engine::Button* QuickPlayButton() const { return quick_.Get(); }
  engine::Button* DeveloperEntry() const { return developerEntry_.Get(); }

  void OnStart() override;
  void OnFrame() override;
  void OnAppPause(bool paused) override;
  void OnAppQuit() override;

 private:
  void PreloadSpellIcons();
  engine::Entity* FindSafeArea() const;
  void BuildScreens(engine::Entity& safeArea);
  void BuildHome(engine::Entity& root);
  void BuildPlay(engine::Entity& root);
  void Navigate(MenuScreen screen);
  void ShowOfflineSetup(GameMode initialMode, std::int32_t initialArena);
  void OpenSettings();
  void OpenLoadoutPreference();
  void RefreshServiceStatus();
  void HandleBack();
  engine::Sequence RestartQuickPlay();
  engine::Entity& PickerParent();

  engine::Ref<engine::Button> playButton_, settingsButton_, quitButton_, networkPrototypeButton_, onlineButton_;
  engine::Ref<SettingsPanelController> settingsPanel_;
  engine::Ref<IOnlineMenuPanel> onlineMenu_;

  engine::Ref<engine::Entity> menuRoot_, home_, play_;
  engine::Ref<engine::Button> quick_;
  engine::Ref<engine::Label> serviceStatus_;
  engine::Ref<engine::Button> developerEntry_;
  MenuScreen screen_ = MenuScreen::Home;
  int shownPending_ = -1;  // last pending state drawn: -1 none yet, 0 idle, 1 pending
};

}  // namespace game
