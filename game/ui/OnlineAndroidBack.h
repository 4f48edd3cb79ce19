#pragma once
// The Android back button (it arrives as Escape), read once per frame by whichever screen gets
// to it first. Screens run in no fixed order within a frame, so each reader asks
// WasPressedThisFrame and, when it acts on the press, calls Consume *before* acting: every later
// reader in the same frame, including a screen the action itself opened, then sees no press.
// One press therefore does exactly one thing whatever order the readers run in.
//
// The consumed frame is kept per world at the clock's full width (no frame number ever aliases
// an old one). A press and release that both fall inside one frame count as a press.
namespace game {

class OnlineAndroidBack {
 public:
  // False when this frame's press was consumed or the world has no keyboard input; else
  // whether Escape went down in this frame.
  static bool WasPressedThisFrame();
  // Every later reader in this frame sees no press.
  static void Consume();
  // WasPressedThisFrame, and if so Consume: the form every reader that acts uses.
  static bool TryConsume();
};

}  // namespace game
