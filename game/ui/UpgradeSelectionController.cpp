/*
 * Runs the panel on which a player picks an upgrade. Configure or OnWake prepares the icons and
 * wires the buttons, then ShowChoices stores the command source, loadout, choices and callback,
 * fills the cards and activates the panel. A press reaches Choose, which submits the stored choice
 * and reports back only when the source accepts it. The lock flag and the callback are shared
 * between the two: ShowChoices resets them and an accepted choice uses them up, so ShowChoices has
 * to come before each pick.
 */
#include "game/ui/UpgradeSelectionController.h"

#include <cctype>
#include <stdexcept>

#include "engine/core/Entity.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellDefinition.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"
#include "game/ui/ProductionUi.h"

namespace game {
namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Spans shorter than ChoiceCount are allowed: the remaining entries become null, and extra
// elements are ignored. With two buttons the third entry is null, so WireButtons subscribes none
// of them.
void UpgradeSelectionController::Configure(engine::Entity* panelObject, engine::Label* title,
                                           std::span<engine::Button* const> buttons,
                                           std::span<engine::Label* const> texts) {
  panel = panelObject;
  titleText = title;
  for (int i = 0; i < ChoiceCount; ++i) {
    choiceButtons[i] = i < static_cast<int>(buttons.size()) ? buttons[i] : nullptr;
    choiceTexts[i] = i < static_cast<int>(texts.size()) ? texts[i] : nullptr;
  }
  PrepareIcons();
  WireButtons();
  Hide();
}

// Repeats the setup for references that were assigned to the public fields without Configure.
// Running it twice does no harm: PrepareIcons finds an existing icon by name, and WireButtons
// drops the old subscriptions first.
void UpgradeSelectionController::OnWake() {
  PrepareIcons();
  WireButtons();
  Hide();
}

void UpgradeSelectionController::OnStart() {
  for (auto& button : choiceButtons) ProductionUi::Style(button.Get(), false);
  if (engine::Label* title = titleText.Get()) title->SetColor(ProductionUi::Accent);
}

void UpgradeSelectionController::OnDestroyed() { UnwireButtons(); }

// Each button's "SpellIcon" child, made when missing: centred above the text, hidden until a
// choice gives it a sprite.
void UpgradeSelectionController::PrepareIcons() {
  for (int i = 0; i < ChoiceCount; ++i) {
    engine::Button* button = choiceButtons[i].Get();
    if (!button) continue;
    engine::Entity& object = button->Owner();
    engine::Image* icon = nullptr;
    // Looking the child up by name lets a second pass reuse the icon made by the first instead of
    // stacking another on the button.
    if (engine::Entity* child = object.FindChild(ProductionUi::IconName)) icon = child->Find<engine::Image>();
    if (!icon) {
      icon = &ProductionUi::Panel(object, std::string(ProductionUi::IconName), {0.0f, 112.0f}, {80.0f, 80.0f},
                                  engine::Color::White());
    }
    icon->SetPreserveAspect(true);
    icon->SetHitTarget(false);
    icon->SetEnabled(false);
    choiceIcons[i] = icon;
    if (engine::Label* text = choiceTexts[i].Get()) {
      engine::UiRect& rect = text->Rect();
      // The anchors span the whole button, so the offsets act as margins: 22 left and right, 18 at
      // the bottom and 88 at the top, where the icon sits.
      rect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
      rect.SetOffsetMin({22.0f, 18.0f});
      rect.SetOffsetMax({-22.0f, -88.0f});
    }
  }
}

void UpgradeSelectionController::WireButtons() {
  UnwireButtons();
  int count = 0;
  for (const auto& button : choiceButtons) count += button ? 1 : 0;
  // Wiring is all or nothing: if one of the three buttons is missing, none responds. The old
  // subscriptions are already gone by then.
  if (count < ChoiceCount) return;
  engine::Ref<UpgradeSelectionController> self(this);
  for (int i = 0; i < ChoiceCount; ++i) {
    // Remembers the button that was actually subscribed. choiceButtons is public and may be
    // reassigned later, while a token belongs to the event that issued it.
    wired_[i] = choiceButtons[i];
    // The handler holds a Ref and resolves it on each press, so it does nothing once the Ref
    // yields null. The index is captured by value because the loop variable is gone by then.
    tokens_[i] = choiceButtons[i]->Clicked.Subscribe([self, i] {
      if (auto* controller = self.Get()) controller->Choose(i);
    });
  }
}

// Clearing each entry makes repeated calls harmless, which WireButtons and OnDestroyed rely on.
void UpgradeSelectionController::UnwireButtons() {
  for (int i = 0; i < ChoiceCount; ++i) {
    if (engine::Button* button = wired_[i].Get()) button->Clicked.Unsubscribe(tokens_[i]);
    wired_[i].Reset();
    tokens_[i] = 0;
  }
}

bool UpgradeSelectionController::IsShowing() const {
  const engine::Entity* object = panel.Get();
  return object && object->ActiveSelf();
}

// Only deactivates the panel. The stored choices, loadout and callback stay until ShowChoices
// replaces them or an accepted choice consumes the callback.
void UpgradeSelectionController::Hide() {
  if (engine::Entity* object = panel.Get()) object->SetActive(false);
}

void UpgradeSelectionController::ShowChoices(ParticipantCommandSource& commandSource, SpellLoadout& loadout,
                                             std::span<const Upgrade> choices, const std::string& roundResult,
                                             Completion onSelectionCompleted) {
  ShowChoices(&commandSource, &loadout, choices, roundResult, std::move(onSelectionCompleted));
}

void UpgradeSelectionController::ShowChoices(ParticipantCommandSource* commandSource, SpellLoadout* loadout,
                                             std::span<const Upgrade> choices, const std::string& roundResult,
                                             Completion onSelectionCompleted) {
  // Checked before any member changes, so a throw leaves the earlier selection as it was. More
  // than three choices pass, but only the first three are used.
  if (!commandSource || !loadout || choices.size() < ChoiceCount) throw std::invalid_argument(MissingArgumentsMessage);
  commandSource_ = commandSource;
  targetLoadout_ = loadout;
  selectionCompleted_ = std::move(onSelectionCompleted);
  selectionLocked_ = false;
  if (engine::Label* title = titleText.Get()) title->SetText(roundResult + TitleSuffix);

  const std::shared_ptr<const SpellCatalog> catalog = SpellCatalog::Load();
  for (int i = 0; i < ChoiceCount; ++i) {
    const Upgrade& choice = choices[static_cast<std::size_t>(i)];
    activeChoices_[i] = choice;
    // A null choice gets slot -1, which skips GetSpell and leaves the card unavailable. Its null
    // entry in activeChoices_ also makes Choose ignore that index.
    const int slot = choice ? loadout->ResolveUpgradeSlot(choice.get()) : -1;
    const SpellDefinition* spell = slot >= 0 ? loadout->GetSpell(slot) : nullptr;
    const bool available = choice && spell;
    if (engine::Button* button = choiceButtons[i].Get()) button->SetInteractable(available);
    if (engine::Label* text = choiceTexts[i].Get()) {
      text->SetText(available ? Upper(ProductionUi::SpellName(spell)) + "\n\n" + choice->DisplayName() + "\n\n" +
                                    choice->Description()
                              : std::string(ProductionUi::UnavailableSpellName));
    }
    engine::Image* icon = choiceIcons[i].Get();
    // The icon of the spell the card names, also for upgrades aimed at a slot rather than a spell.
    const SpellCatalogEntry* entry = available && catalog ? catalog->Find(spell->StableId()) : nullptr;
    if (entry) {
      ProductionUi::SetIcon(icon, entry->icon);
    } else if (icon) {
      // Icons persist between rounds, so one without a catalog entry must be switched off or it
      // would still show the previous spell.
      icon->SetEnabled(false);
    }
  }
  if (engine::Entity* object = panel.Get()) object->SetActive(true);
}

void UpgradeSelectionController::Choose(int index) {
  if (selectionLocked_ || index < 0 || index >= ChoiceCount || !targetLoadout_ || !activeChoices_[index]) return;
  // The pause panel lies over the choices; a press that still gets here does not count.
  if (const RoundManager* round = roundManager.Get(); round && round->IsPaused()) return;
  ParticipantCommandSource* source = commandSource_.Get();
  if (!source) return;
  // The lock is set only after acceptance. A refusal returns with the panel, buttons and callback
  // untouched, so another press can submit again.
  const UpgradeAppliedResult result = source->SubmitUpgradeChoice(activeChoices_[index]->UpgradeId());
  if (!result.Accepted) return;
  selectionLocked_ = true;
  for (auto& button : choiceButtons) {
    if (engine::Button* b = button.Get()) b->SetInteractable(false);
  }
  Hide();
  // The callback is moved out and the member cleared before the call, so a callback that opens the
  // panel again can store its own completion without it being overwritten here. The explicit null
  // matters because a moved-from callable need not be empty.
  Completion completed = std::move(selectionCompleted_);
  selectionCompleted_ = nullptr;
  if (completed) completed(result);
}

}  // namespace game
