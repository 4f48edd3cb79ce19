#pragma once
// Keyboard and mouse state of one world (a world slot: Input::Current()).
//
// Two sides:
//  - feeding: the platform (or a test) reports raw events at any time between frames: Press,
//    Release, MoveMouseTo, Scroll;
//  - reading: game code asks during a frame. Held is the state at the start of the frame;
//    pressed/released-this-frame are true for exactly one frame, the first one that began after
//    the event. A press and release between two frames (a quick tap) reads as pressed this
//    frame and not held.
// BeginFrame() turns the events since the last frame into that frame's state; Install() makes
// the application call it at the start of every frame (the platform does the same after its
// event pump; a frame is begun once however many hooks ask).
//
// Mouse positions are in screen pixels with the origin at the bottom-left corner, y up — the
// convention of engine::Screen and Camera::ScreenPointToRay.
#include <array>
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/input/Key.h"

namespace engine {

class Application;

class Input {
 public:
  static Input& Current();
  // Calls BeginFrame of the application's world at the start of each frame, after whatever
  // BeforeFrame hook is already installed. Installing twice has no further effect.
  static void Install(Application& app);

  // Reading (during a frame).
  bool IsHeld(Key key) const;
  bool WasPressedThisFrame(Key key) const;
  bool WasReleasedThisFrame(Key key) const;
  bool IsHeld(MouseButton button) const;
  bool WasPressedThisFrame(MouseButton button) const;
  bool WasReleasedThisFrame(MouseButton button) const;
  Vec2 MousePosition() const { return mousePosition_; }
  // Wheel movement during the last frame: y > 0 away from the user, x > 0 to the right.
  Vec2 ScrollDelta() const { return scrollDelta_; }

  // Feeding (platform and tests). Unknown keys (None, Count) are ignored.
  void Press(Key key);
  void Release(Key key);
  // Press and release before the next frame: that frame sees a press and a release.
  void Tap(Key key);
  void Press(MouseButton button);
  void Release(MouseButton button);
  void Click(MouseButton button);
  // Non-finite positions are ignored.
  void MoveMouseTo(Vec2 position);
  void Scroll(Vec2 delta);
  // Lets go of every key and button (the window lost focus: their release will never arrive).
  void ReleaseAll();

  // Applies the events since the previous call.
  void BeginFrame();
  // The same, at most once per frame number: several hooks may call it in one frame.
  void BeginFrame(std::uint64_t frame);

 private:
  struct ButtonState {
    bool down = false;       // raw, as of the latest event
    bool held = false;       // as of the start of this frame
    bool pressed = false;    // this frame
    bool released = false;   // this frame
    bool pressEvent = false;    // since the last frame
    bool releaseEvent = false;  // since the last frame
  };
  static void Down(ButtonState& state);
  static void Up(ButtonState& state);
  static void Advance(ButtonState& state);
  const ButtonState* Find(Key key) const;
  ButtonState* Find(Key key);
  const ButtonState* Find(MouseButton button) const;
  ButtonState* Find(MouseButton button);

  std::array<ButtonState, KeyCount> keys_{};
  std::array<ButtonState, MouseButtonCount> buttons_{};
  Vec2 mousePosition_{0.0f};
  Vec2 pendingScroll_{0.0f};
  Vec2 scrollDelta_{0.0f};
  std::uint64_t lastFrame_ = 0;
  bool begunAnyFrame_ = false;
  bool installed_ = false;
};

}  // namespace engine
