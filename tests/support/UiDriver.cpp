/*
 * Turns player actions into injected input events and the frames needed to deliver them. Actions
 * that take a path first go through Reachable, which either explains why the object cannot be hit
 * or yields the point to use; the matching point-based method then does the work. Mouse, text and
 * key actions run their own frames, while touches leave that to the caller.
 */
#include "tests/support/UiDriver.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/UiInputInjector.h"

namespace testsupport {

using engine::Entity;
using engine::Vec2;

UiDriver::UiDriver(engine::Application& app) : app_(app) { engine::Input::Install(app); }

// Made anew for each call, so a touch begun through one injector is moved and lifted through
// others.
engine::UiInputInjector UiDriver::Injector() const { return engine::UiInputInjector(app_.GetWorld()); }

Entity* UiDriver::Find(std::string_view path) const { return Injector().Find(path); }

std::string UiDriver::PathOf(const Entity& entity) { return engine::UiInputInjector::PathOf(entity); }

std::string UiDriver::Text(std::string_view path) const { return Injector().Text(path); }

bool UiDriver::IsShown(std::string_view path) const { return Injector().IsShown(path); }

bool UiDriver::IsInteractable(std::string_view path) const { return Injector().IsInteractable(path); }

Vec2 UiDriver::CenterOf(std::string_view path) const { return Injector().CenterOf(path); }

std::string UiDriver::WhatIsAt(Vec2 point) const { return Injector().WhatIsAt(point); }

testing::AssertionResult UiDriver::Reachable(std::string_view path, Vec2& center) const {
  const engine::UiReach reach = Injector().Reach(path);
  // The center is written only on success; callers return the failure unchanged, so its reason
  // reaches the test output.
  if (!reach) return testing::AssertionFailure() << reach.reason;
  center = reach.center;
  return testing::AssertionSuccess();
}

testing::AssertionResult UiDriver::Click(std::string_view path) {
  Vec2 center;
  if (auto reachable = Reachable(path, center); !reachable) return reachable;
  ClickAt(center);
  return testing::AssertionSuccess();
}

void UiDriver::ClickAt(Vec2 point) {
  const engine::UiInputInjector injector = Injector();
  injector.PointerDown(point);
  // Press and release get a frame each, so the interface sees the pointer held before it is let
  // go.
  RunFrames(1);
  injector.PointerUp();
  RunFrames(1);
}

testing::AssertionResult UiDriver::Drag(std::string_view path, Vec2 delta, int steps) {
  Vec2 center;
  if (auto reachable = Reachable(path, center); !reachable) return reachable;
  DragAt(center, center + delta, steps);
  return testing::AssertionSuccess();
}

void UiDriver::DragAt(Vec2 from, Vec2 to, int steps) {
  const engine::UiInputInjector injector = Injector();
  injector.PointerDown(from);
  RunFrames(1);
  // Zero or negative counts become one, which keeps the division below valid and still makes the
  // move.
  steps = std::max(steps, 1);
  for (int i = 1; i <= steps; ++i) {
    // Each point is worked out from the start, not from the last one, so rounding does not build
    // up. A 100 pixel drag in 4 steps visits 25, 50, 75 and 100, and takes 6 frames with press and
    // release.
    injector.PointerTo(from + (to - from) * (float(i) / float(steps)));
    RunFrames(1);
  }
  injector.PointerUp();
  RunFrames(1);
}

void UiDriver::TouchDown(int id, Vec2 position) { Injector().TouchDown(id, position); }
void UiDriver::TouchMove(int id, Vec2 position) { Injector().TouchMove(id, position); }
void UiDriver::TouchUp(int id, Vec2 position) { Injector().TouchUp(id, position); }

testing::AssertionResult UiDriver::TouchDownOn(int id, std::string_view path) {
  Vec2 center;
  if (auto reachable = Reachable(path, center); !reachable) return reachable;
  TouchDown(id, center);
  return testing::AssertionSuccess();
}

void UiDriver::Type(std::string_view utf8) {
  Injector().TypeText(utf8);
  RunFrames(1);
}

void UiDriver::PressKey(engine::Key key) {
  const engine::UiInputInjector injector = Injector();
  injector.KeyDown(key);
  RunFrames(1);
  injector.KeyUp(key);
  RunFrames(1);
}

void UiDriver::PressChord(engine::Key modifier, engine::Key key) {
  const engine::UiInputInjector injector = Injector();
  injector.KeyDown(modifier);
  // The modifier goes down first and comes up last, so it is held for the whole tap.
  injector.KeyDown(key);
  RunFrames(1);
  injector.KeyUp(key);
  injector.KeyUp(modifier);
  RunFrames(1);
}

void UiDriver::RunFrames(int frames) { app_.RunFrames(frames); }

}  // namespace testsupport
