#pragma once
// Base of the controls (Button, Slider, Toggle, TextField): whether it can be used, and how its
// target visual shows the state. With the colour-tint transition the target is tinted by the
// normal, hover, pressed or disabled colour; a control that cannot be used (its own flag, a
// group above, or an inactive object) also fades everything drawn under it by the disabled
// colour's alpha, so its label reads as disabled too.
#include "engine/ui/UiNode.h"
#include "engine/core/Object.h"
#include "engine/render/Color.h"
#include "engine/ui/PointerHandler.h"

namespace engine {

class UiVisual;

enum class UiTransition : std::uint8_t { None, ColorTint };

struct UiTintColors {
  Color normal = Color::White();
  Color hover{0.92f, 0.95f, 1.0f, 1.0f};
  Color pressed{0.72f, 0.75f, 0.8f, 1.0f};
  Color disabled{0.5f, 0.52f, 0.56f, 0.55f};
};

class UiControl : public UiNode, public PointerHandler {
 public:
  UiControl() : UiNode(UiNodeKind::Control) {}
  void OnWake() override;
  void OnDisabled() override;
  void OnAfterFrame() override;

  bool Interactable() const { return interactable_; }
  void SetInteractable(bool value);
  // Its own flag, every group above, and an active, enabled control.
  bool IsInteractable() const;

  UiTransition Transition() const { return transition_; }
  void SetTransition(UiTransition transition);
  const UiTintColors& Tints() const { return tints_; }
  void SetTints(const UiTintColors& tints);
  // The visual the transition tints (the object's own visual unless set; null sets none).
  UiVisual* TargetVisual() const { return target_.Get(); }
  void SetTargetVisual(UiVisual* visual);

  bool IsPressed() const { return pressCount_ > 0; }
  bool IsHovered() const { return hovered_; }
  // Alpha everything under the control is drawn with (the disabled fade).
  float ContentAlpha() const;
  // The same, given whether the groups above allow use (the UI system knows it already).
  float ContentAlphaWithGroups(bool groupsInteractable) const;
  // Sets the target's tint for the current state now (drawing does it every frame too).
  void ApplyTransition();

  void OnPointerPressed(const PointerEvent& event) override;
  void OnPointerReleased(const PointerEvent& event) override;
  void OnPointerEntered(const PointerEvent& event) override;
  void OnPointerLeft(const PointerEvent& event) override;

  void RemapRefs(const EntityCopyMap& map) override;

 protected:
  // The control's own settings onto a clone; its target visual is remapped by RemapRefs.
  void CopyControlTo(UiControl& copy) const;

 private:
  Ref<UiVisual> target_;
  bool interactable_ = true;
  UiTransition transition_ = UiTransition::ColorTint;
  UiTintColors tints_;
  int pressCount_ = 0;
  bool hovered_ = false;
  bool targetChosen_ = false;
};

}  // namespace engine
