/*
 * Holds an on/off state that clicks and setters change through Store, which shows or hides the
 * checkmark and reports whether anything changed, so that SetIsOn notifies only on a real change.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/EntityCopyMap.h"
#include "engine/ui/UiVisual.h"

namespace engine {

std::unique_ptr<Component> Toggle::Clone() const {
  auto copy = std::make_unique<Toggle>();
  CopyControlTo(*copy);
  copy->on_ = on_;
  copy->checkmark_ = checkmark_;
  return copy;
}

void Toggle::RemapRefs(const EntityCopyMap& map) {
  UiControl::RemapRefs(map);
  // Clone copies the reference as it is; without this step the copy would switch the original's
  // checkmark.
  checkmark_ = map.Remap(checkmark_);
}

bool Toggle::Store(bool on) {
  if (on == on_) return false;
  on_ = on;
  UpdateVisuals();
  return true;
}

void Toggle::SetIsOn(bool on) {
  if (Store(on)) ValueChanged.Invoke(on_);
}

void Toggle::SetIsOnWithoutNotify(bool on) { Store(on); }

void Toggle::SetCheckmark(UiVisual* checkmark) {
  checkmark_ = checkmark;
  UpdateVisuals();
}

void Toggle::UpdateVisuals() {
  if (UiVisual* checkmark = checkmark_.Get()) checkmark->SetEnabled(on_);
}

void Toggle::OnPointerClicked(const PointerEvent&) {
  if (IsInteractable()) SetIsOn(!on_);
}

}  // namespace engine
