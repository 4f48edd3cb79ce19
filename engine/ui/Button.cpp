/*
 * Sends pointer clicks and direct presses through one check that the control can be used before
 * raising Clicked.
 */
#include "engine/ui/Button.h"

namespace engine {

std::unique_ptr<Component> Button::Clone() const {
  auto copy = std::make_unique<Button>();
  CopyControlTo(*copy);
  return copy;
}

void Button::OnPointerClicked(const PointerEvent&) { Press(); }

void Button::Press() {
  if (IsInteractable()) Clicked.Invoke();
}

}  // namespace engine
