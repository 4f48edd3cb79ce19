#pragma once
// A value from 0 to 1 set by pressing or dragging along the control's own rectangle, left to
// right. The fill rectangle's right anchor and the handle's anchors follow the value (the fill
// stretches from the left; the handle sits at the value's point). ValueChanged is raised for
// every change made by the player or by SetValue, never by SetValueWithoutNotify.
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/UiControl.h"

namespace engine {

class UiRect;

class Slider : public UiControl {
 public:
  Event<float> ValueChanged;

  void OnWake() override;

  float Value() const { return value_; }
  // Clamped to 0..1; non-finite values are ignored.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  void SetFill(UiRect* fill);
  void SetHandle(UiRect* handle);

  void OnPointerPressed(const PointerEvent& event) override;
  void OnPointerDragged(const PointerEvent& event) override;

  std::unique_ptr<Component> Clone() const override;
  void RemapRefs(const EntityCopyMap& map) override;

 private:
  bool Store(float value);
  void FollowPointer(const PointerEvent& event);
  void UpdateVisuals();

  float value_ = 0.0f;
  Ref<UiRect> fill_;
  Ref<UiRect> handle_;
};

}  // namespace engine
