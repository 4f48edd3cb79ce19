#pragma once
// A control that raises Clicked when clicked while it can be used (UiControl).
#include "engine/core/Event.h"
#include "engine/ui/UiControl.h"

namespace engine {

class Button : public UiControl {
 public:
  Event<> Clicked;

  void OnPointerClicked(const PointerEvent& event) override;
  // Raises Clicked as a click would (when it can be used).
  void Press();

  std::unique_ptr<Component> Clone() const override;
};

}  // namespace engine
