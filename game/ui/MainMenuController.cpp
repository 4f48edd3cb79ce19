/*
 * Builds the main menu's screens under the scene's safe area and moves between them. Every screen
 * change goes through Navigate, which records the screen in screen_; HandleBack and the waiting
 * RestartQuickPlay read it to decide what to do. OnStart first clears away the scene's own
 * objects, then builds, then applies what the previous scene left behind, and that order matters
 * because navigation acts on the built screens. After that, button callbacks drive the menu, while
 * OnFrame polls the developer key, the pending online request and the back button.
 */
#include "game/ui/MainMenuController.h"

#include <string>

#include "engine/core/Application.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSprites.h"
#include "game/arena/ArenaSelection.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/shell/GameSettings.h"
#include "game/shell/MenuReturnIntent.h"
#include "game/shell/OnlineSessionIntent.h"
#include "game/shell/PendingOnlineRequest.h"
#include "game/shell/SceneNavigator.h"
#include "game/ui/GameModePicker.h"
#include "game/ui/IOnlineMenuPanel.h"
#include "game/ui/LoadoutPicker.h"
#include "game/ui/MainMenuPlatformRules.h"
#include "game/ui/OnlineAndroidBack.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SettingsPanelController.h"
#include "game/spells/SpellCatalog.h"

namespace game {
namespace {

using UI = ProductionUi;
using engine::Vec2;

constexpr const char* SaveLoadoutLabel = "SAVE LOADOUT";
constexpr const char* StartMatchLabel = "START MATCH";

// The interface is not itself a component, so this casts across to engine::Component to reach the
// entity. A null panel, or an implementation that is no component, gives null.
engine::Entity* ObjectOf(IOnlineMenuPanel* panel) {
  const auto* component = dynamic_cast<engine::Component*>(panel);
  return component ? &component->Owner() : nullptr;
}

// Returns the label so a caller can go on styling it, as the brand text does with SetBold.
engine::Label& LeftLabel(engine::Entity& parent, std::string name, std::string text, Vec2 position, Vec2 size,
                         float fontSize, const engine::Color& color) {
  engine::Label& label =
      UI::Label(parent, std::move(name), std::move(text), position, size, fontSize, engine::TextAlignment::MiddleLeft);
  label.SetColor(color);
  return label;
}

}  // namespace

// Only stores the references. Both panels must be set before OnStart runs, because it uses them to
// decide which of the scene's objects stay active.
void MainMenuController::Configure(engine::Button* play, engine::Button* settings, engine::Button* quit,
                                   SettingsPanelController* settingsPanel, engine::Button* dev,
                                   engine::Button* online, engine::Ref<IOnlineMenuPanel> onlineMenu) {
  playButton_ = play;
  settingsButton_ = settings;
  quitButton_ = quit;
  settingsPanel_ = settingsPanel;
  networkPrototypeButton_ = dev;
  onlineButton_ = online;
  onlineMenu_ = std::move(onlineMenu);
}

void MainMenuController::OnStart() {
  // A paused match may have left the clock stopped and the sound paused, whatever way led here.
  engine::World::Current().GetTime().SetTimeScale(1.0f);
  engine::AudioListener::Current().SetPaused(false);
  if (SettingsPanelController* settings = settingsPanel_.Get()) settings->Hide();
  PreloadSpellIcons();

  if (engine::Entity* safeArea = FindSafeArea()) {
    const engine::Entity* settingsObject = settingsPanel_ ? settingsPanel_->Panel() : nullptr;
    const engine::Entity* onlineObject = ObjectOf(onlineMenu_.Get());
    // Walks a copy of the child list, so a change to the hierarchy while objects are being
    // deactivated cannot upset the loop.
    for (engine::Transform* child : std::vector<engine::Transform*>(safeArea->GetTransform().Children())) {
      engine::Entity& object = child->Owner();
      // A child stays active if it is one of the two panels or an ancestor of one. With the
      // settings panel at SafeArea/Overlays/Settings, Overlays must stay on, or Show could never
      // make the panel visible; whatever else sits under Overlays stays on with it.
      const bool keep = (settingsObject && (&object == settingsObject ||
                                            settingsObject->GetTransform().IsChildOf(object.GetTransform()))) ||
                        (onlineObject && (&object == onlineObject ||
                                          onlineObject->GetTransform().IsChildOf(object.GetTransform())));
      if (!keep) object.SetActive(false);
    }
    // Runs after the loop above, which would otherwise deactivate the new screens too.
    BuildScreens(*safeArea);
  }

  // The panel gets its link back to this menu before the first Navigate calls Show or Hide on it.
  if (IOnlineMenuPanel* online = onlineMenu_.Get()) online->SetNavigation(this);

  // The flag is read and then cleared, so it steers this opening of the menu and not the next one.
  const bool backToOnline = OnlineSessionIntent::ReturnToOnlineMenu();
  OnlineSessionIntent::SetReturnToOnlineMenu(false);
  Navigate(backToOnline ? MenuScreen::Play : MenuScreen::Home);

  switch (MenuReturnIntent::Consume()) {
    case MenuReturnAction::QuickPlay:
      // Must come before the sequence starts: RestartQuickPlay gives up as soon as screen_ is not
      // Play.
      Navigate(MenuScreen::Play);
      StartSequence(RestartQuickPlay());
      break;
    case MenuReturnAction::Loadout:
      OpenLoadoutPreference();
      break;
    case MenuReturnAction::None:
      break;
  }
  RefreshServiceStatus();
}

// The pickers show every spell's icon: decode them while the menu opens, not when a picker does.
void MainMenuController::PreloadSpellIcons() {
  const auto catalog = SpellCatalog::Load(engine::World::Current());
  if (!catalog) return;
  for (const SpellCatalogEntry& entry : catalog->Entries()) {
    if (!entry.icon.empty()) engine::UiSprites::Current().Load(entry.icon);
  }
}

// Looks for a canvas above this component first, then for the first one in the scene. A null
// result makes OnStart skip building, and PickerParent then falls back to this component's own
// entity.
engine::Entity* MainMenuController::FindSafeArea() const {
  const engine::Canvas* canvas = Owner().FindInParents<engine::Canvas>();
  if (!canvas) canvas = GetScene().FindFirst<engine::Canvas>();
  // A nested canvas is swapped for its root, since the safe area is looked up as a child of the
  // root canvas.
  if (canvas && canvas->RootCanvas()) canvas = canvas->RootCanvas();
  return canvas ? canvas->Owner().FindChild(UI::SafeAreaName) : nullptr;
}

void MainMenuController::BuildScreens(engine::Entity& safeArea) {
  // Over the camera's Background clear the panel reads as plain Background, while the scene's
  // turning backdrop prop shows through it, dimmed.
  engine::Image& menu = UI::Panel(safeArea, "ProductionMenu", {}, {}, UI::Background.WithAlpha(MenuPanelAlpha));
  UI::Stretch(menu.Rect());
  // The panel fills the whole safe area, so as a hit target it could take clicks meant for
  // something else.
  menu.SetHitTarget(false);
  // Being first among its siblings puts the menu behind the kept settings and online panels.
  menu.Owner().GetTransform().SetAsFirstSibling();
  menuRoot_ = &menu.Owner();

  engine::UiRect& home = UI::Rect(menu.Owner(), "HomeScreen", {}, {});
  UI::Stretch(home);
  home_ = &home.Owner();
  engine::UiRect& play = UI::Rect(menu.Owner(), "PlayScreen", {}, {});
  UI::Stretch(play);
  play_ = &play.Owner();
  BuildHome(home.Owner());
  BuildPlay(play.Owner());

  // A child of the safe area rather than of a screen, so Navigate never hides it. It starts
  // inactive, and OnFrame toggles it.
  engine::Button& dev = UI::Button(safeArea, DeveloperEntryName, "DEV • LAN", {}, {220.0f, 65.0f},
                                   [] { SceneNavigator::StartNetworkPrototype(); });
  UI::Place(*dev.Owner().Find<engine::UiRect>(), {0.0f, 0.0f}, {150.0f, 55.0f}, {220.0f, 65.0f});
  dev.Owner().SetActive(false);
  developerEntry_ = &dev;
}

void MainMenuController::BuildHome(engine::Entity& root) {
  LeftLabel(root, "Brand", "ORVELLE\nSKORRUN", {-340.0f, 100.0f}, {620.0f, 240.0f}, 76.0f, UI::Accent).SetBold(true);
  LeftLabel(root, "Tagline", "Outplay. Outlast.\nBe the last wizard standing.", {-340.0f, -100.0f}, {620.0f, 120.0f},
            30.0f, UI::Muted);
  LeftLabel(root, "Rules", "2–4 players  •  First to 5 wins\nOffline with bots or online with players",
            {-340.0f, -235.0f}, {620.0f, 100.0f}, 24.0f, UI::Ink);

  // The callbacks hold a Ref and test it on each click instead of capturing a bare this, which
  // could dangle if a button outlived the controller.
  engine::Ref<MainMenuController> self(this);
  playButton_ = &UI::Button(root, "PlayButton", "PLAY", {390.0f, 145.0f}, {460.0f, 105.0f},
                            [self] { if (self) self->ShowPlay(); }, true);
  UI::Button(root, "LoadoutPreference", "LOADOUT", {390.0f, 20.0f}, {460.0f, 90.0f},
             [self] { if (self) self->OpenLoadoutPreference(); });
  settingsButton_ = &UI::Button(root, "SettingsButton", "SETTINGS", {390.0f, -90.0f}, {460.0f, 90.0f},
                                [self] { if (self) self->OpenSettings(); });
  if (MainMenuPlatformRules::ShouldShowQuitButton(MainMenuPlatformRules::Running())) {
    quitButton_ = &UI::Button(root, "QuitButton", "QUIT", {390.0f, -200.0f}, {460.0f, 75.0f}, &MainMenuController::Quit);
  } else {
    // Drops the reference from Configure, which would otherwise still point at the scene's own
    // quit button.
    quitButton_.Reset();
  }
}

void MainMenuController::BuildPlay(engine::Entity& root) {
  engine::Label& title = UI::Label(root, "Title", "PLAY", {0.0f, 320.0f}, {1000.0f, 85.0f}, 52.0f);
  title.SetColor(UI::Accent);
  title.SetBold(true);
  engine::Ref<MainMenuController> self(this);
  // Kept in quick_ because RefreshServiceStatus disables it while an earlier online request is
  // pending. The other two choices stay usable meanwhile.
  quick_ = &UI::Button(root, "QuickPlayButton", "QUICK PLAY\nFind players • Orvelle Survival", {0.0f, 155.0f},
                       {740.0f, 110.0f}, [self] {
                         if (!self) return;
                         if (IOnlineMenuPanel* online = self->onlineMenu_.Get()) online->BeginQuickPlay();
                       },
                       true);
  onlineButton_ = &UI::Button(root, "OnlineButton", "PRIVATE ROOM\nPlay together with a room code", {0.0f, 20.0f},
                              {740.0f, 110.0f}, [self] { if (self) self->ShowPrivate(); });
  UI::Button(root, "OfflineButton", "OFFLINE\nPlay now against three bots", {0.0f, -115.0f}, {740.0f, 110.0f},
             [self] { if (self) self->BeginOfflineSetup(); });
  // Starts empty; RefreshServiceStatus writes the text when the pending state changes.
  serviceStatus_ = &UI::Label(root, "ServiceStatus", "", {0.0f, -220.0f}, {1000.0f, 70.0f}, 23.0f);
  UI::Button(root, "PlayBack", "BACK", {0.0f, -295.0f}, {320.0f, 75.0f}, [self] { if (self) self->ShowHome(); });
}

void MainMenuController::ShowHome() { Navigate(MenuScreen::Home); }
void MainMenuController::ShowPlay() { Navigate(MenuScreen::Play); }
void MainMenuController::ShowPrivate() { Navigate(MenuScreen::PrivateRoom); }

// Each call sets both screens and the online panel, so nothing from the previous screen stays up.
// PrivateRoom, for example, turns off Home and Play and shows the panel, while Home and Play both
// hide it.
void MainMenuController::Navigate(MenuScreen screen) {
  screen_ = screen;
  if (engine::Entity* home = home_.Get()) home->SetActive(screen == MenuScreen::Home);
  if (engine::Entity* play = play_.Get()) play->SetActive(screen == MenuScreen::Play);
  if (IOnlineMenuPanel* online = onlineMenu_.Get()) {
    if (screen == MenuScreen::PrivateRoom) {
      online->Show();
    } else {
      online->Hide();
    }
  }
}

void MainMenuController::BeginOfflineSetup() { ShowOfflineSetup(GameMode::OrvelleSurvival, 0); }

// menuRoot_ is unset when no safe area was found; the pickers then open under this component's
// entity.
engine::Entity& MainMenuController::PickerParent() { return menuRoot_ ? *menuRoot_.Get() : Owner(); }

// Opens the mode picker, whose choice leads to the loadout picker, whose confirmation starts the
// match. Going back from the loadout picker calls this method again with the chosen mode and the
// pending arena, so if ArenaSelection::Pending() is 2 by then, the mode picker reopens with that
// mode and arena 2 instead of the defaults from BeginOfflineSetup.
void MainMenuController::ShowOfflineSetup(GameMode initialMode, std::int32_t initialArena) {
  engine::Ref<MainMenuController> self(this);
  GameModePicker::Show(
      PickerParent(),
      [self](GameMode mode) {
        if (!self) return;
        // Clearing the online record selects OrvelleSurvival, so the chosen mode comes after.
        OnlineSessionIntent::Clear();
        MatchModeSelection::Select(mode);
        LoadoutPicker::Show(
            self->PickerParent(), mode, [](const PlayerLoadout&) { SceneNavigator::StartMatch(); }, {},
            [self, mode] {
              if (self) self->ShowOfflineSetup(mode, ArenaSelection::Pending());
            },
            StartMatchLabel);
      },
      initialMode, initialArena);
}

// Passes empty callbacks, so confirming or going back leads to no further step, unlike in the
// offline chain. No match mode has been chosen here, so the picker gets OrvelleSurvival.
void MainMenuController::OpenLoadoutPreference() {
  LoadoutPicker::Show(PickerParent(), GameMode::OrvelleSurvival, {}, {}, {}, SaveLoadoutLabel);
}

void MainMenuController::OpenSettings() {
  if (SettingsPanelController* settings = settingsPanel_.Get()) settings->Show();
}

void MainMenuController::OnFrame() {
  // The input slot may be absent; the F3 check is then skipped, but the rest of the frame's work
  // still runs.
  const engine::Input* input = engine::World::Current().FindSlot<engine::Input>();
  if (input && input->WasPressedThisFrame(engine::Key::F3)) {
    if (engine::Button* dev = developerEntry_.Get()) dev->Owner().SetActive(!dev->Owner().ActiveSelf());
  }
  RefreshServiceStatus();
  if (OnlineAndroidBack::WasPressedThisFrame()) HandleBack();
}

// Runs every frame but touches the widgets only when the state differs from shownPending_. That
// starts at -1, which matches neither 0 nor 1, so the first call always draws. When a request
// becomes pending, one call disables the button and sets the text, and later calls return early
// until it clears.
void MainMenuController::RefreshServiceStatus() {
  engine::Button* quick = quick_.Get();
  if (!quick) return;
  const int pending = PendingOnlineRequest::IsPending() ? 1 : 0;
  if (pending == shownPending_) return;
  shownPending_ = pending;
  quick->SetInteractable(pending == 0);
  if (engine::Label* status = serviceStatus_.Get()) status->SetText(pending ? PendingServiceText : "");
}

// Tries the layers in a fixed order: loadout picker, mode picker, settings, online panel, then the
// screen itself. Each branch returns, so one press closes one layer. A new overlay needs its own
// branch above whatever it covers.
void MainMenuController::HandleBack() {
  // Every branch consumes before it acts: whatever the action opens never sees this press.
  OnlineAndroidBack::Consume();
  if (LoadoutPicker::OpenPicker()) {
    LoadoutPicker::Back();
    return;
  }
  if (GameModePicker::OpenPicker()) {
    GameModePicker::Close();
    return;
  }
  if (SettingsPanelController* settings = settingsPanel_.Get(); settings && settings->IsOpen()) {
    settings->Hide();
    return;
  }
  // The online panel may use the press itself, for a step within its own pages. Only when it
  // returns false does the menu act on it.
  if (IOnlineMenuPanel* online = onlineMenu_.Get(); online && online->HandleHardwareBack()) return;
  // From Play or PrivateRoom the press leads straight to Home. On Home the platform rule decides
  // whether it quits.
  if (screen_ != MenuScreen::Home) {
    ShowHome();
  } else if (MainMenuPlatformRules::ShouldQuitOnHardwareBackWhenIdle(MainMenuPlatformRules::Running())) {
    Quit();
  }
}

// Waits, one frame at a time, for the previous online request to finish before starting quick play
// again. With nothing pending it starts at once.
engine::Sequence MainMenuController::RestartQuickPlay() {
  const engine::Time& time = engine::World::Current().GetTime();
  // Unscaled time keeps the limit in real seconds. Started at 100.0, the deadline is 115.0: a
  // request that clears at 103.2 leads to quick play, while one still pending at 115.0 ends the
  // attempt and leaves the player on Play.
  const double deadline = time.UnscaledTimeAsDouble() + QuickPlayRestartSeconds;
  while (PendingOnlineRequest::IsPending() && screen_ == MenuScreen::Play && time.UnscaledTimeAsDouble() < deadline) {
    co_await engine::NextFrame();
  }
  // The loop can end for any of three reasons, so they are tested again. Only a cleared request,
  // with Play still showing and the deadline not reached, goes on; leaving the Play screen cancels
  // the restart.
  if (PendingOnlineRequest::IsPending() || screen_ != MenuScreen::Play || time.UnscaledTimeAsDouble() >= deadline) {
    co_return;
  }
  if (IOnlineMenuPanel* online = onlineMenu_.Get()) online->BeginQuickPlay();
}

void MainMenuController::Quit() {
  GameSettings::Commit();
  engine::Application::RequestQuit();
}

// Android can end a paused app without any quit call, so the pause may be the last chance to save.
// Resuming saves nothing.
void MainMenuController::OnAppPause(bool paused) {
  if (paused) GameSettings::Commit();
}

// Covers quits that do not come through Quit, such as the system closing the application.
void MainMenuController::OnAppQuit() { GameSettings::Commit(); }

}  // namespace game
