/*
 * Draws one spell button with its state text, level and cooldown sweep, and switches its input
 * control on or off. Configuring or enabling it places the button by slot, builds the extra parts
 * once and forces a redraw. After that, each frame polls the caster, and Refresh writes to the
 * widgets only if something differs from what was last drawn. Aim and press events merely update
 * state and force the same Refresh, while the sweep is updated separately because it moves between
 * whole seconds.
 */
#include "game/ui/SpellSlotUI.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/gameplay/participant/ISpellAimButton.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/RuntimeSpellState.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellDefinition.h"
#include "game/ui/ProductionUi.h"

namespace game {
namespace {

struct SlotPlace {
  engine::Vec2 position;
  float size;
};

// Slot 0 gets the largest button; an index outside 0 to 2 shares the last place.
SlotPlace PlaceOf(int slot) {
  switch (slot) {
    case 0: return {{-145.0f, 135.0f}, 210.0f};
    case 1: return {{-360.0f, 135.0f}, 176.0f};
    case 2: return {{-355.0f, 340.0f}, 176.0f};
    default: return {{-145.0f, 360.0f}, 176.0f};
  }
}

// Seconds as the label shows them: the whole number, no trailing zeros.
std::string Seconds(int seconds) { return std::to_string(seconds); }

}  // namespace

void SpellSlotUI::Configure(engine::Ref<SpellCaster> caster, int slot, engine::Ref<engine::Image> image,
                            engine::Ref<engine::Label> label, engine::Ref<ISpellAimButton> control) {
  // Also clears the subscribed flag; if it stayed set, Subscribe would return at once and the new
  // control would not be heard.
  Unsubscribe();
  spellCaster = caster;
  slotIndex = slot;
  buttonImage = image;
  labelText = label;
  inputControl = control;
  if (SpellCaster* c = spellCaster.Get()) shieldState_ = c->Owner().Find<ParticipantSpellState>();
  // While the component is inactive, subscribing is left to OnEnabled.
  if (IsActiveAndEnabled()) Subscribe();
  ApplyLayout();
  Refresh(true);
}

// Returns a reference, so the text for a missing label has to be a member that outlives the call.
const std::string& SpellSlotUI::LabelText() const {
  const engine::Label* label = labelText.Get();
  return label ? label->Text() : noText_;
}

void SpellSlotUI::OnEnabled() {
  if (SpellCaster* c = spellCaster.Get()) shieldState_ = c->Owner().Find<ParticipantSpellState>();
  ApplyLayout();
  Subscribe();
  Refresh(true);
}

void SpellSlotUI::OnDisabled() {
  Unsubscribe();
  // The release or cancel event can no longer arrive once unsubscribed, so the slot would
  // otherwise still count as aiming when enabled again.
  isAiming_ = false;
}

void SpellSlotUI::OnDestroyed() { Unsubscribe(); }

void SpellSlotUI::OnFrame() {
  Refresh(false);
  UpdateCooldownFill();
}

void SpellSlotUI::ApplyLayout() {
  auto* rect = Owner().Find<engine::UiRect>();
  if (!rect) return;
  const SlotPlace place = PlaceOf(slotIndex);
  rect->SetSizeDelta({place.size, place.size});
  rect->SetAnchoredPosition(place.position);
  engine::Image* image = buttonImage.Get();
  // An image on a separate entity is inset, for example to 195 in a button of 210. An image on
  // this entity already has the full size set above.
  if (image && &image->Owner() != &Owner()) {
    auto& imageRect = image->Rect();
    imageRect.SetSizeDelta({place.size - 15.0f, place.size - 15.0f});
  }
  // The fill doubles as the mark that the parts exist, so enabling again does not add a second
  // set.
  if (image && labelText && !cooldownFill_) BuildParts(place.size);
}

// Needs both the image and the label, which ApplyLayout checks first. Measures follow the button's
// size: at 210 the icon is 96.6 square and 18.9 above the centre, the state text 52.5 below it and
// the level 73.5 above.
void SpellSlotUI::BuildParts(float size) {
  engine::Image* image = buttonImage.Get();
  engine::Label* label = labelText.Get();
  engine::Entity& button = image->Owner();

  label->SetOutline(engine::Color::Black(), 0.0f);
  label->SetColor(ProductionUi::Ink);

  engine::Image& icon = ProductionUi::Panel(button, std::string(ProductionUi::IconName), {0.0f, 0.09f * size},
                                            {0.46f * size, 0.46f * size}, engine::Color::White());
  icon.SetPreserveAspect(true);
  icon.SetHitTarget(false);
  // Stays hidden until Refresh finds a catalogue icon for the spell.
  icon.SetEnabled(false);
  spellIcon_ = &icon;

  engine::Image& fill = ProductionUi::Panel(button, "CooldownFill", {0.0f, 0.0f}, {0.0f, 0.0f},
                                            engine::Color{0.0f, 0.0f, 0.0f, 0.48f});
  ProductionUi::Stretch(fill.Rect());
  // Sharing the button's sprite gives the dark sweep the same shape as the button.
  if (image->HasSprite()) fill.SetSprite(image->SpriteName());
  fill.SetFill(engine::ImageFill::Radial360);
  fill.SetFillAmount(0.0f);
  fill.SetHitTarget(false);
  cooldownFill_ = &fill;

  if (auto* labelRect = label->Owner().Find<engine::UiRect>()) {
    ProductionUi::Place(*labelRect, {0.5f, 0.5f}, {0.0f, -0.25f * size}, {size - 18.0f, 48.0f});
  }
  label->SetAlignment(engine::TextAlignment::MiddleCenter);
  label->SetFontSize(slotIndex == 0 ? 20.0f : 17.0f);
  label->SetHitTarget(false);

  engine::Label& level = ProductionUi::Label(Owner(), "Level", "", {0.0f, 0.35f * size}, {size, 26.0f}, 18.0f);
  levelLabel_ = &level;

  label->GetTransform().SetAsLastSibling();
  level.GetTransform().SetAsLastSibling();
}

void SpellSlotUI::Subscribe() {
  if (controlsSubscribed_) return;
  ISpellAimButton* control = inputControl.Get();
  if (!control) return;
  controlsSubscribed_ = true;
  // Remembers the control that was actually subscribed to, so Unsubscribe does not depend on
  // inputControl staying the same.
  subscribedControl_ = inputControl;
  // These handlers capture this directly, so they must be removed before the component goes;
  // OnDisabled and OnDestroyed both do so. Events for other slots are ignored.
  startedToken_ = control->AimStarted.Subscribe([this](int slot) {
    if (slot != slotIndex) return;
    isAiming_ = true;
    Refresh(true);
  });
  releasedToken_ = control->AimReleased.Subscribe([this](int slot, engine::Vec3) {
    if (slot != slotIndex) return;
    isAiming_ = false;
    Refresh(true);
  });
  canceledToken_ = control->AimCanceled.Subscribe([this](int slot) {
    if (slot != slotIndex) return;
    isAiming_ = false;
    Refresh(true);
  });
  pressedToken_ = control->PointerPressed.Subscribe([this](int slot) {
    if (slot != slotIndex) return;
    // Stores an end time, not a flag: when it passes, the next per-frame Refresh sees pressed
    // change and restores the colour.
    pressedUntil_ = Now() + PressHighlightSeconds;
    Refresh(true);
  });
}

void SpellSlotUI::Unsubscribe() {
  if (!controlsSubscribed_) return;
  controlsSubscribed_ = false;
  if (ISpellAimButton* control = subscribedControl_.Get()) {
    control->AimStarted.Unsubscribe(startedToken_);
    control->AimReleased.Unsubscribe(releasedToken_);
    control->AimCanceled.Unsubscribe(canceledToken_);
    control->PointerPressed.Unsubscribe(pressedToken_);
  }
  subscribedControl_.Reset();
}

void SpellSlotUI::Refresh(bool force) {
  SpellCaster* caster = spellCaster.Get();
  engine::Label* label = labelText.Get();
  engine::Image* image = buttonImage.Get();
  if (!caster || !label || !image) return;

  const SpellDefinition* spell = caster->GetSpell(slotIndex);
  // The first pass counts as a change whatever lastSpell_ holds, so an empty slot also sets up its
  // control.
  const bool spellChanged = !drawnOnce_ || spell != lastSpell_;
  if (spellChanged) {
    drawnOnce_ = true;
    // Stored before the control is cancelled: if that raises AimCanceled, the handler's nested
    // Refresh finds the spell unchanged and does not enter this block again.
    lastSpell_ = spell;
    if (ISpellAimButton* control = inputControl.Get()) {
      control->CancelInteraction();
      control->ResetAimState();
      control->SetInputProfile(spell ? spell->InputMode() : SpellInputMode::Instant);
    }
    if (engine::Image* icon = spellIcon_.Get()) {
      // Loaded when first needed and then kept; a null result is tried again at the next spell
      // change.
      if (!catalog_) catalog_ = SpellCatalog::Load();
      const SpellCatalogEntry* entry = (spell && catalog_) ? catalog_->Find(spell->StableId()) : nullptr;
      if (entry && !entry->icon.empty()) {
        ProductionUi::SetIcon(icon, entry->icon);
      } else {
        icon->SetEnabled(false);
      }
    }
  }

  const bool locked = spell == nullptr;
  const RuntimeSpellState* runtime = caster->GetRuntimeSpellState(slotIndex);
  const int level = runtime ? runtime->Level() : 0;
  const bool enabled = caster->CastingEnabled();
  const bool ready = !locked && caster->IsSlotReady(slotIndex);
  int seconds = 0;
  if (!locked && !ready) {
    const float remaining = caster->GetRemainingCooldown(slotIndex);
    // Rounds up, so 0.2 seconds left still shows 1. The clamp bounds the value before the cast to
    // int, and a time that is not finite shows 0.
    seconds = std::isfinite(remaining) ? static_cast<int>(std::ceil(std::clamp(remaining, 0.0f, 1.0e6f))) : 0;
  }
  const ParticipantSpellState* shield = shieldState_.Get();
  const bool shieldActive = spell && spell->StableId() == SpellId::OrvelleShield && shield && shield->ShieldActive();
  const bool pressed = Now() < pressedUntil_;

  // A forced call or a new spell always redraws; otherwise one differing value is enough.
  if (!force && !spellChanged && shieldActive == lastShieldActive_ && locked == lastLocked_ && ready == lastReady_ &&
      enabled == lastCastingEnabled_ && level == lastLevel_ && seconds == lastCooldownTenth_ &&
      isAiming_ == lastAiming_ && pressed == lastPressed_) {
    return;
  }
  lastShieldActive_ = shieldActive;
  lastLocked_ = locked;
  lastReady_ = ready;
  lastCastingEnabled_ = enabled;
  lastLevel_ = level;
  // Holds the whole seconds on the label, so a countdown redraws once per displayed number, not
  // every frame.
  lastCooldownTenth_ = seconds;
  lastAiming_ = isAiming_;
  lastPressed_ = pressed;

  ISpellAimButton* control = inputControl.Get();
  // An empty slot ends here with its control switched off, because the text below is built from
  // the spell's name.
  if (locked) {
    label->SetText("LOCKED");
    if (engine::Image* icon = spellIcon_.Get()) icon->SetEnabled(false);
    image->SetColor(lockedColor);
    if (control) control->SetInteractionEnabled(false);
    return;
  }

  std::string state;
  // The order sets the priority: disabled casting hides every other state, and AIMING needs a
  // ready slot, so aiming during a cooldown shows the seconds.
  if (!enabled) {
    state = "WAIT";
  } else if (shieldActive) {
    state = "ACTIVE";
  } else if (ready && isAiming_) {
    state = "AIMING";
  } else if (ready) {
    state = "READY";
  } else {
    state = Seconds(seconds);
  }
  label->SetText(ProductionUi::SpellName(spell) + "  \xE2\x80\xA2  " + state);
  if (engine::Label* levelText = levelLabel_.Get()) {
    levelText->SetText((slotIndex == 0 ? "PRIMARY \xC2\xB7 Lv " : "Lv ") + std::to_string(level));
  }

  if (!enabled) {
    // Unlike the text, the highlight below does not ask for a ready slot, so a press during a
    // cooldown still shows.
    image->SetColor(lockedColor);
  } else if (shieldActive || pressed || isAiming_) {
    image->SetColor(ShieldPressedAimingColor);
  } else {
    image->SetColor(slotIndex == 0 ? PrimaryIdleColor : SecondaryIdleColor);
  }
  if (control) control->SetInteractionEnabled(ready);
}

void SpellSlotUI::UpdateCooldownFill() {
  engine::Image* fill = cooldownFill_.Get();
  SpellCaster* caster = spellCaster.Get();
  if (!fill || !caster) return;
  const RuntimeSpellState* runtime = caster->GetRuntimeSpellState(slotIndex);
  float amount = 0.0f;
  if (runtime) {
    const float remaining = caster->GetRemainingCooldown(slotIndex);
    // With 3 seconds left of 12 the fill is 0.25. The floor of 0.01 prevents division by a zero
    // cooldown, and NaN passes through the clamp, hence the test that follows.
    amount = std::clamp(remaining / std::max(runtime->Cooldown(), 0.01f), 0.0f, 1.0f);
    if (!std::isfinite(amount)) amount = 0.0f;
  }
  if (fill->FillAmount() != amount) fill->SetFillAmount(amount);
}

// Unscaled time lets the press highlight run out even while game time is slowed or stopped.
float SpellSlotUI::Now() const { return GetScene().GetWorld().GetTime().UnscaledTime(); }

}  // namespace game
