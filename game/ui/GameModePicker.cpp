/*
 * Shows the match setup dialog, where a player picks a mode and a map, and reports the mode
 * through a callback. One picker can be open per world, and a per-world reference records it. Show
 * creates the modal and Build fills it; each click then changes the mode or the arena index and
 * calls Refresh, which redraws the buttons from those two values. Continue stores the arena,
 * closes the dialog and runs the callback, while Back and the Android back button close it without
 * running the callback.
 */
#include "game/ui/GameModePicker.h"

#include <utility>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaSelection.h"
#include "game/arena/VoidTheme.h"
#include "game/ui/OnlineAndroidBack.h"
#include "game/ui/ProductionUi.h"

namespace game {
namespace {

struct OpenModePicker {
  engine::Ref<GameModePicker> picker;
};

OpenModePicker& Open() { return engine::PerWorld<OpenModePicker>::Get(); }

// Changes only the ASCII letters and ignores the locale; the bytes of other UTF-8 characters pass
// through unchanged.
std::string UpperInvariant(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void SetButtonText(engine::Button* button, const std::string& text) {
  if (!button) return;
  if (auto* label = button->Owner().FindInChildren<engine::Label>(true)) label->SetText(text);
}

}  // namespace

void GameModePicker::Show(engine::Entity& parent, Selected selected, GameMode initialMode, std::int32_t initialArena) {
  // Checked here as well as in the other overload so that a repeated call does not load the
  // catalog for nothing.
  if (OpenPicker()) return;
  Show(parent, std::move(selected), initialMode, initialArena, ArenaCatalog::Load());
}

void GameModePicker::Show(engine::Entity& parent, Selected selected, GameMode initialMode, std::int32_t initialArena,
                          std::shared_ptr<const ArenaCatalog> catalog) {
  if (OpenPicker()) return;
  engine::UiRect& content = ProductionUi::Modal(parent, ModalName, SortingOrder);
  // Modal returns the inner content area, whose parent is the dialog's own object. The picker goes
  // on that parent, so destroying it in Close removes the dialog and the picker together.
  engine::Entity& modal = content.Owner().GetTransform().Parent()->Owner();
  auto& picker = modal.Add<GameModePicker>();
  picker.modal_ = &modal;
  Open().picker = &picker;
  picker.Build(content.Owner(), std::move(selected), initialMode, initialArena, std::move(catalog));
}

void GameModePicker::Close() {
  GameModePicker* picker = OpenPicker();
  // Reset before the destruction, so a new picker can be opened right away and OnDestroyed finds
  // nothing of its own left to clear.
  Open().picker.Reset();
  if (!picker) return;
  if (engine::Entity* modal = picker->modal_.Get()) {
    // Hides the dialog at once, since an object can stay around for a while with its destruction
    // pending.
    modal->SetActive(false);
    modal->GetScene().Destroy(*modal);
  }
}

GameModePicker* GameModePicker::OpenPicker() {
  GameModePicker* picker = Open().picker.Get();
  // A picker waiting to be destroyed counts as closed; otherwise Show would refuse to open a new
  // one until it is gone.
  if (picker && picker->IsDestroyPending()) return nullptr;
  return picker;
}

void GameModePicker::Build(engine::Entity& content, Selected selected, GameMode mode, std::int32_t initialArena,
                           std::shared_ptr<const ArenaCatalog> catalog) {
  selected_ = std::move(selected);
  mode_ = mode;
  // A null catalog falls back to the built-in one, and the other methods use catalog_ without
  // testing it.
  catalog_ = catalog ? std::move(catalog) : ArenaCatalog::BuiltIn();

  auto& title = ProductionUi::Label(content, "Title", "MATCH SETUP", {0, 350}, {1000, 80}, 48);
  title.SetColor(ProductionUi::Accent);
  auto& step = ProductionUi::Label(content, "Step", "Choose a mode and map. Next, choose your spells.", {0, 280},
                                   {1200, 65}, 25);
  step.SetColor(ProductionUi::Muted);

  // Index -1 stands for a random arena, as id 0 does outside this class. An initial id the catalog
  // does not hold therefore also ends up as random.
  arenaIndex_ = -1;
  if (initialArena != 0) {
    for (int i = 0; i < catalog_->Count(); ++i) {
      const auto arena = catalog_->At(i);
      if (arena && arena->ArenaId() == initialArena) arenaIndex_ = i;
    }
  }

  // The button callbacks hold this reference instead of a plain pointer, so a click after the
  // picker is gone does nothing.
  engine::Ref<GameModePicker> self = this;
  survival_ = &ProductionUi::Button(
      content, "OrvelleSurvival",
      "ORVELLE SURVIVAL\n\nHealth + Impact\nRecover from the Void\nArena shrinks over time\n\nRECOMMENDED",
      {-330, 85}, {620, 265}, [self] {
        if (self) self->ChooseMode(GameMode::OrvelleSurvival);
      });
  sudden_ = &ProductionUi::Button(content, "SuddenSkorrun",
                                  "SUDDEN SKORRUN\n\nImpact only\nLeave the arena = instant ZR\nFast rounds",
                                  {330, 85}, {620, 265}, [self] {
                                    if (self) self->ChooseMode(GameMode::SuddenSkorrun);
                                  });
  map_ = &ProductionUi::Button(content, "ArenaSelection", "", {0, -130}, {900, 110}, [self] {
    if (self) self->NextArena();
  });
  ProductionUi::Button(
      content, "Continue", "CHOOSE LOADOUT", {255, -315}, {480, 85},
      [self] {
        if (self) self->Continue();
      },
      true);
  ProductionUi::Button(content, "Back", "BACK", {-300, -315}, {350, 85}, [self] {
    // Close acts on whichever picker is open, so an old one that is on its way out must not close
    // its successor.
    if (self && OpenPicker() == self.Get()) Close();
  });
  Refresh();
}

void GameModePicker::ChooseMode(GameMode mode) {
  mode_ = mode;
  Refresh();
}

// Steps through the arenas and then the random entry: with three arenas the index goes -1, 0, 1, 2
// and back to -1. Null catalog entries are skipped, so with a null at 1 it goes from 0 to 2. An
// empty catalog stays at -1.
void GameModePicker::NextArena() {
  const int count = catalog_->Count();
  for (int step = 0; step < count + 1; ++step) {
    arenaIndex_ = arenaIndex_ + 1 >= count ? -1 : arenaIndex_ + 1;
    if (arenaIndex_ < 0 || catalog_->At(arenaIndex_)) break;
  }
  if (arenaIndex_ >= 0 && !catalog_->At(arenaIndex_)) arenaIndex_ = -1;
  Refresh();
}

void GameModePicker::Continue() {
  std::int32_t arenaId = 0;
  // Sudden Skorrun passes on 0 even when an arena was picked earlier. The index itself is kept, so
  // switching back to survival shows the earlier map again.
  if (mode_ == GameMode::OrvelleSurvival && arenaIndex_ >= 0) {
    if (const auto arena = catalog_->At(arenaIndex_)) arenaId = arena->ArenaId();
  }
  // Stored before the callback runs, so whatever it opens or loads already finds the new
  // selection.
  ArenaSelection::Select(arenaId);
  // Closing destroys this picker; the callback may open the next screen or load a scene.
  Selected selected = std::move(selected_);
  const GameMode mode = mode_;
  Close();
  if (selected) selected(mode);
}

std::string GameModePicker::ArenaText() const {
  if (mode_ == GameMode::SuddenSkorrun) return SuddenArenaText;
  // Random shows for index -1 and also for a null catalog entry. An arena named "Old Keep" gives
  // "MAP: OLD KEEP" on the first line and its theme on the second.
  const auto arena = arenaIndex_ >= 0 ? catalog_->At(arenaIndex_) : nullptr;
  if (!arena) return RandomArenaText;
  return "MAP: " + UpperInvariant(arena->DisplayName()) + "  ›\nVoid: " + ToString(arena->Theme());
}

// Must run after every change of mode_ or arenaIndex_, as nothing else updates the buttons.
void GameModePicker::Refresh() {
  ProductionUi::Style(survival_.Get(), mode_ == GameMode::OrvelleSurvival);
  ProductionUi::Style(sudden_.Get(), mode_ == GameMode::SuddenSkorrun);
  if (engine::Button* map = map_.Get()) {
    // The map button is disabled in the other mode, so clicks cannot move the remembered arena
    // while its name is not shown.
    map->SetInteractable(mode_ == GameMode::OrvelleSurvival);
    SetButtonText(map, ArenaText());
  }
}

void GameModePicker::OnFrame() {
  // Tested before TryConsume, which uses up the back press: a picker that is already closing must
  // leave it to others.
  if (OpenPicker() != this) return;
  if (OnlineAndroidBack::TryConsume()) Close();
}

void GameModePicker::OnDestroyed() {
  // Covers a destruction that did not go through Close. The comparison keeps a newer picker's
  // entry in place when an older one is destroyed later.
  if (Open().picker.Get() == this) Open().picker.Reset();
}

}  // namespace game
