/*
 * Turns the frame's pointer samples into press, drag, release, click and hover notifications, and
 * passes the keyboard to the focused component. One system per world is active and hooked in
 * before the update; others wait in the world's slot and take over when it is disabled. Each
 * pointer that is down has an entry in held_, made by Down and removed by Up or a cancel, which
 * ties its later samples to the handler that took the press. Handlers may change the interface or
 * held_ while they run, so state is stored before they are called and hits are gathered again
 * afterwards.
 */
#include "engine/ui/UiEventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/FrameHooks.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/UiPointerQuery.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiControl.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

// Empty when the hit lacks a handler or its component, so a press on bare UI has no target.
Ref<PointerHandler> HandlerRef(const UiHit& hit) {
  if (!hit.handler || !hit.handlerComponent) return {};
  return Ref<PointerHandler>::FromAnchor(hit.handlerComponent, hit.handler);
}

}  // namespace

UiEventSystem* UiEventSystem::Current() {
  World* world = World::CurrentOrNull();
  if (!world) return nullptr;
  UiEventSystemSlot* slot = world->FindSlot<UiEventSystemSlot>();
  return slot ? slot->active.Get() : nullptr;
}

void UiEventSystem::OnEnabled() {
  UiEventSystemSlot& slot = GetScene().GetWorld().Slot<UiEventSystemSlot>();
  if (slot.active && slot.active.Get() != this) {
    slot.waiting.push_back(this);
    return;
  }
  Activate();
}

void UiEventSystem::Activate() {
  World& world = GetScene().GetWorld();
  world.Slot<UiEventSystemSlot>().active = this;
  active_ = true;
  // The callbacks hold a Ref instead of this: once the system is gone they do nothing, or report
  // no UI under the pointer.
  Ref<UiEventSystem> self = this;
  hookToken_ = world.Slot<FrameHooks>().BeforeUpdate.Subscribe([self] {
    if (UiEventSystem* system = self.Get()) system->DispatchFrame();
  });
  world.Slot<UiPointerQuery>().SetSource([self] {
    const UiEventSystem* system = self.Get();
    return system && system->IsPointerOverUi();
  });
}

void UiEventSystem::OnDisabled() {
  World& world = GetScene().GetWorld();
  UiEventSystemSlot& slot = world.Slot<UiEventSystemSlot>();
  // Leaves the queue first, because a system that only waited has no hooks, pointers or focus to
  // undo and stops at the next check.
  std::erase_if(slot.waiting, [this](const Ref<UiEventSystem>& r) { return !r || r.Get() == this; });
  if (!active_) return;
  active_ = false;
  world.Slot<FrameHooks>().BeforeUpdate.Unsubscribe(hookToken_);
  world.Slot<UiPointerQuery>().SetSource({});
  // Whatever was held is let go: controls must not stay pressed.
  CancelAllPointers();
  hovered_.Reset();
  ClearFocus();
  slot.active.Reset();
  // The longest waiting system that still exists and is enabled takes over; others met on the way
  // are dropped from the queue.
  while (!slot.waiting.empty()) {
    UiEventSystem* next = slot.waiting.front().Get();
    slot.waiting.erase(slot.waiting.begin());
    if (next && next->IsActiveAndEnabled()) {
      next->Activate();
      break;
    }
  }
}

void UiEventSystem::SetDragThreshold(float pixels) {
  // The tests against it are strict, so with 0 any movement at all rules out a click.
  if (std::isfinite(pixels) && pixels >= 0.0f) dragThreshold_ = pixels;
}

UiHit UiEventSystem::HitAt(Vec2 screenPoint) const {
  UiSystem& ui = GetScene().GetWorld().Slot<UiSystem>();
  ui.Collect(GetScene());
  return ui.Raycast(screenPoint);
}

bool UiEventSystem::IsPointerHeldOnUi(int id) const {
  for (const Held& held : held_) {
    if (held.id == id) return held.onUi;
  }
  return false;
}

bool UiEventSystem::IsPointerOverUi() const {
  // A pointer pressed on the UI counts until it is released, even after it slides off.
  for (const Held& held : held_) {
    if (held.onUi) return true;
  }
  const Input& input = GetScene().GetWorld().Slot<Input>();
  return input.HasMouse() && static_cast<bool>(HitAt(input.MousePosition()));
}

void UiEventSystem::SetFocus(Component* component) {
  Component* old = focusComponent_.Get();
  auto* handler = dynamic_cast<KeyboardHandler*>(component);
  if (!handler) component = nullptr;
  if (old == component) return;
  // Stored before the handlers are told, so one that asks during OnFocusChanged finds the new
  // focus. The old one hears first.
  focusComponent_ = component;
  if (auto* oldHandler = dynamic_cast<KeyboardHandler*>(old)) oldHandler->OnFocusChanged(false);
  if (handler) handler->OnFocusChanged(true);
  GetScene().GetWorld().Slot<Input>().SetTextInputWanted(handler != nullptr);
}

UiEventSystem::Held* UiEventSystem::FindHeld(int id) {
  for (Held& held : held_) {
    if (held.id == id) return &held;
  }
  return nullptr;
}

PointerEvent UiEventSystem::EventFor(const Held& held, Vec2 position) const {
  PointerEvent e;
  e.pointerId = held.id;
  e.position = position;
  e.pressPosition = held.pressPosition;
  // Measured from the last stored position, so the event has to be built before that position is
  // updated.
  e.delta = position - held.lastPosition;
  e.pressCamera = held.camera;
  e.beyondThreshold = held.beyondThreshold;
  return e;
}

void UiEventSystem::DispatchFrame() {
  World& world = GetScene().GetWorld();
  UiSystem& ui = world.Slot<UiSystem>();
  ui.Collect(GetScene());
  const Input& input = world.Slot<Input>();
  for (const PointerSample& sample : input.PointerEvents()) {
    switch (sample.phase) {
      case PointerPhase::Down: Down(sample.id, sample.position); break;
      case PointerPhase::Move: Move(sample.id, sample.position); break;
      case PointerPhase::Up: Up(sample.id, sample.position, false); break;
      case PointerPhase::Cancel: Up(sample.id, sample.position, true); break;
    }
  }
  // Hover comes after the samples, so it reflects what presses and clicks have just changed.
  UpdateHover();
  if (auto* keyboard = dynamic_cast<KeyboardHandler*>(focusComponent_.Get())) {
    if (focusComponent_->IsActiveAndEnabled()) {
      keyboard->OnKeyboardFrame();
    } else {
      ClearFocus();
    }
  }
}

void UiEventSystem::Down(int id, Vec2 position) {
  // A second press with an id still held first cancels the old one, which keeps ids unique in
  // held_ and gives that handler its release.
  if (FindHeld(id)) Up(id, position, true);
  // Gathered again: an earlier notification of this frame may have opened or closed a screen.
  UiSystem& ui = GetScene().GetWorld().Slot<UiSystem>();
  ui.Collect(GetScene());
  const UiHit hit = ui.Raycast(position);
  Held held;
  held.id = id;
  held.target = HandlerRef(hit);
  held.pressPosition = position;
  held.lastPosition = position;
  held.camera = hit.camera;
  held.onUi = static_cast<bool>(hit);
  // Entered before any handler runs; the press below is sent from the local copy, since a focus
  // change may alter held_.
  held_.push_back(held);
  // The focus follows presses: onto a keyboard handler, off everything else.
  Component* focus = dynamic_cast<KeyboardHandler*>(hit.handlerComponent) ? hit.handlerComponent : nullptr;
  // Pressing a text field that cannot be used takes the focus off the old one without giving it to
  // the new.
  if (auto* control = dynamic_cast<UiControl*>(focus); control && !control->IsInteractable()) focus = nullptr;
  SetFocus(focus);
  if (PointerHandler* target = held.target.Get()) target->OnPointerPressed(EventFor(held, position));
}

void UiEventSystem::Move(int id, Vec2 position) {
  Held* held = FindHeld(id);
  if (!held) return;
  // Never cleared until release: with a threshold of 10, going 12 pixels away and back to 3 still
  // makes no click.
  if (glm::length(position - held->pressPosition) > dragThreshold_) held->beyondThreshold = true;
  const PointerEvent e = EventFor(*held, position);
  held->lastPosition = position;
  // Called last, because the handler may change held_ and leave the held pointer dangling.
  if (PointerHandler* target = held->target.Get()) target->OnPointerDragged(e);
}

void UiEventSystem::Up(int id, Vec2 position, bool canceled) {
  Held* found = FindHeld(id);
  if (!found) return;
  if (glm::length(position - found->pressPosition) > dragThreshold_) found->beyondThreshold = true;
  // Copied and erased before the handler runs, so a handler that cancels all pointers cannot
  // release this one twice.
  const Held held = *found;
  held_.erase(held_.begin() + (found - held_.data()));
  PointerHandler* target = held.target.Get();
  if (!target) return;
  PointerEvent e = EventFor(held, position);
  e.canceled = canceled;
  target->OnPointerReleased(e);
  // The target is checked again, as its own release handler may have destroyed it.
  if (canceled || held.beyondThreshold || !held.target) return;
  UiSystem& ui = GetScene().GetWorld().Slot<UiSystem>();
  ui.Collect(GetScene());
  const UiHit hit = ui.Raycast(position);
  // Another handler may now lie on top, even if the pointer never moved; then there is no click.
  if (hit.handler == target && held.target) target->OnPointerClicked(e);
}

void UiEventSystem::UpdateHover() {
  const Input& input = GetScene().GetWorld().Slot<Input>();
  Ref<PointerHandler> now;
  // Touches hide the mouse hover, so the hovered handler is left while a finger is down.
  if (input.HasMouse() && input.Touches().empty()) {
    now = HandlerRef(GetScene().GetWorld().Slot<UiSystem>().Raycast(input.MousePosition()));
  }
  if (now == hovered_) return;
  PointerEvent e;
  e.pointerId = MousePointerId;
  e.position = input.MousePosition();
  if (PointerHandler* old = hovered_.Get()) old->OnPointerLeft(e);
  hovered_ = now;
  // Resolved only now, as the leave notification may have removed the handler.
  if (PointerHandler* handler = now.Get()) handler->OnPointerEntered(e);
}

void UiEventSystem::CancelAllPointers() {
  // Handlers may react by pressing or releasing others: work on a copy.
  std::vector<Held> held;
  held.swap(held_);
  for (const Held& h : held) {
    if (PointerHandler* target = h.target.Get()) {
      // Sent from the last known position, so delta is zero.
      PointerEvent e = EventFor(h, h.lastPosition);
      e.canceled = true;
      target->OnPointerReleased(e);
    }
  }
}

void UiEventSystem::OnAppPause(bool paused) {
  // A pointer cancelled here stays dead until it goes down again: Move and Up ignore ids that are
  // not held.
  if (paused && active_) CancelAllPointers();
}

void UiEventSystem::OnAppFocus(bool focused) {
  if (!focused && active_) CancelAllPointers();
}

}  // namespace engine
