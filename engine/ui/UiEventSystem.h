#pragma once
// Turns the pointers and keys of Input into user-interface notifications, once per frame
// before the OnFrame pass (FrameHooks::BeforeUpdate). One event system works per world: the
// first one enabled; others wait until it goes.
//
// For every pointer (the mouse's left button and each finger, several at once): a down is
// hit-tested (UiSystem) and goes to the handler hit, which then receives every drag and the
// release of that pointer; a release over the same handler, never farther than DragThreshold()
// pixels from the press, is also a click. A press on anything but the focused keyboard handler
// takes the focus away; a press on a keyboard handler gives it the focus. The mouse also
// raises entered/left on the handler under it while no finger is down (once a mouse exists).
//
// It reads the frame's pointer events from Input, so Input must begin each frame (the platform
// does it; headless runs call Input::Install on the Application).
//
// It answers the pointer-over-interface question for game code (UiPointerQuery): true while
// the mouse is over a hit target, or any pointer is held that went down on one.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiSystem.h"

namespace engine {

class UiEventSystem : public Component {
 public:
  static constexpr float DefaultDragThreshold = 10.0f;

  // The working event system of the current world, or null.
  static UiEventSystem* Current();

  void OnEnabled() override;
  void OnDisabled() override;
  // The application pausing or losing focus lets go of every held pointer (a canceled
  // release, never a click); the fingers' later moves and lifts are ignored.
  void OnAppPause(bool paused) override;
  void OnAppFocus(bool focused) override;
  void CancelAllPointers();

  float DragThreshold() const { return dragThreshold_; }
  void SetDragThreshold(float pixels);

  bool IsPointerOverUi() const;
  // Whether pointer `id` is held and went down on the interface.
  bool IsPointerHeldOnUi(int id) const;
  // What a pointer at this screen point would hit now.
  UiHit HitAt(Vec2 screenPoint) const;

  Component* Focused() const { return focusComponent_.Get(); }
  // Gives the keyboard to `component` (it must be a KeyboardHandler; others clear the focus).
  void SetFocus(Component* component);
  void ClearFocus() { SetFocus(nullptr); }

  // The dispatch (the frame hook calls it; public for tools that drive frames by hand).
  void DispatchFrame();

 private:
  struct Held {
    int id = 0;
    Ref<PointerHandler> target;
    Vec2 pressPosition{0.0f};
    Vec2 lastPosition{0.0f};
    Ref<Camera> camera;
    bool beyondThreshold = false;
    bool onUi = false;
  };
  void Down(int id, Vec2 position);
  void Move(int id, Vec2 position);
  void Up(int id, Vec2 position, bool canceled);
  void UpdateHover();
  Held* FindHeld(int id);
  PointerEvent EventFor(const Held& held, Vec2 position) const;
  void Activate();

  float dragThreshold_ = DefaultDragThreshold;
  std::vector<Held> held_;
  Ref<PointerHandler> hovered_;
  Ref<Component> focusComponent_;
  EventToken hookToken_ = 0;
  bool active_ = false;
};

// The per-world record of which event system works.
struct UiEventSystemSlot {
  Ref<UiEventSystem> active;
  std::vector<Ref<UiEventSystem>> waiting;
};

}  // namespace engine
