#pragma once
// Drives a world's user interface the way a player would, for tests: objects are found by
// path from a root object ("Canvas/SafeArea/PlayButton"), and clicks, drags, touches and typing
// go in through the engine's UiInputInjector (Input and the real event system) while frames run.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/input/Key.h"

namespace engine {
class Application;
class Entity;
class UiInputInjector;
}  // namespace engine

namespace testsupport {

class UiDriver {
 public:
  // Installs Input's frame start on the application.
  explicit UiDriver(engine::Application& app);

  // A root object's name, then child names; inactive objects are found too. Null when absent.
  engine::Entity* Find(std::string_view path) const;
  // The text of the label on the object, or of the first label under it; empty if none.
  std::string Text(std::string_view path) const;
  // Active under an enabled canvas, with a rectangle of some area at least partly on the
  // screen, and not faded out by its groups.
  bool IsShown(std::string_view path) const;
  // Its control can be used (its flag, the groups above, active).
  bool IsInteractable(std::string_view path) const;
  // Centre of its rectangle on the screen, pixels from the bottom-left.
  engine::Vec2 CenterOf(std::string_view path) const;
  // The path of what a pointer at this point would reach ("nothing" when no hit target).
  std::string WhatIsAt(engine::Vec2 screenPoint) const;
  static std::string PathOf(const engine::Entity& entity);

  // Clicks with the mouse at the object's centre (a press frame, then a release frame). Fails,
  // naming what took the pointer, when the object is missing, hidden or covered.
  testing::AssertionResult Click(std::string_view path);
  void ClickAt(engine::Vec2 screenPoint);
  // Presses at the object's centre (or `from`), moves by `delta` pixels in `steps` frames,
  // releases.
  testing::AssertionResult Drag(std::string_view path, engine::Vec2 delta, int steps = 4);
  void DragAt(engine::Vec2 from, engine::Vec2 to, int steps = 4);

  // Fingers: each call queues the event; RunFrames delivers.
  void TouchDown(int id, engine::Vec2 position);
  void TouchMove(int id, engine::Vec2 position);
  void TouchUp(int id, engine::Vec2 position);
  testing::AssertionResult TouchDownOn(int id, std::string_view path);

  // Typed text and keys, each followed by a frame.
  void Type(std::string_view utf8);
  void PressKey(engine::Key key);
  // Holds `modifier` while tapping `key` (Ctrl+V).
  void PressChord(engine::Key modifier, engine::Key key);

  void RunFrames(int frames = 1);

 private:
  testing::AssertionResult Reachable(std::string_view path, engine::Vec2& center) const;
  engine::UiInputInjector Injector() const;
  engine::Application& app_;
};

}  // namespace testsupport
