/*
 * Maps a pointer's place along the control's own rectangle to a value from 0 to 1 and mirrors it
 * in the anchors of two optional rectangles. Pointer input and both value setters go through
 * Store, which updates the visuals and reports whether the value changed, so that SetValue knows
 * when to notify.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/EntityCopyMap.h"
#include "engine/ui/UiRect.h"

namespace engine {

std::unique_ptr<Component> Slider::Clone() const {
  auto copy = std::make_unique<Slider>();
  CopyControlTo(*copy);
  copy->value_ = value_;
  copy->fill_ = fill_;
  copy->handle_ = handle_;
  return copy;
}

void Slider::RemapRefs(const EntityCopyMap& map) {
  UiControl::RemapRefs(map);
  fill_ = map.Remap(fill_);
  handle_ = map.Remap(handle_);
}

void Slider::OnWake() {
  UiControl::OnWake();
  Owner().FindOrAdd<UiRect>();
  UpdateVisuals();
}

bool Slider::Store(float value) {
  // This has to precede the clamp: NaN would pass through it and then differ from every stored
  // value.
  if (!std::isfinite(value)) return false;
  value = std::clamp(value, 0.0f, 1.0f);
  if (value == value_) return false;
  value_ = value;
  UpdateVisuals();
  return true;
}

void Slider::SetValue(float value) {
  if (Store(value)) ValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float value) { Store(value); }

void Slider::SetFill(UiRect* fill) {
  fill_ = fill;
  UpdateVisuals();
}

void Slider::SetHandle(UiRect* handle) {
  handle_ = handle;
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  if (UiRect* fill = fill_.Get()) {
    // Only the x anchors follow the value; the y anchors keep what the layout gave them.
    fill->SetAnchors({0.0f, fill->AnchorMin().y}, {value_, fill->AnchorMax().y});
  }
  if (UiRect* handle = handle_.Get()) {
    handle->SetAnchors({value_, handle->AnchorMin().y}, {value_, handle->AnchorMax().y});
  }
}

void Slider::FollowPointer(const PointerEvent& event) {
  const UiRect* rect = Owner().Find<UiRect>();
  Vec2 local;
  if (!rect || !rect->ScreenPointToLocal(event.position, event.pressCamera.Get(), local)) return;
  const UiBox box = rect->LocalBox();
  // Written as a negation so that a NaN width is turned away along with zero and negative ones.
  if (!(box.width > 0.0f)) return;
  // With box.x -100 and width 200, a local x of 50 gives 0.75; points past either end are clamped
  // in Store.
  SetValue((local.x - box.x) / box.width);
}

void Slider::OnPointerPressed(const PointerEvent& event) {
  UiControl::OnPointerPressed(event);
  if (IsInteractable()) FollowPointer(event);
}

void Slider::OnPointerDragged(const PointerEvent& event) {
  if (IsInteractable() && IsPressed()) FollowPointer(event);
}

}  // namespace engine
