#pragma once
// The main menu's view of its scene's online menu panel, the door into online play (private
// rooms and quick play). The panel is a component of the scene; the menu holds it through an
// engine::Ref, so a scene without one simply has none and the online buttons do nothing.
namespace game {

class MainMenuController;

class IOnlineMenuPanel {
 public:
  virtual ~IOnlineMenuPanel() = default;
  // Called by the menu when it starts: the panel's way back to the menu's screens.
  virtual void SetNavigation(MainMenuController* menu) = 0;
  // The private-room screen opens (Show) or any other screen does (Hide).
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsOpen() const = 0;
  // Records quick play and loads the online arena, unless something online is still pending.
  virtual void BeginQuickPlay() = 0;
  // The back button once the menu's pickers and settings have had their turn; true when the
  // panel used the press.
  virtual bool HandleHardwareBack() = 0;
};

}  // namespace game
