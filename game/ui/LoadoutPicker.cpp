/*
 * Edits one array of three spells, choices_, through button callbacks, and redraws the modal from
 * it in Refresh. Show registers the picker in a per-world slot, which OpenPicker, Back, Close and
 * OnFrame consult to find the live one. Confirm either finishes at once or starts a submission,
 * which OnFrame then compares with the owner's loadout until it matches or time runs out. Close
 * ends the picker, so callbacks that must run after it are moved out first.
 */
#include "game/ui/LoadoutPicker.h"

#include <utility>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/spells/LoadoutPreference.h"
#include "game/spells/SpellCatalog.h"
#include "game/ui/ILoadoutPickerOwner.h"
#include "game/ui/OnlineAndroidBack.h"
#include "game/ui/ProductionUi.h"

namespace game {
namespace {

struct OpenLoadoutPicker {
  engine::Ref<LoadoutPicker> picker;
};

OpenLoadoutPicker& Open() { return engine::PerWorld<OpenLoadoutPicker>::Get(); }

// Unscaled time runs on at time scale 0, so the wait for the host still ends.
float UnscaledNow() { return engine::World::Current().GetTime().UnscaledTime(); }

engine::Label* ButtonLabel(engine::Button* button) {
  return button ? button->Owner().FindInChildren<engine::Label>(true) : nullptr;
}

void SetButtonText(engine::Button* button, const std::string& text) {
  if (engine::Label* label = ButtonLabel(button)) label->SetText(text);
}

// Null stands both for an id the catalog lacks and for an entry without a definition.
const SpellDefinition* DefinitionOf(const SpellCatalog& catalog, SpellId id) {
  const SpellCatalogEntry* entry = catalog.Find(id);
  return entry ? entry->definition.get() : nullptr;
}

}  // namespace

void LoadoutPicker::Show(engine::Entity& parent, GameMode mode, Selected selected,
                         engine::Ref<ILoadoutPickerOwner> owner, BackAction onBack, std::string confirmLabel) {
  // Tested here as well as in the other overload, so an ignored Show does not load the catalog.
  if (OpenPicker()) return;
  Show(parent, mode, std::move(selected), std::move(owner), std::move(onBack), std::move(confirmLabel),
       SpellCatalog::Load());
}

void LoadoutPicker::Show(engine::Entity& parent, GameMode mode, Selected selected,
                         engine::Ref<ILoadoutPickerOwner> owner, BackAction onBack, std::string confirmLabel,
                         std::shared_ptr<const SpellCatalog> catalog) {
  // Without a catalog nothing opens; the other methods use catalog_ without testing it.
  if (OpenPicker() || !catalog) return;
  engine::UiRect& content = ProductionUi::Modal(parent, ModalName, SortingOrder);
  // Modal returns the content area, whose parent is the modal's root. The picker sits on that
  // root, so destroying the modal destroys the picker too.
  engine::Entity& modal = content.Owner().GetTransform().Parent()->Owner();
  auto& picker = modal.Add<LoadoutPicker>();
  picker.modal_ = &modal;
  Open().picker = &picker;
  picker.participant_ = owner;
  // Fixed at opening, so that an empty participant_ can later be told apart: offline there never
  // was an owner, in a room it has gone.
  picker.networkPicker_ = owner.Get() != nullptr;
  picker.returnAction_ = std::move(onBack);
  picker.selected_ = std::move(selected);
  picker.catalog_ = std::move(catalog);
  picker.mode_ = mode;
  picker.Build(content.Owner(), confirmLabel);
}

void LoadoutPicker::Back() {
  LoadoutPicker* picker = OpenPicker();
  if (!picker) {
    // A picker already waiting for destruction counts as closed: its stale reference is dropped
    // and its back action does not run.
    Open().picker.Reset();
    return;
  }
  // Closing destroys the picker; the back action may open the next screen.
  BackAction action = std::move(picker->returnAction_);
  Close();
  if (action) action();
}

void LoadoutPicker::Close() {
  LoadoutPicker* picker = OpenPicker();
  // The slot is emptied before the destruction, so a new picker can open straight away, even from
  // a callback in the same frame.
  Open().picker.Reset();
  if (!picker) return;
  if (engine::Entity* modal = picker->modal_.Get()) {
    // Hidden at once, because a destroyed object can stay pending for a while.
    modal->SetActive(false);
    modal->GetScene().Destroy(*modal);
  }
}

LoadoutPicker* LoadoutPicker::OpenPicker() {
  LoadoutPicker* picker = Open().picker.Get();
  if (picker && picker->IsDestroyPending()) return nullptr;
  return picker;
}

engine::Button& LoadoutPicker::Choice(engine::Entity& parent, std::string name, std::string label, float y,
                                      std::function<void()> action, float height) {
  return ProductionUi::Button(parent, std::move(name), std::move(label), {0.0f, y}, {760.0f, height},
                              std::move(action), false);
}

void LoadoutPicker::Build(engine::Entity& content, const std::string& confirmLabel) {
  const PlayerLoadout initial = participant_ ? participant_->AuthoritativeLoadout()
                                             : LoadoutPreference::Read(*catalog_, mode_);
  // Only the three secondaries are edited; the primary never enters choices_.
  choices_ = initial.CopySecondaries();
  activeSlot_ = 0;

  auto& title = ProductionUi::Label(content, "Title", "YOUR LOADOUT", {0, 355}, {1000, 75}, 46);
  title.SetColor(ProductionUi::Accent);
  auto& instructions = ProductionUi::Label(
      content, "Instructions", "CHOOSE 3 SPELLS  •  Select a slot, then a spell. Equipped choices swap places.",
      {0, 285}, {1360, 65}, 24);
  instructions.SetColor(ProductionUi::Muted);

  // For display only: it has no action and is not in editButtons_, so SetEditable(true) cannot
  // make it clickable.
  engine::Button& primary = ProductionUi::Button(content, "Primary", "PRIMARY — FIRE ORB\nLOCKED • ALWAYS EQUIPPED",
                                                 {-380, 165}, {560, 120}, {}, true);
  primary.SetTransition(engine::UiTransition::None);
  primary.SetInteractable(false);
  const SpellCatalogEntry* fireOrb = catalog_->Find(SpellId::FireOrb);
  ProductionUi::ButtonIcon(&primary, fireOrb ? fireOrb->icon : std::string(), 76.0f);

  // The callbacks hold a Ref, so a click after the picker is gone does nothing.
  engine::Ref<LoadoutPicker> self = this;
  // The slot rows stand 95 apart, at y 40, −55 and −150.
  for (int i = 0; i < 3; ++i) {
    engine::Button& slot = ProductionUi::Button(content, "Custom" + std::to_string(i + 1), "",
                                                {-380.0f, 40.0f - 95.0f * static_cast<float>(i)}, {560, 80}, [self, i] {
                                                  if (self) self->SelectSlot(i);
                                                });
    slots_[static_cast<std::size_t>(i)] = &slot;
    slotIcons_[static_cast<std::size_t>(i)] = ProductionUi::ButtonIcon(&slot, "", 54.0f);
    editButtons_.emplace_back(&slot);
  }
  detail_ = &ProductionUi::Label(content, "SpellDetail", "", {-380, -265}, {575, 95}, 23);
  detail_->SetWordWrap(true);
  status_ = &ProductionUi::Label(content, "Validation", "", {0, -350}, {1000, 50}, 23);

  // Counts only the spells shown, so those skipped leave no gap in the grid.
  int n = 0;
  for (const SpellCatalogEntry& entry : catalog_->Entries()) {
    if (entry.id == SpellId::FireOrb || !entry.IsSecondaryCandidate(mode_)) continue;
    const SpellId id = entry.id;
    // Two columns filled row by row: n = 0 is at (180, 190), n = 1 at (520, 190) and n = 2 at
    // (180, 90).
    const engine::Vec2 position{180.0f + 340.0f * static_cast<float>(n % 2), 190.0f - 100.0f * static_cast<float>(n / 2)};
    engine::Button& button = ProductionUi::Button(content, "Spell" + ToString(id), "", position, {325, 88}, [self, id] {
      if (self) self->ChooseSpell(id);
    });
    engine::Image* icon = ProductionUi::ButtonIcon(&button, entry.icon, 52.0f);
    options_.push_back(Option{id, &button, icon});
    editButtons_.emplace_back(&button);
    ++n;
  }

  // In a room the caller's confirmLabel gives way to the fixed owner label.
  confirm_ = &ProductionUi::Button(
      content, "Ready", networkPicker_ ? std::string(OwnerConfirmLabel) : confirmLabel, {285, -415}, {540, 80},
      [self] {
        if (self) self->Confirm();
      },
      true);
  // Back acts on whichever picker is open, so the button first checks that it is this one. It is
  // not in editButtons_ and stays usable while a submission waits.
  ProductionUi::Button(content, "Back", "BACK", {-340, -415}, {340, 80}, [self] {
    if (self && OpenPicker() == self.Get()) Back();
  });
  Refresh();
}

void LoadoutPicker::SelectSlot(int slot) {
  // Keeps activeSlot_ within 0 to 2; it indexes choices_ elsewhere without a check.
  if (slot < 0 || slot > 2) return;
  activeSlot_ = slot;
  Refresh();
}

// Swaps instead of duplicating: with A, B, C and slot 0 active, choosing C gives C, B, A. The
// other slot must take the old spell before the active one is overwritten. A spell not yet
// equipped simply replaces the active one.
void LoadoutPicker::ChooseSpell(SpellId id) {
  auto& active = choices_[static_cast<std::size_t>(activeSlot_)];
  if (active == id) return;
  for (auto& other : choices_) {
    if (&other != &active && other == id) other = active;
  }
  active = id;
  Refresh();
}

bool LoadoutPicker::Validate(PlayerLoadout& loadout) const {
  return catalog_->TryValidate(choices_, mode_, loadout);
}

void LoadoutPicker::SaveAndClose(const PlayerLoadout& loadout) {
  LoadoutPreference::Save(loadout);
  Close();
}

void LoadoutPicker::Confirm() {
  PlayerLoadout loadout;
  // A second press during a submission, or an incomplete choice, does nothing.
  if (submitting_ || !Validate(loadout)) return;
  ILoadoutPickerOwner* owner = participant_.Get();
  // The room participant has gone, so nothing is saved; without this test the picker would go on
  // as if offline.
  if (networkPicker_ && !owner) {
    Close();
    return;
  }
  if (!owner) {
    LoadoutPreference::Save(loadout);
    // Moved out before Close, so the callback runs with no picker open and may open another.
    Selected selected = std::move(selected_);
    Close();
    if (selected) selected(loadout);
    return;
  }
  if (!owner->CanSelectLoadout()) {
    SetStatus(LockedText);
    return;
  }
  if (owner->AuthoritativeLoadout() == loadout) {
    SaveAndClose(loadout);
    return;
  }
  // Kept apart from choices_ as the exact loadout OnFrame will look for. The submitting state is
  // complete before the caller runs, so a nested Confirm returns at once.
  pendingChoices_ = loadout;
  submitting_ = true;
  submittedAt_ = UnscaledNow();
  SetEditable(false);
  SetStatus(SavingText);
  // The caller sends the loadout; copied so that it may close or reopen pickers.
  Selected selected = selected_;
  if (selected) selected(loadout);
}

void LoadoutPicker::SetEditable(bool editable) {
  // Enables the button whether or not the choice is valid; Refresh sets it by validity afterwards.
  if (engine::Button* confirm = confirm_.Get()) confirm->SetInteractable(editable);
  for (auto& button : editButtons_) {
    if (engine::Button* b = button.Get()) b->SetInteractable(editable);
  }
}

void LoadoutPicker::SetStatus(const char* text) {
  if (engine::Label* status = status_.Get()) status->SetText(text);
}

// Rebuilds slots, spell list, detail, confirm button and status from choices_ and activeSlot_, so
// each edit ends with it. It overwrites the status line, so a special message must be set after
// it.
void LoadoutPicker::Refresh() {
  for (int i = 0; i < 3; ++i) {
    const SpellId id = choices_[static_cast<std::size_t>(i)];
    const SpellCatalogEntry* entry = catalog_->Find(id);
    engine::Button* slot = slots_[static_cast<std::size_t>(i)].Get();
    SetButtonText(slot, "SLOT " + std::to_string(i + 1) + "  •  " +
                            ProductionUi::SpellName(entry ? entry->definition.get() : nullptr));
    ProductionUi::SetIcon(slotIcons_[static_cast<std::size_t>(i)].Get(), entry ? entry->icon : std::string());
    ProductionUi::Style(slot, i == activeSlot_);
  }

  const SpellId activeSpell = choices_[static_cast<std::size_t>(activeSlot_)];
  for (const Option& option : options_) {
    engine::Button* button = option.button.Get();
    if (!button) continue;
    const SpellCatalogEntry* entry = catalog_->Find(option.id);
    std::string text = ProductionUi::SpellName(DefinitionOf(*catalog_, option.id));
    for (int k = 0; k < 3; ++k) {
      // An equipped spell also names its slot, which shows the player that choosing it will swap.
      if (choices_[static_cast<std::size_t>(k)] == option.id) text += "  •  SLOT " + std::to_string(k + 1);
    }
    text += "\n" + FormatTags(entry ? entry->tags : SpellTags::None);
    // Highlights the spell held by the active slot, not every equipped one.
    ProductionUi::Style(button, option.id == activeSpell);
    if (engine::Label* label = ButtonLabel(button)) {
      label->SetText(std::move(text));
      label->SetFontSize(20.0f);
    }
  }

  if (engine::Label* detail = detail_.Get()) detail->SetText(std::string(ProductionUi::SpellHelp(activeSpell)));

  PlayerLoadout loadout;
  const bool valid = Validate(loadout);
  if (engine::Button* confirm = confirm_.Get()) confirm->SetInteractable(valid && !submitting_);
  SetStatus(valid ? ValidText : InvalidText);
}

void LoadoutPicker::OnFrame() {
  // A closed picker may still get a frame before it is destroyed; it must not take the back press
  // from its successor.
  if (OpenPicker() != this) return;
  if (OnlineAndroidBack::TryConsume()) {
    Back();
    return;
  }
  ILoadoutPickerOwner* owner = participant_.Get();
  // Comes before the submission check, so losing the owner or the right to select ends a wait
  // without saving.
  if (networkPicker_ && (!owner || !owner->CanSelectLoadout())) {
    Close();
    return;
  }
  if (!submitting_ || !owner) return;
  if (owner->AuthoritativeLoadout() == pendingChoices_) {
    SaveAndClose(pendingChoices_);
    return;
  }
  // The limit itself still waits: sent at 12 s, it is pending at 17.0 and given up at 17.1.
  if (UnscaledNow() - submittedAt_ > HostWaitSeconds) {
    // The order matters: Refresh enables confirm only when submitting_ is false, and its own
    // status text would replace the message if that were set earlier.
    submitting_ = false;
    SetEditable(true);
    Refresh();
    SetStatus(NotConfirmedText);
  }
}

void LoadoutPicker::OnDestroyed() {
  // Covers destruction that did not go through Close. A newer picker already in the slot is left
  // there.
  if (Open().picker.Get() == this) Open().picker.Reset();
}

}  // namespace game
