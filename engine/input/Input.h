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
//
// Pointers: the left mouse button and every finger on a touch screen are pointers with an id
// (MousePointerId for the mouse, 0 and up for fingers, reused once lifted). Their downs, moves
// and ups are kept in arrival order, so that a tap shorter than a frame still reaches the user
// interface as a down and an up; PointerEvents() lists those of the current frame.
// Text: characters typed (UTF-8, as the system's text input composed them) collect between
// frames; TextThisFrame() is what arrived before this frame began. The user interface asks for
// text input (and the on-screen keyboard on phones) with SetTextInputWanted; the platform
// follows it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Key.h"

namespace engine {

class Application;

inline constexpr int MousePointerId = -1;

enum class PointerPhase : std::uint8_t { Down, Move, Up, Cancel };

struct PointerSample {
  int id = MousePointerId;
  PointerPhase phase = PointerPhase::Down;
  Vec2 position{0.0f};
};

struct Touch {
  int id = 0;
  Vec2 position{0.0f};
};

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
  // Whether a mouse has reported anything yet (phones have none: their mouse stays put at 0, 0).
  bool HasMouse() const { return mouseSeen_; }
  // Wheel movement during the last frame: y > 0 away from the user, x > 0 to the right.
  Vec2 ScrollDelta() const { return scrollDelta_; }
  // Times the system repeated a held key during the last frame (not counting the press).
  int RepeatsThisFrame(Key key) const;
  // Pointer downs, moves and ups that arrived before this frame began, in order.
  const std::vector<PointerSample>& PointerEvents() const { return frameEvents_; }
  // Fingers on the screen now, in the order they touched down.
  const std::vector<Touch>& Touches() const { return touches_; }
  const std::string& TextThisFrame() const { return frameText_; }
  bool TextInputWanted() const { return textInputWanted_; }
  void SetTextInputWanted(bool wanted) { textInputWanted_ = wanted; }

  // Feeding (platform and tests). Unknown keys (None, Count) are ignored.
  void Press(Key key);
  void Release(Key key);
  // Press and release before the next frame: that frame sees a press and a release.
  void Tap(Key key);
  void Press(MouseButton button);
  void Release(MouseButton button);
  void Click(MouseButton button);
  // A key held long enough for the system to repeat it.
  void Repeat(Key key);
  // Non-finite positions are ignored.
  void MoveMouseTo(Vec2 position);
  // Fingers. A down for an id already down, a move or up for one that is not, and non-finite
  // positions are ignored.
  void TouchDown(int id, Vec2 position);
  void TouchMove(int id, Vec2 position);
  void TouchUp(int id, Vec2 position);
  // Typed text (UTF-8; the user interface replaces invalid sequences).
  void AddText(std::string_view utf8);
  void Scroll(Vec2 delta);
  // Lets go of every key, button and finger (the window lost focus: their release will never
  // arrive); fingers end with a Cancel.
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
    int repeatEvents = 0;       // since the last frame
    int repeats = 0;            // this frame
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
  std::vector<PointerSample> pendingEvents_;
  std::vector<PointerSample> frameEvents_;
  std::vector<Touch> touches_;
  std::string pendingText_;
  std::string frameText_;
  bool textInputWanted_ = false;
  bool mouseSeen_ = false;
  Vec2 pendingScroll_{0.0f};
  Vec2 scrollDelta_{0.0f};
  std::uint64_t lastFrame_ = 0;
  bool begunAnyFrame_ = false;
  bool installed_ = false;
};

}  // namespace engine
