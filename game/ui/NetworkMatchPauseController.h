#pragma once
// The in-match menu of an online match: the MENU button at the top right opens a panel with
// resume, settings and leave. It pauses nothing — the match goes on for everyone — and only
// holds back this device's own input while open (BlocksLocalInput, read by the participant's
// input gate). Leaving asks for confirmation while the match is live, then leaves once through
// the online session, or, without one, stops the network bootstrap and loads the main menu.
// Android back closes, in order: the settings panel, the confirmation, the menu; else it opens
// the menu (left to an open loadout picker). The confirmation overlay is built in code.
// The match is live while a hub exists and its phase is not Waiting.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class Entity;
}  // namespace engine

namespace game {

class IOnlineSessionLeave;
class INetworkBootstrapStop;
class SettingsPanelController;

class NetworkMatchPauseController : public engine::Component {
 public:
  static constexpr const char* MenuLabel = "MENU";
  static constexpr const char* TitleText = "MATCH MENU\nOnline play continues";
  static constexpr const char* ConfirmText =
      "LEAVE MATCH?\nYou will disconnect. If you are Host, the match ends for everyone.";

  engine::Ref<engine::Button> pauseButton;
  engine::Ref<engine::Entity> pausePanel;
  engine::Ref<engine::Button> resumeButton;
  engine::Ref<engine::Button> settingsButton;
  engine::Ref<engine::Button> leaveMatchButton;
  engine::Ref<SettingsPanelController> settingsPanel;
  engine::Ref<IOnlineSessionLeave> sessionController;
  engine::Ref<INetworkBootstrapStop> bootstrap;

  // The menu of the current world's loaded scene, or null.
  static NetworkMatchPauseController* Instance();
  // True while the menu exists and is open.
  static bool BlocksLocalInput();

  void Configure(engine::Button* pause, engine::Entity* panel, engine::Button* resume, engine::Button* settings,
                 engine::Button* leave, SettingsPanelController* settingsController,
                 engine::Ref<IOnlineSessionLeave> session, engine::Ref<INetworkBootstrapStop> stop);

  void OnWake() override;
  void OnStart() override;
  void OnFrame() override;
  void OnAfterFrame() override;
  void OnDestroyed() override;

  bool IsOpen() const { return isOpen_; }
  bool IsLeaving() const { return leaveInProgress_; }
  bool IsConfirmationShown() const;
  engine::Entity* Confirmation() const { return confirmRoot_.Get(); }
  // True when this device hosts (the session's host, or a peer that runs as server).
  bool ShouldConfirmHostLeave() const;

  void Open();
  void Resume();
  void OpenSettings();
  void Leave();
  void LeaveNow();
  void CancelLeave();

 private:
  static bool MatchLive();
  void BuildConfirmation();
  void ShowConfirmation(bool shown);
  void WireButtons(bool subscribe);
  void SetOpen(bool open);
  void ShowPauseButton();
  void RestoreTimeAndAudio();
  void HandleBack();

  struct Wired {
    engine::Ref<engine::Button> button;
    engine::EventToken token = 0;
  };
  Wired wired_[6];
  engine::Ref<engine::Entity> confirmRoot_;
  engine::Ref<engine::Button> confirmLeaveButton_;
  engine::Ref<engine::Button> confirmCancelButton_;
  bool isOpen_ = false;
  bool leaveInProgress_ = false;
};

}  // namespace game
