/*
 * Turns button presses, Enter in the code field and calls from the menu into one recorded
 * OnlineSessionIntent followed by one scene change. Configure stores the objects and wires them,
 * and SetNavigation wires again and then styles. Create, join and quick play each pass CanStart,
 * write their intent and only then call Dispatch, because the intent is what the next scene starts
 * from. The dispatched_ latch and PendingOnlineRequest gate these starts, and OnFrame shows the
 * same two conditions on the buttons while the panel is open.
 */
#include "game/online/OnlineMenuController.h"

#include "engine/core/Entity.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextField.h"
#include "engine/ui/UiRect.h"
#include "game/arena/ArenaSelection.h"
#include "game/online/RoomCodeNormalizer.h"
#include "game/shell/OnlineSessionIntent.h"
#include "game/shell/PendingOnlineRequest.h"
#include "game/shell/SceneNavigator.h"
#include "game/ui/GameModePicker.h"
#include "game/ui/LoadoutPicker.h"
#include "game/ui/ProductionUi.h"

namespace game {
namespace {

using UI = ProductionUi;

// With this height of 95, the create and join buttons placed at 100 and -30 have centres 130
// apart, which leaves a gap of 35 between them.
constexpr engine::Vec2 ButtonSize{600.0f, 95.0f};
constexpr float CodeFontSize = 40.0f;

void Place(engine::Button* button, float y, const char* label) {
  if (!button) return;
  if (auto* rect = button->Owner().Find<engine::UiRect>()) UI::Place(*rect, {0.5f, 0.5f}, {0.0f, y}, ButtonSize);
  if (auto* text = button->Owner().FindInChildren<engine::Label>(true)) text->SetText(label);
}

void SetActive(engine::Entity* entity, bool active) {
  if (entity) entity->SetActive(active);
}

}  // namespace

// Any object may be null, since later uses test their reference first. Calling this again is
// allowed: Wire drops the subscriptions on the earlier objects through its own stored references,
// not through the fields overwritten here.
void OnlineMenuController::Configure(engine::Entity* root, engine::Entity* home, engine::Entity* join,
                                     engine::Label* status, engine::Button* create, engine::Button* joinRoom,
                                     engine::Button* back, engine::Button* retry, engine::TextField* code,
                                     engine::Button* confirm, engine::Button* joinBack, engine::Entity* main,
                                     engine::Button* quick) {
  root_ = root;
  home_ = home;
  join_ = join;
  status_ = status;
  create_ = create;
  joinRoom_ = joinRoom;
  back_ = back;
  retry_ = retry;
  code_ = code;
  confirm_ = confirm;
  joinBack_ = joinBack;
  main_ = main;
  quick_ = quick;
  Wire();
}

void OnlineMenuController::SetNavigation(MainMenuController* menu) {
  navigation_ = menu;
  Wire();
  if (root_) Style();
}

// Dereferences root_ without a test, so the caller checks it first. The other objects may be
// missing.
void OnlineMenuController::Style() {
  if (engine::Entity* title = root_->FindChild("Title")) {
    if (auto* label = title->Find<engine::Label>()) {
      label->SetText(TitleText);
      label->SetColor(UI::Accent);
    }
  }
  // Quick play has its own button in the menu, so the panel's is hidden here. It is still wired.
  SetActive(quick_ ? &quick_->Owner() : nullptr, false);
  SetActive(retry_ ? &retry_->Owner() : nullptr, false);
  Place(create_.Get(), 100.0f, CreateLabel);
  Place(joinRoom_.Get(), -30.0f, JoinLabel);
  Place(back_.Get(), -240.0f, BackLabel);
  UI::Style(create_.Get(), true);
  UI::Style(joinRoom_.Get(), false);
  UI::Style(back_.Get(), false);
  UI::Style(confirm_.Get(), true);
  UI::Style(joinBack_.Get(), false);
  if (engine::TextField* code = code_.Get()) {
    if (auto* image = code->Owner().Find<engine::Image>()) {
      image->SetSprite("");
      image->SetColor(UI::Surface);
    }
    code->SetCharacterLimit(CodeCharacterLimit);
    code->SetContentType(engine::TextContent::Alphanumeric);
    if (engine::Label* text = code->TextLabel()) {
      text->SetFontSize(CodeFontSize);
      text->SetAlignment(engine::TextAlignment::MiddleCenter);
    }
  }
}

// Unsubscribes through the references saved at subscription time, so it works after Configure has
// replaced the fields, and a button destroyed meanwhile is skipped. Running it twice is harmless
// because the list and submitField_ are emptied.
void OnlineMenuController::Unwire() {
  for (Wiring& w : wired_) {
    if (engine::Button* b = w.button.Get()) b->Clicked.Unsubscribe(w.token);
  }
  wired_.clear();
  if (engine::TextField* field = submitField_.Get()) field->Submitted.Unsubscribe(submitToken_);
  submitField_.Reset();
}

void OnlineMenuController::Wire() {
  Unwire();
  // The handlers capture this reference instead of a raw this, so one that fires after the
  // component has gone does nothing.
  engine::Ref<OnlineMenuController> self(this);
  const auto bind = [&](const engine::Ref<engine::Button>& button, void (OnlineMenuController::*action)()) {
    engine::Button* b = button.Get();
    if (!b) return;
    wired_.push_back({button, b->Clicked.Subscribe([self, action] {
                        if (self) ((*self.Get()).*action)();
                      })});
  };
  bind(create_, &OnlineMenuController::BeginCreate);
  bind(quick_, &OnlineMenuController::BeginQuickPlay);
  bind(joinRoom_, &OnlineMenuController::ShowJoinPage);
  bind(confirm_, &OnlineMenuController::Join);
  bind(back_, &OnlineMenuController::BackPressed);
  bind(joinBack_, &OnlineMenuController::ShowHomePage);
  // Enter in the code field joins, as the confirm button does.
  if (engine::TextField* field = code_.Get()) {
    // Kept apart from code_ because the token belongs to the field subscribed here, and code_ may
    // point to another one by the time Unwire runs.
    submitField_ = field;
    submitToken_ = field->Submitted.Subscribe([self](const std::string&) {
      if (self) self->Join();
    });
  }
}

void OnlineMenuController::BackPressed() { HandleHardwareBack(); }

bool OnlineMenuController::IsOpen() const { return root_ && root_->ActiveSelf(); }

void OnlineMenuController::Show() {
  SetActive(root_.Get(), true);
  SetActive(main_.Get(), false);
  ShowHomePage();
}

// Clearing the latch here is what allows another start on the next visit; Show leaves it as it is.
void OnlineMenuController::Hide() {
  SetActive(root_.Get(), false);
  dispatched_ = false;
}

void OnlineMenuController::ShowHomePage() {
  SetActive(join_.Get(), false);
  SetActive(home_.Get(), true);
  SetStatus("");
}

void OnlineMenuController::ShowJoinPage() {
  SetActive(home_.Get(), false);
  SetActive(join_.Get(), true);
  SetStatus(JoinHintText);
}

bool OnlineMenuController::JoinPageShowing() const { return join_ && join_->ActiveSelf(); }

// Writes only when the text differs, since OnFrame calls this on every frame while an earlier
// request is pending.
void OnlineMenuController::SetStatus(const std::string& text) {
  if (engine::Label* status = status_.Get(); status && status->Text() != text) status->SetText(text);
}

bool OnlineMenuController::CanStart() const { return !dispatched_ && !PendingOnlineRequest::IsPending(); }

// The latch is set before the scene change is asked for, so a second press that arrives before the
// scene has gone is already refused by CanStart.
void OnlineMenuController::Dispatch() {
  dispatched_ = true;
  if (startNetworkScene) {
    startNetworkScene();
  } else {
    SceneNavigator::StartNetworkPrototype();
  }
}

// Does not need the panel to be open, so the menu can call it directly.
void OnlineMenuController::BeginQuickPlay() {
  if (!CanStart()) return;
  OnlineSessionIntent::SetQuickPlay();
  Dispatch();
}

// Opens the picker on a default mode and arena 0; nothing is recorded until the loadout step has
// been confirmed.
void OnlineMenuController::BeginCreate() { ShowCreatePicker(GameMode::OrvelleSurvival, 0); }

// Pickers hang under the panel root when there is one, otherwise under this component's own
// entity.
engine::Entity& OnlineMenuController::PickerParent() { return root_ ? *root_.Get() : Owner(); }

// Chains two pickers: the mode callback opens the loadout picker, and its confirmation calls
// Create. Each callback tests self because the pickers can outlast this component.
void OnlineMenuController::ShowCreatePicker(GameMode initialMode, std::int32_t initialArena) {
  if (!CanStart()) return;
  engine::Ref<OnlineMenuController> self(this);
  GameModePicker::Show(
      PickerParent(),
      [self](GameMode mode) {
        if (!self) return;
        LoadoutPicker::Show(
            self->PickerParent(), mode,
            [self, mode](const PlayerLoadout&) {
              // The loadout argument is ignored because Create records only the mode. Create also
              // repeats the CanStart test, as a request may have become pending while the pickers
              // were open.
              if (self) self->Create(mode);
            },
            {},
            [self, mode] {
              // Reopens the mode picker on the mode just chosen and the pending arena, so going
              // back does not reset the player's choice to the defaults.
              if (self) self->ShowCreatePicker(mode, ArenaSelection::Pending());
            },
            CreateLabel);
      },
      initialMode, initialArena);
}

void OnlineMenuController::CreateWithSavedLoadout(GameMode mode, std::int32_t arenaId) {
  if (!CanStart()) return;
  // Only OrvelleSurvival keeps the requested arena: with arenaId 3 it selects 3, while another
  // mode selects 0. The CanStart test comes first so that a refused call leaves the selection
  // unchanged.
  ArenaSelection::Select(mode == GameMode::OrvelleSurvival ? arenaId : 0);
  Create(mode);
}

void OnlineMenuController::Create(GameMode mode) {
  if (!CanStart()) return;
  OnlineSessionIntent::SetCreate(mode);
  Dispatch();
}

void OnlineMenuController::Join() {
  if (!CanStart()) return;
  std::string normalized;
  const std::string typed = code_ ? code_->Text() : std::string();
  // A rejected code returns before the intent and the latch are touched, so the player can correct
  // it and press again.
  if (!RoomCodeNormalizer::TryNormalize(typed, normalized)) {
    SetStatus(InvalidCodeText);
    return;
  }
  OnlineSessionIntent::SetJoin(normalized);
  Dispatch();
}

// Returns whether the panel was open, taken before any page changes. A closed panel gives false
// and does nothing; after a dispatch it gives true but stays put, so the press cannot leave a
// panel whose scene change is under way. Otherwise the join page goes back to the home page, and
// the home page goes to the menu.
bool OnlineMenuController::HandleHardwareBack() {
  const bool open = IsOpen();
  if (!open || dispatched_) return open;
  if (JoinPageShowing()) {
    ShowHomePage();
  } else if (MainMenuController* menu = navigation_.Get()) {
    menu->ShowPlay();
  } else {
    Hide();
  }
  return open;
}

void OnlineMenuController::OnFrame() {
  if (!IsOpen()) return;
  const bool pending = PendingOnlineRequest::IsPending();
  const bool usable = !dispatched_ && !pending;
  // The back buttons are left out on purpose: the player can still leave while an earlier
  // connection is finishing.
  for (engine::Button* b : {create_.Get(), joinRoom_.Get(), confirm_.Get()}) {
    if (b) b->SetInteractable(usable);
  }
  if (pending && !dispatched_) SetStatus(PendingText);
}

void OnlineMenuController::OnDestroyed() { Unwire(); }

}  // namespace game
