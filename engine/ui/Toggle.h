#pragma once
// An on/off control: a click flips it while it can be used. The checkmark visual is drawn
// only while it is on. ValueChanged is raised for every change made by the player or by
// SetIsOn, never by SetIsOnWithoutNotify.
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/UiControl.h"

namespace engine {

class Toggle : public UiControl {
 public:
  Event<bool> ValueChanged;

  bool IsOn() const { return on_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void SetCheckmark(UiVisual* checkmark);
  UiVisual* Checkmark() const { return checkmark_.Get(); }

  void OnPointerClicked(const PointerEvent& event) override;

  std::unique_ptr<Component> Clone() const override;
  void RemapRefs(const EntityCopyMap& map) override;

 private:
  bool Store(bool on);
  void UpdateVisuals();
  bool on_ = false;
  Ref<UiVisual> checkmark_;
};

}  // namespace engine
