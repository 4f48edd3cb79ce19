#include "engine/input/Input.h"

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
  app.BeforeFrame = [previous = std::move(app.BeforeFrame), &world] {
    if (previous) previous();
    world.Slot<Input>().BeginFrame(world.GetTime().FrameCount());
  };
}

const Input::ButtonState* Input::Find(Key key) const {
  const auto index = static_cast<std::size_t>(key);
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

void Input::Advance(ButtonState& state) {
  state.pressed = state.pressEvent;
  state.released = state.releaseEvent;
  state.held = state.down;
  state.pressEvent = false;
  state.releaseEvent = false;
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
  if (ButtonState* s = Find(button)) Down(*s);
}
void Input::Release(MouseButton button) {
  if (ButtonState* s = Find(button)) Up(*s);
}
void Input::Click(MouseButton button) {
  Press(button);
  Release(button);
}

void Input::MoveMouseTo(Vec2 position) {
  if (IsFinite(position)) mousePosition_ = position;
}

void Input::Scroll(Vec2 delta) {
  if (IsFinite(delta)) pendingScroll_ += delta;
}

void Input::ReleaseAll() {
  for (ButtonState& s : keys_) Up(s);
  for (ButtonState& s : buttons_) Up(s);
}

void Input::BeginFrame(std::uint64_t frame) {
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
}

}  // namespace engine
