/*
 * Describes a single control as an InputBinding and reads it through an InputAction. The binding's
 * source tag decides which of its other fields counts, both when a path is built and when input is
 * polled, and a source that does not fit the question yields the resting value. Nothing is cached
 * here: each read checks the enabled flag and then asks the engine::Input it is given.
 */
#include "game/input/InputAction.h"

#include <utility>

#include "engine/input/Input.h"

namespace game {
namespace {

std::string KeyName(engine::Key key) {
  const int k = static_cast<int>(key);
  // Works as an offset from A, so the enumerators A to Z must stay consecutive: C is A + 2 and
  // becomes "c". The digits below rely on the same order.
  if (key >= engine::Key::A && key <= engine::Key::Z) return std::string(1, char('a' + (k - int(engine::Key::A))));
  if (key >= engine::Key::Digit0 && key <= engine::Key::Digit9) {
    return std::string(1, char('0' + (k - int(engine::Key::Digit0))));
  }
  switch (key) {
    case engine::Key::Escape: return "escape";
    case engine::Key::Space: return "space";
    case engine::Key::Enter: return "enter";
    case engine::Key::Tab: return "tab";
    // Keys without a name show their enumerator's number, so this text changes if the enumeration
    // is reordered.
    default: return "key" + std::to_string(k);
  }
}

const char* ButtonName(engine::MouseButton button) {
  switch (button) {
    case engine::MouseButton::Left: return "leftButton";
    case engine::MouseButton::Right: return "rightButton";
    case engine::MouseButton::Middle: return "middleButton";
    // Buttons beyond the three named ones share this text, so their paths do not tell them apart.
    default: return "button";
  }
}

}  // namespace

// Like the other factories, sets the tag and the one field that goes with it; the remaining fields
// keep their defaults and are not read for this source.
InputBinding InputBinding::TwoDVector(const engine::Composite2D& composite) {
  InputBinding b;
  b.source = Source::Composite;
  b.composite = composite;
  return b;
}

InputBinding InputBinding::MousePosition() {
  InputBinding b;
  b.source = Source::MousePosition;
  return b;
}

InputBinding InputBinding::Keyboard(engine::Key key) {
  InputBinding b;
  b.source = Source::Key;
  b.key = key;
  return b;
}

InputBinding InputBinding::Mouse(engine::MouseButton button) {
  InputBinding b;
  b.source = Source::MouseButton;
  b.button = button;
  return b;
}

std::string InputBinding::Path() const {
  switch (source) {
    case Source::Composite: return "2DVector";
    case Source::MousePosition: return "<Mouse>/position";
    case Source::Key: return "<Keyboard>/" + KeyName(key);
    case Source::MouseButton: return std::string("<Mouse>/") + ButtonName(button);
  }
  return {};
}

std::string InputBinding::PartPath(const std::string& part) const {
  if (source != Source::Composite) return {};
  // Goes through a temporary key binding so that a part is spelled like a lone key: with W as up,
  // "Up" gives "<Keyboard>/w". The match is case-sensitive, so "up" gives an empty string.
  if (part == "Up") return Keyboard(composite.up).Path();
  if (part == "Down") return Keyboard(composite.down).Path();
  if (part == "Left") return Keyboard(composite.left).Path();
  if (part == "Right") return Keyboard(composite.right).Path();
  return {};
}

InputAction::InputAction(std::string name, InputActionType type, std::string expectedControlType, InputBinding binding)
    : name_(std::move(name)),
      type_(type),
      expectedControlType_(std::move(expectedControlType)),
      binding_(binding) {}

// The choice follows the binding's source, not type_, which is not consulted by any of the reads.
engine::Vec2 InputAction::ReadVector2(const engine::Input& input) const {
  if (!enabled_) return engine::Vec2(0.0f);
  switch (binding_.source) {
    case InputBinding::Source::Composite: return binding_.composite.Read(input);
    case InputBinding::Source::MousePosition: return input.MousePosition();
    default: return engine::Vec2(0.0f);
  }
}

bool InputAction::WasPressedThisFrame(const engine::Input& input) const {
  if (!enabled_) return false;
  switch (binding_.source) {
    case InputBinding::Source::Key: return input.WasPressedThisFrame(binding_.key);
    case InputBinding::Source::MouseButton: return input.WasPressedThisFrame(binding_.button);
    default: return false;
  }
}

// Reports the held state, so it stays true for as long as the control is down, where
// WasPressedThisFrame reports only the press itself.
bool InputAction::IsPressed(const engine::Input& input) const {
  if (!enabled_) return false;
  switch (binding_.source) {
    case InputBinding::Source::Key: return input.IsHeld(binding_.key);
    case InputBinding::Source::MouseButton: return input.IsHeld(binding_.button);
    default: return false;
  }
}

}  // namespace game
