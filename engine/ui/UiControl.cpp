/*
 * Keeps a control's usable, pressed and hovered state and shows it as one tint on a target visual.
 * Pointer callbacks and setters change the state and end in ApplyTransition, which works the tint
 * out afresh from what holds at that moment. OnAfterFrame repeats this, so a change in a group
 * above shows without any call to the control.
 */
#include "engine/ui/UiControl.h"

#include "engine/core/Entity.h"
#include "engine/core/EntityCopyMap.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiGroup.h"
#include "engine/ui/UiVisual.h"

namespace engine {

// Press count and hover are left out, so a copy starts neither held nor hovered.
void UiControl::CopyControlTo(UiControl& copy) const {
  copy.target_ = target_;
  copy.interactable_ = interactable_;
  copy.transition_ = transition_;
  copy.tints_ = tints_;
  copy.targetChosen_ = targetChosen_;
}

void UiControl::RemapRefs(const EntityCopyMap& map) { target_ = map.Remap(target_); }

void UiControl::OnWake() {
  if (!target_) target_ = Find<UiVisual>();
  ApplyTransition();
}

void UiControl::OnDisabled() {
  pressCount_ = 0;
  hovered_ = false;
  ApplyTransition();
}

void UiControl::OnAfterFrame() {
  // A visual added after the control still becomes its target, unless one was chosen.
  if (!target_ && !targetChosen_) target_ = Find<UiVisual>();
  ApplyTransition();
}

void UiControl::SetInteractable(bool value) {
  interactable_ = value;
  // Drops presses still held; their later releases find the count at 0 and leave it there.
  if (!value) pressCount_ = 0;
  ApplyTransition();
}

bool UiControl::IsInteractable() const {
  return interactable_ && IsActiveAndEnabled() && UiGroup::StateOf(Owner()).interactable;
}

void UiControl::SetTransition(UiTransition transition) {
  transition_ = transition;
  ApplyTransition();
}

void UiControl::SetTints(const UiTintColors& tints) {
  tints_ = tints;
  ApplyTransition();
}

void UiControl::SetTargetVisual(UiVisual* visual) {
  if (UiVisual* old = target_.Get(); old && old != visual) old->SetTint(Color::White());
  target_ = visual;
  // Set for null too, so that OnAfterFrame does not look up a visual in its place.
  targetChosen_ = true;
  ApplyTransition();
}

float UiControl::ContentAlphaWithGroups(bool groupsInteractable) const {
  if (transition_ != UiTransition::ColorTint || (interactable_ && groupsInteractable)) return 1.0f;
  // With the default tints a disabled control gives 0.55 here.
  return tints_.disabled.a;
}

float UiControl::ContentAlpha() const {
  if (transition_ != UiTransition::ColorTint || IsInteractable()) return 1.0f;
  return tints_.disabled.a;
}

void UiControl::ApplyTransition() {
  UiVisual* target = target_.Get();
  if (!target) return;
  if (transition_ == UiTransition::None) {
    target->SetTint(Color::White());
    return;
  }
  // The order decides: disabled wins over pressed, and pressed over hover.
  if (!IsInteractable()) {
    // The fade comes from ContentAlpha (which covers the target too): tint the colour only.
    target->SetTint(tints_.disabled.WithAlpha(1.0f));
  } else if (IsPressed()) {
    target->SetTint(tints_.pressed);
  } else if (hovered_) {
    target->SetTint(tints_.hover);
  } else {
    target->SetTint(tints_.normal);
  }
}

void UiControl::OnPointerPressed(const PointerEvent&) {
  if (!IsInteractable()) return;
  // A count, not a flag: with two fingers down, lifting one takes it from 2 to 1 and the control
  // stays pressed.
  ++pressCount_;
  ApplyTransition();
}

void UiControl::OnPointerReleased(const PointerEvent&) {
  if (pressCount_ > 0) --pressCount_;
  ApplyTransition();
}

void UiControl::OnPointerEntered(const PointerEvent&) {
  hovered_ = true;
  ApplyTransition();
}

void UiControl::OnPointerLeft(const PointerEvent&) {
  hovered_ = false;
  ApplyTransition();
}

}  // namespace engine
