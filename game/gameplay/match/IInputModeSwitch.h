#pragma once
// The human's input mode switch (touch or keyboard and mouse), re-applied at every round reset.
// Implemented by the input layer on the human's object; absent headless.
namespace game {

class IInputModeSwitch {
 public:
  virtual ~IInputModeSwitch() = default;
  virtual void ApplyInputMode() = 0;
};

}  // namespace game
