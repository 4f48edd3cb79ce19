#pragma once
// Reaches a world's user interface from outside, the way a player would: objects are named by
// path from a root object ("Canvas/SafeArea/PlayButton") or, for buttons and fields, by the text
// they show; pointer presses, keys and typed text go in as raw events on the world's Input, so
// the real event system decides what they reach (disabled or covered controls ignore them).
// The app's scripted control and the tests' driver both stand on it; it never advances frames.
//
// Every query takes the world given at construction as the current one for its duration.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Key.h"

namespace engine {

class Entity;
class World;

// Where a pointer must go to reach an object, or why it cannot (`reason` empty: reachable).
struct UiReach {
  Vec2 center{0.0f};
  std::string reason;
  explicit operator bool() const { return reason.empty(); }
};

class UiInputInjector {
 public:
  explicit UiInputInjector(World& world) : world_(world) {}

  // A root object's name, then child names; inactive objects are found too. Null when absent.
  Entity* Find(std::string_view path) const;
  // The path when it names an object, else the shown control (button, toggle or field) with a
  // shown label (a field's placeholder too) that reads exactly `text` (whole, or its first
  // line), ignoring letter case; null when none or when several do.
  Entity* FindByPathOrText(std::string_view pathOrText) const;
  static std::string PathOf(const Entity& entity);

  // The text of the label on the object, or of the first label under it; empty if none.
  std::string Text(std::string_view path) const;
  static std::string TextOf(const Entity& entity);
  // Active under enabled canvases, with a rectangle of some area at least partly on the screen,
  // and not faded out by its groups.
  bool IsShown(std::string_view path) const;
  bool IsShown(const Entity& entity) const;
  // Its control can be used (its flag, the groups above, active).
  bool IsInteractable(std::string_view path) const;
  static bool IsInteractable(const Entity& entity);
  // Centre of its rectangle on the screen, pixels from the bottom-left.
  Vec2 CenterOf(std::string_view path) const;
  // The path of what a pointer at this point would reach ("nothing" when no hit target).
  std::string WhatIsAt(Vec2 screenPoint) const;
  // Whether a pointer at the object's centre reaches it (not missing, hidden or covered).
  UiReach Reach(std::string_view path) const;
  UiReach Reach(const Entity& entity) const;

  // The shown controls of the scene (buttons, toggles, fields), in scene order.
  std::vector<Entity*> ShownControls() const;

  // Raw events, delivered by the next frame's input step.
  void PointerTo(Vec2 screenPoint) const;
  void PointerDown(Vec2 screenPoint) const;
  // Releases where the pointer is (a move there first would count as a drag).
  void PointerUp() const;
  void TouchDown(int id, Vec2 position) const;
  void TouchMove(int id, Vec2 position) const;
  void TouchUp(int id, Vec2 position) const;
  void KeyDown(Key key) const;
  void KeyUp(Key key) const;
  void TypeText(std::string_view utf8) const;

 private:
  World& world_;
};

// A key by the name scripts use: "Enter", "Escape", "Backspace", "Tab", "Space", "Delete",
// arrows ("Left", "LeftArrow" ...), "F1".."F12", a letter or a digit; any letter case.
// Key::None when unknown.
Key KeyByName(std::string_view name);

}  // namespace engine
