#include "engine/ui/Button.h"

namespace engine {

void Button::OnPointerClicked(const PointerEvent&) { Press(); }

void Button::Press() {
  if (IsInteractable()) Clicked.Invoke();
}

}  // namespace engine
