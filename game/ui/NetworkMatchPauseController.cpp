/*
 * Keeps the open flag, the panel and the MENU button in step, and carries a player from the menu
 * out of the match. Opening and closing both end in SetOpen, whichever of a click, Android back or
 * the end of the live match caused them. Leave either shows the confirmation or goes straight to
 * LeaveNow, which runs once. The static queries find the menu through a slot in the current world,
 * filled on wake and emptied on destruction. References may be missing, so the steps check them
 * for null before use.
 */
#include "game/ui/NetworkMatchPauseController.h"

#include <vector>

#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/contracts/IOnlineMatchBoard.h"
#include "game/contracts/IOnlineParticipantView.h"
#include "game/contracts/IOnlinePeerView.h"
#include "game/contracts/OnlineMatchLinks.h"
#include "game/shell/GameSettings.h"
#include "game/shell/SceneNavigator.h"
#include "game/ui/LoadoutPicker.h"
#include "game/ui/OnlineAndroidBack.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SettingsPanelController.h"

namespace game {
namespace {

// The world's slot for its menu. The last menu to wake holds it.
struct MenuInstance {
  engine::Ref<NetworkMatchPauseController> menu;
};

constexpr engine::Color OverlayButtonColor{0.16f, 0.22f, 0.34f, 1.0f};

engine::Label& WhiteText(engine::Entity& parent, std::string name, std::string text, float size) {
  engine::Label& label = ProductionUi::Label(parent, std::move(name), std::move(text), {0.0f, 0.0f}, {100.0f, 100.0f}, size);
  label.SetColor(engine::Color::White());
  return label;
}

engine::Button& OverlayButton(engine::Entity& parent, std::string name, std::string caption, float x) {
  engine::Image& image = ProductionUi::Panel(parent, std::move(name), {0.0f, 0.0f}, {260.0f, 80.0f}, OverlayButtonColor);
  ProductionUi::Place(image.Rect(), {0.5f, 0.32f}, {x, 0.0f}, {260.0f, 80.0f});
  engine::Button& button = image.Owner().Add<engine::Button>();
  engine::Label& text = WhiteText(image.Owner(), "Text", std::move(caption), 28.0f);
  ProductionUi::Stretch(text.Rect());
  return button;
}

}  // namespace

// Null without a current world, before a menu has woken and after it is destroyed;
// BlocksLocalInput then reports false, so input passes.
NetworkMatchPauseController* NetworkMatchPauseController::Instance() {
  engine::World* world = engine::World::CurrentOrNull();
  const MenuInstance* slot = world ? world->FindSlot<MenuInstance>() : nullptr;
  return slot ? slot->menu.Get() : nullptr;
}

bool NetworkMatchPauseController::BlocksLocalInput() {
  const NetworkMatchPauseController* menu = Instance();
  return menu && menu->IsOpen();
}

bool NetworkMatchPauseController::MatchLive() {
  const IOnlineMatchBoard* hub = OnlineMatchBoardLink::Current();
  return hub && hub->Phase() != RoundState::Waiting;
}

// The confirmation is built before wiring because slots 4 and 5 need its two buttons. Closing
// comes last, so the menu starts shut with the new references in place.
void NetworkMatchPauseController::Configure(engine::Button* pause, engine::Entity* panel, engine::Button* resume,
                                            engine::Button* settings, engine::Button* leave,
                                            SettingsPanelController* settingsController,
                                            engine::Ref<IOnlineSessionLeave> session,
                                            engine::Ref<INetworkBootstrapStop> stop) {
  pauseButton = pause;
  pausePanel = panel;
  resumeButton = resume;
  settingsButton = settings;
  leaveMatchButton = leave;
  settingsPanel = settingsController;
  sessionController = std::move(session);
  bootstrap = std::move(stop);
  BuildConfirmation();
  WireButtons(true);
  SetOpen(false);
}

// May run before the references are set; wiring then skips the missing buttons, and Configure
// repeats both steps.
void NetworkMatchPauseController::OnWake() {
  GetScene().GetWorld().Slot<MenuInstance>().menu = this;
  WireButtons(true);
  SetOpen(false);
}

void NetworkMatchPauseController::OnStart() {
  if (engine::Entity* panel = pausePanel.Get()) {
    if (auto* image = panel->Find<engine::Image>()) image->SetColor(ProductionUi::Background);
    if (engine::Entity* title = panel->FindChild("Title")) {
      if (auto* label = title->Find<engine::Label>()) {
        label->SetText(TitleText);
        label->SetFontSize(36.0f);
        ProductionUi::Place(label->Rect(), {0.5f, 0.5f}, {0.0f, 220.0f}, {800.0f, 140.0f});
      }
    }
  }
  ProductionUi::Style(resumeButton.Get(), true);
  ProductionUi::Style(settingsButton.Get(), false);
  ProductionUi::Style(leaveMatchButton.Get(), false);
  engine::Button* pause = pauseButton.Get();
  ProductionUi::Style(pause, false);
  if (pause) {
    if (auto* rect = pause->Find<engine::UiRect>()) ProductionUi::Place(*rect, {1.0f, 1.0f}, {-100.0f, -67.0f}, {140.0f, 72.0f});
    if (auto* label = pause->Owner().FindInChildren<engine::Label>(true)) label->SetText(MenuLabel);
  }
  // Covers references assigned directly instead of through Configure. If the confirmation already
  // exists this returns at once.
  BuildConfirmation();
  ShowPauseButton();
}

// Built at most once, as a child of the pause panel, so hiding the panel hides it too. Without a
// panel nothing is built, and a later call can still do it.
void NetworkMatchPauseController::BuildConfirmation() {
  engine::Entity* panel = pausePanel.Get();
  if (confirmRoot_ || !panel) return;
  engine::Image& root = ProductionUi::Panel(*panel, "LeaveConfirm", {0.0f, 0.0f}, {100.0f, 100.0f}, ProductionUi::Background);
  ProductionUi::Stretch(root.Rect());
  engine::Label& label = WhiteText(root.Owner(), "Label", ConfirmText, 28.0f);
  label.SetWordWrap(true);
  engine::UiRect& rect = label.Rect();
  // Zero offsets tie the text to its parent's size: 10% to 90% of the width and 50% to 78% of the
  // height, above the buttons anchored at 32%.
  rect.SetAnchorMin({0.1f, 0.5f});
  rect.SetAnchorMax({0.9f, 0.78f});
  rect.SetOffsetMin({0.0f, 0.0f});
  rect.SetOffsetMax({0.0f, 0.0f});
  // Centres 300 apart with buttons 260 wide leave a gap of 40 between LEAVE and CANCEL.
  confirmLeaveButton_ = &OverlayButton(root.Owner(), "ConfirmLeave", "LEAVE", -150.0f);
  confirmCancelButton_ = &OverlayButton(root.Owner(), "ConfirmCancel", "CANCEL", 150.0f);
  confirmRoot_ = &root.Owner();
  root.Owner().SetActive(false);
}

bool NetworkMatchPauseController::IsConfirmationShown() const {
  const engine::Entity* root = confirmRoot_.Get();
  return root && root->ActiveSelf();
}

void NetworkMatchPauseController::ShowConfirmation(bool shown) {
  engine::Entity* root = confirmRoot_.Get();
  if (!root) return;
  if (shown) {
    root->GetTransform().SetAsLastSibling();
    // OnStart can build the confirmation after the last wiring, so its buttons are connected here
    // at the latest, before they are shown.
    WireButtons(true);
  }
  root->SetActive(shown);
}

// Drops the old subscriptions first, so repeated calls leave one per button and a click does not
// act twice. Each slot remembers the button it subscribed to, so the right one is released even
// after the public reference has changed.
void NetworkMatchPauseController::WireButtons(bool subscribe) {
  for (Wired& slot : wired_) {
    if (engine::Button* button = slot.button.Get()) button->Clicked.Unsubscribe(slot.token);
    slot = {};
  }
  if (!subscribe) return;
  engine::Ref<NetworkMatchPauseController> self(this);
  const auto wire = [&](Wired& slot, engine::Button* button, void (NetworkMatchPauseController::*action)()) {
    if (!button) return;
    slot.button = button;
    // Holds a Ref instead of a raw pointer, so a click that arrives after the menu is gone does
    // nothing.
    slot.token = button->Clicked.Subscribe([self, action] {
      if (NetworkMatchPauseController* menu = self.Get()) (menu->*action)();
    });
  };
  wire(wired_[0], pauseButton.Get(), &NetworkMatchPauseController::Open);
  wire(wired_[1], resumeButton.Get(), &NetworkMatchPauseController::Resume);
  wire(wired_[2], settingsButton.Get(), &NetworkMatchPauseController::OpenSettings);
  wire(wired_[3], leaveMatchButton.Get(), &NetworkMatchPauseController::Leave);
  wire(wired_[4], confirmLeaveButton_.Get(), &NetworkMatchPauseController::LeaveNow);
  wire(wired_[5], confirmCancelButton_.Get(), &NetworkMatchPauseController::CancelLeave);
}

// The one place that changes isOpen_. The flag is set first because ShowPauseButton at the end
// reads it.
void NetworkMatchPauseController::SetOpen(bool open) {
  isOpen_ = open;
  if (engine::Entity* panel = pausePanel.Get()) panel->SetActive(open);
  // The local human's touch aim or stick in progress ends either way.
  if (const IOnlinePeerView* peer = OnlinePeerLink::Current()) {
    std::vector<IOnlineParticipantView*> participants;
    peer->SpawnedParticipants(participants);
    for (IOnlineParticipantView* view : participants) {
      // Bots owned by this device are skipped, as the menu concerns only the human's touches.
      if (view->IsOwner() && !view->IsBot()) view->CancelTouchInput();
    }
  }
  ShowPauseButton();
}

void NetworkMatchPauseController::ShowPauseButton() {
  if (engine::Button* button = pauseButton.Get()) {
    const bool shown = !isOpen_ && MatchLive();
    // Runs every frame while the menu is closed, so the active state is touched only when it
    // differs.
    if (button->Owner().ActiveSelf() != shown) button->Owner().SetActive(shown);
  }
}

bool NetworkMatchPauseController::ShouldConfirmHostLeave() const {
  const IOnlinePeerView* peer = OnlinePeerLink::Current();
  return peer && peer->IsListening() && (peer->IsServer() || peer->IsHost());
}

void NetworkMatchPauseController::Open() {
  if (isOpen_ || !MatchLive()) return;
  GameSettings::Commit();
  SetOpen(true);
}

void NetworkMatchPauseController::Resume() {
  if (!isOpen_) return;
  if (SettingsPanelController* settings = settingsPanel.Get()) settings->Hide();
  // The confirmation's own active flag survives hiding the panel; left set, it would reappear the
  // next time the menu opens.
  ShowConfirmation(false);
  SetOpen(false);
}

void NetworkMatchPauseController::OpenSettings() {
  if (SettingsPanelController* settings = settingsPanel.Get()) settings->Show();
}

// Outside a live match there is nothing to confirm, so the click leaves at once.
void NetworkMatchPauseController::Leave() {
  if (leaveInProgress_) return;
  if (MatchLive()) {
    ShowConfirmation(true);
  } else {
    LeaveNow();
  }
}

void NetworkMatchPauseController::CancelLeave() { ShowConfirmation(false); }

// The time scale belongs to the world and the pause to the audio listener, so neither resets with
// this menu. Both are restored on leaving and again on destruction, whoever changed them.
void NetworkMatchPauseController::RestoreTimeAndAudio() {
  GetScene().GetWorld().GetTime().SetTimeScale(1.0f);
  engine::AudioListener::Current().SetPaused(false);
}

void NetworkMatchPauseController::LeaveNow() {
  if (leaveInProgress_) return;
  // Set before anything else and not cleared in this class, so further clicks cannot request a
  // second leave.
  leaveInProgress_ = true;
  RestoreTimeAndAudio();
  ShowConfirmation(false);
  SetOpen(false);
  if (IOnlineSessionLeave* session = sessionController.Get()) {
    session->RequestLeave();
    // The session takes over from here; going on would also stop the bootstrap and load the main
    // menu.
    return;
  }
  // The network is stopped before the scene changes. With no bootstrap set, the main menu is still
  // loaded.
  if (INetworkBootstrapStop* stop = bootstrap.Get()) stop->Stop();
  SceneNavigator::LoadMainMenu();
}

// One press closes one layer: with the settings open over the confirmation, the first press hides
// the settings, the second the confirmation, the third the menu. The picker is checked before the
// press is consumed, which leaves the press for it.
void NetworkMatchPauseController::HandleBack() {
  if (!MatchLive() || LoadoutPicker::OpenPicker() || !OnlineAndroidBack::WasPressedThisFrame()) return;
  OnlineAndroidBack::TryConsume();
  SettingsPanelController* settings = settingsPanel.Get();
  if (settings && settings->IsOpen()) {
    settings->Hide();
  } else if (IsConfirmationShown()) {
    ShowConfirmation(false);
  } else if (isOpen_) {
    Resume();
  } else {
    Open();
  }
}

void NetworkMatchPauseController::OnFrame() { HandleBack(); }

void NetworkMatchPauseController::OnAfterFrame() {
  // The match can stop being live while the menu is open, for example when the hub goes away.
  // Resume then also closes the settings and the confirmation.
  if (isOpen_ && !MatchLive()) Resume();
  // Polled each frame, so the button appears once the phase leaves Waiting and disappears when the
  // match ends.
  if (!isOpen_) ShowPauseButton();
}

void NetworkMatchPauseController::OnDestroyed() {
  if (engine::World* world = engine::World::CurrentOrNull()) {
    // Cleared only if the slot still points here, so a menu that woke later keeps its
    // registration.
    if (MenuInstance* slot = world->FindSlot<MenuInstance>(); slot && slot->menu.Get() == this) slot->menu.Reset();
  }
  WireButtons(false);
  RestoreTimeAndAudio();
}

}  // namespace game
