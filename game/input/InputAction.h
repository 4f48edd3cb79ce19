#pragma once
// A named input action with one binding, read from a world's engine::Input. Three kinds:
//   Value        a 2-D composite of four keys ("2DVector": Up, Down, Left, Right);
//   PassThrough  the mouse position, in screen pixels from the bottom-left corner;
//   Button       one key or mouse button, with its pressed-this-frame edge.
// A disabled action reads as at rest: a zero vector, never pressed. Actions start disabled.
#include <string>

#include "engine/core/Math.h"
#include "engine/input/Composite2D.h"
#include "engine/input/Key.h"

namespace engine {
class Input;
}

namespace game {

enum class InputActionType { Value, PassThrough, Button };

struct InputBinding {
  enum class Source { Composite, MousePosition, Key, MouseButton };

  Source source = Source::Key;
  engine::Composite2D composite{};
  engine::Key key = engine::Key::None;
  engine::MouseButton button = engine::MouseButton::Left;

  static InputBinding TwoDVector(const engine::Composite2D& composite);
  static InputBinding MousePosition();
  static InputBinding Keyboard(engine::Key key);
  static InputBinding Mouse(engine::MouseButton button);

  // The binding as a path, e.g. "<Keyboard>/1", "<Mouse>/leftButton", "2DVector" for a composite.
  std::string Path() const;
  // A composite part's path: "Up", "Down", "Left" or "Right"; empty for anything else.
  std::string PartPath(const std::string& part) const;
};

class InputAction {
 public:
  InputAction(std::string name, InputActionType type, std::string expectedControlType, InputBinding binding);

  const std::string& Name() const { return name_; }
  InputActionType Type() const { return type_; }
  // "Vector2", "Button" or empty.
  const std::string& ExpectedControlType() const { return expectedControlType_; }
  const InputBinding& Binding() const { return binding_; }

  bool Enabled() const { return enabled_; }
  void Enable() { enabled_ = true; }
  void Disable() { enabled_ = false; }

  // The composite's value or the mouse position; zero for a button or while disabled.
  engine::Vec2 ReadVector2(const engine::Input& input) const;
  // A button pressed since the previous frame; false for the other kinds or while disabled.
  bool WasPressedThisFrame(const engine::Input& input) const;
  // A button held down.
  bool IsPressed(const engine::Input& input) const;

 private:
  std::string name_;
  InputActionType type_;
  std::string expectedControlType_;
  InputBinding binding_;
  bool enabled_ = false;
};

}  // namespace game
