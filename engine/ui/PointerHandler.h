#pragma once
// What a component implements to hear pointers on the user interface. The event system sends
// each notification to the nearest handler at or above the visual the pointer hit (a hit
// target, UiVisual); drags and the release go to the handler that took the press, wherever the
// pointer has gone since. A click follows a release over the same handler as the press, when
// the pointer never strayed beyond the drag threshold from where it went down.
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Camera;

struct PointerEvent {
  int pointerId = 0;          // MousePointerId for the mouse, 0 and up for fingers
  Vec2 position{0.0f};        // screen pixels, origin bottom-left
  Vec2 pressPosition{0.0f};   // where it went down
  Vec2 delta{0.0f};           // since the previous notification
  Ref<Camera> pressCamera;    // the camera of a world-space canvas it was pressed on; empty on screen canvases
  bool beyondThreshold = false;  // it moved farther than the drag threshold since the press
  bool canceled = false;         // a release that is no release (focus lost): never a click
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerPressed(const PointerEvent& event) {}
  virtual void OnPointerDragged(const PointerEvent& event) {}
  virtual void OnPointerReleased(const PointerEvent& event) {}
  virtual void OnPointerClicked(const PointerEvent& event) {}
  // The mouse came over / left the handler (no button needed).
  virtual void OnPointerEntered(const PointerEvent& event) {}
  virtual void OnPointerLeft(const PointerEvent& event) {}
};

// Controls that take the keyboard while focused (text fields).
class KeyboardHandler {
 public:
  virtual ~KeyboardHandler() = default;
  virtual void OnFocusChanged(bool focused) {}
  // Called once per frame while focused, before OnFrame.
  virtual void OnKeyboardFrame() {}
};

}  // namespace engine
