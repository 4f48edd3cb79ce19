/*
 * Collects raw key, mouse, touch and text reports between frames and publishes them as one frame's
 * state. Feeding calls update the latest down state and leave marks or queue entries; BeginFrame
 * moves those into the fields read by game code, so these answers stay fixed until the next frame.
 * Mouse position and the touch list are exceptions and change at once. Left-button and finger
 * changes also enter pendingEvents_ in arrival order.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <utility>

#include "engine/core/Application.h"
#include "engine/core/World.h"

namespace engine {

Input& Input::Current() { return World::Current().Slot<Input>(); }

void Input::Install(Application& app) {
  Input& input = app.GetWorld().Slot<Input>();
  if (input.installed_) return;
  input.installed_ = true;
  World& world = app.GetWorld();
  // The old hook is moved into the new one before the assignment replaces it, so both run. The
  // lambda holds a reference to the world, which must outlive the hook's last call.
  app.BeforeFrame = [previous = std::move(app.BeforeFrame), &world] {
    if (previous) previous();
    world.Slot<Input>().BeginFrame(world.GetTime().FrameCount());
  };
}

const Input::ButtonState* Input::Find(Key key) const {
  const auto index = static_cast<std::size_t>(key);
  // Null makes the key readers answer false or 0 and the key feeders do nothing.
  if (key == Key::None || index >= KeyCount) return nullptr;
  return &keys_[index];
}

Input::ButtonState* Input::Find(Key key) {
  return const_cast<ButtonState*>(std::as_const(*this).Find(key));
}

const Input::ButtonState* Input::Find(MouseButton button) const {
  const auto index = static_cast<std::size_t>(button);
  return index < MouseButtonCount ? &buttons_[index] : nullptr;
}

Input::ButtonState* Input::Find(MouseButton button) {
  return const_cast<ButtonState*>(std::as_const(*this).Find(button));
}

bool Input::IsHeld(Key key) const {
  const ButtonState* s = Find(key);
  return s && s->held;
}
bool Input::WasPressedThisFrame(Key key) const {
  const ButtonState* s = Find(key);
  return s && s->pressed;
}
bool Input::WasReleasedThisFrame(Key key) const {
  const ButtonState* s = Find(key);
  return s && s->released;
}
bool Input::IsHeld(MouseButton button) const {
  const ButtonState* s = Find(button);
  return s && s->held;
}
bool Input::WasPressedThisFrame(MouseButton button) const {
  const ButtonState* s = Find(button);
  return s && s->pressed;
}
bool Input::WasReleasedThisFrame(MouseButton button) const {
  const ButtonState* s = Find(button);
  return s && s->released;
}

void Input::Down(ButtonState& state) {
  // Key repeat reports a held key again; only a change counts as a press.
  if (state.down) return;
  state.down = true;
  state.pressEvent = true;
}

void Input::Up(ButtonState& state) {
  if (!state.down) return;
  state.down = false;
  state.releaseEvent = true;
}

// Copies the marks into the frame's state, then clears them so that a press shows for one frame.
// After a quick tap both marks are set and down is false: this frame reads pressed and released
// but not held, and the next reads none of them.
void Input::Advance(ButtonState& state) {
  state.pressed = state.pressEvent;
  state.released = state.releaseEvent;
  state.held = state.down;
  state.repeats = state.repeatEvents;
  state.pressEvent = false;
  state.releaseEvent = false;
  state.repeatEvents = 0;
}

int Input::RepeatsThisFrame(Key key) const {
  const ButtonState* s = Find(key);
  return s ? s->repeats : 0;
}

void Input::Repeat(Key key) {
  ButtonState* s = Find(key);
  if (s && s->down) ++s->repeatEvents;
}

void Input::Press(Key key) {
  if (ButtonState* s = Find(key)) Down(*s);
}
void Input::Release(Key key) {
  if (ButtonState* s = Find(key)) Up(*s);
}
void Input::Tap(Key key) {
  Press(key);
  Release(key);
}
void Input::Press(MouseButton button) {
  ButtonState* s = Find(button);
  if (!s) return;
  mouseSeen_ = true;
  // Tested before Down sets the flag, so a second press without a release queues no second pointer
  // down.
  if (button == MouseButton::Left && !s->down) {
    pendingEvents_.push_back({MousePointerId, PointerPhase::Down, mousePosition_});
  }
  Down(*s);
}
void Input::Release(MouseButton button) {
  ButtonState* s = Find(button);
  if (!s) return;
  if (button == MouseButton::Left && s->down) {
    pendingEvents_.push_back({MousePointerId, PointerPhase::Up, mousePosition_});
  }
  Up(*s);
}
void Input::Click(MouseButton button) {
  Press(button);
  Release(button);
}

void Input::MoveMouseTo(Vec2 position) {
  if (!IsFinite(position)) return;
  mousePosition_ = position;
  mouseSeen_ = true;
  // Moves are queued only during a drag; hovering just updates the position.
  if (buttons_[static_cast<std::size_t>(MouseButton::Left)].down) {
    // Consecutive moves fold into one: only the latest position matters for a drag.
    if (!pendingEvents_.empty() && pendingEvents_.back().id == MousePointerId &&
        pendingEvents_.back().phase == PointerPhase::Move) {
      // Another event in between stops the folding, which keeps the order: Down, Move, Move
      // becomes Down and one Move at the later position.
      pendingEvents_.back().position = position;
    } else {
      pendingEvents_.push_back({MousePointerId, PointerPhase::Move, position});
    }
  }
}

void Input::TouchDown(int id, Vec2 position) {
  // Negative ids are refused because MousePointerId is -1.
  if (id < 0 || !IsFinite(position)) return;
  for (const Touch& t : touches_) {
    if (t.id == id) return;
  }
  touches_.push_back({id, position});
  pendingEvents_.push_back({id, PointerPhase::Down, position});
}

void Input::TouchMove(int id, Vec2 position) {
  if (!IsFinite(position)) return;
  for (Touch& t : touches_) {
    if (t.id != id) continue;
    t.position = position;
    pendingEvents_.push_back({id, PointerPhase::Move, position});
    return;
  }
}

void Input::TouchUp(int id, Vec2 position) {
  auto it = std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; });
  if (it == touches_.end()) return;
  // The finger must still lift, so a bad position is replaced by its last known one.
  if (!IsFinite(position)) position = it->position;
  touches_.erase(it);
  pendingEvents_.push_back({id, PointerPhase::Up, position});
}

void Input::AddText(std::string_view utf8) {
  // Nobody types this much between two frames; a runaway feeder must not grow it forever.
  constexpr std::size_t MaxPendingText = 4096;
  // Text that would pass the limit is dropped whole, not cut, so no character is split here: with
  // 4090 bytes waiting, 10 more are refused but 6 still fit.
  if (pendingText_.size() + utf8.size() <= MaxPendingText) pendingText_.append(utf8);
}

void Input::Scroll(Vec2 delta) {
  if (IsFinite(delta)) pendingScroll_ += delta;
}

void Input::ReleaseAll() {
  for (ButtonState& s : keys_) Up(s);
  ButtonState& left = buttons_[static_cast<std::size_t>(MouseButton::Left)];
  // Checked while down is still set; the loop below clears it.
  if (left.down) pendingEvents_.push_back({MousePointerId, PointerPhase::Cancel, mousePosition_});
  for (ButtonState& s : buttons_) Up(s);
  for (const Touch& t : touches_) pendingEvents_.push_back({t.id, PointerPhase::Cancel, t.position});
  touches_.clear();
}

void Input::BeginFrame(std::uint64_t frame) {
  // lastFrame_ starts at 0, so the flag is needed to let a first frame numbered 0 through.
  if (begunAnyFrame_ && frame == lastFrame_) return;
  begunAnyFrame_ = true;
  lastFrame_ = frame;
  BeginFrame();
}

void Input::BeginFrame() {
  for (ButtonState& s : keys_) Advance(s);
  for (ButtonState& s : buttons_) Advance(s);
  scrollDelta_ = pendingScroll_;
  pendingScroll_ = Vec2(0.0f);
  // The swap reuses both buffers; the clear then drops the previous frame's samples, which would
  // otherwise be delivered again.
  frameEvents_.swap(pendingEvents_);
  pendingEvents_.clear();
  frameText_.swap(pendingText_);
  pendingText_.clear();
}

}  // namespace engine
