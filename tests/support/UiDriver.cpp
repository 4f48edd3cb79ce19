#include "tests/support/UiDriver.h"

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiControl.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiGroup.h"
#include "engine/ui/UiRect.h"

namespace testsupport {

using engine::Entity;
using engine::Vec2;

UiDriver::UiDriver(engine::Application& app) : app_(app) { engine::Input::Install(app); }

Entity* UiDriver::Find(std::string_view path) const {
  engine::World::Scope scope(app_.GetWorld());
  const std::size_t slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  for (Entity* root : app_.GetWorld().GetScene().RootObjects()) {
    if (root->Name() != rootName || root->IsDestroyPending()) continue;
    if (slash == std::string_view::npos) return root;
    if (Entity* found = root->FindChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

std::string UiDriver::PathOf(const Entity& entity) {
  std::string path = entity.Name();
  for (const engine::Transform* t = entity.GetTransform().Parent(); t; t = t->Parent()) {
    path = t->Owner().Name() + "/" + path;
  }
  return path;
}

std::string UiDriver::Text(std::string_view path) const {
  const Entity* entity = Find(path);
  if (!entity) return {};
  if (const auto* label = entity->Find<engine::Label>()) return label->Text();
  const auto* label = entity->FindInChildren<engine::Label>(true);
  return label ? label->Text() : std::string();
}

bool UiDriver::IsShown(std::string_view path) const {
  engine::World::Scope scope(app_.GetWorld());
  const Entity* entity = Find(path);
  if (!entity || !entity->ActiveInHierarchy()) return false;
  const auto* rect = entity->Find<engine::UiRect>();
  if (!rect) return false;
  for (const engine::Transform* t = &entity->GetTransform(); t; t = t->Parent()) {
    if (const auto* canvas = t->Owner().Find<engine::Canvas>(); canvas && !canvas->Enabled()) return false;
  }
  if (!rect->RootCanvas()) return false;
  const engine::UiBox box = rect->ScreenBox();
  const engine::Screen& screen = app_.GetWorld().Slot<engine::Screen>();
  const bool onScreen = box.x < float(screen.Width()) && box.y < float(screen.Height()) && box.x + box.width > 0.0f &&
                        box.y + box.height > 0.0f;
  return box.width > 0.0f && box.height > 0.0f && onScreen && engine::UiGroup::StateOf(*entity).alpha > 0.0f;
}

bool UiDriver::IsInteractable(std::string_view path) const {
  engine::World::Scope scope(app_.GetWorld());
  const Entity* entity = Find(path);
  const auto* control = entity ? entity->Find<engine::UiControl>() : nullptr;
  return control && control->IsInteractable();
}

Vec2 UiDriver::CenterOf(std::string_view path) const {
  engine::World::Scope scope(app_.GetWorld());
  const Entity* entity = Find(path);
  const auto* rect = entity ? entity->Find<engine::UiRect>() : nullptr;
  return rect ? rect->ScreenBox().Center() : Vec2(0.0f);
}

std::string UiDriver::WhatIsAt(Vec2 point) const {
  engine::World::Scope scope(app_.GetWorld());
  const engine::UiEventSystem* events = engine::UiEventSystem::Current();
  if (!events) return "nothing (no event system)";
  const engine::UiHit hit = events->HitAt(point);
  if (!hit) return "nothing";
  const Entity& owner = hit.handlerComponent ? hit.handlerComponent->Owner() : hit.visual->Owner();
  return PathOf(owner);
}

testing::AssertionResult UiDriver::Reachable(std::string_view path, Vec2& center) const {
  engine::World::Scope scope(app_.GetWorld());
  const Entity* entity = Find(path);
  if (!entity) return testing::AssertionFailure() << "no object \"" << path << "\"";
  if (!IsShown(path)) return testing::AssertionFailure() << "\"" << path << "\" is not shown";
  const engine::UiEventSystem* events = engine::UiEventSystem::Current();
  if (!events) return testing::AssertionFailure() << "the scene has no working event system";
  center = CenterOf(path);
  const engine::UiHit hit = events->HitAt(center);
  const Entity* taker = hit.handlerComponent ? &hit.handlerComponent->Owner() : hit ? &hit.visual->Owner() : nullptr;
  // Reached when what took the pointer is the object itself, something drawn inside it, or the
  // control it belongs to (a toggle's checkmark clicks the toggle).
  auto lineage = [entity](const Entity* other) {
    return other && (other->GetTransform().IsChildOf(entity->GetTransform()) ||
                     entity->GetTransform().IsChildOf(other->GetTransform()));
  };
  const bool reached = hit && lineage(&hit.visual->Owner()) && lineage(taker);
  if (!reached) {
    return testing::AssertionFailure() << "\"" << path << "\" is covered at (" << center.x << ", " << center.y
                                       << "): the pointer reaches " << (taker ? PathOf(*taker) : "nothing");
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult UiDriver::Click(std::string_view path) {
  Vec2 center;
  if (auto reachable = Reachable(path, center); !reachable) return reachable;
  ClickAt(center);
  return testing::AssertionSuccess();
}

void UiDriver::ClickAt(Vec2 point) {
  engine::Input& input = app_.GetWorld().Slot<engine::Input>();
  input.MoveMouseTo(point);
  input.Press(engine::MouseButton::Left);
  RunFrames(1);
  input.Release(engine::MouseButton::Left);
  RunFrames(1);
}

testing::AssertionResult UiDriver::Drag(std::string_view path, Vec2 delta, int steps) {
  Vec2 center;
  if (auto reachable = Reachable(path, center); !reachable) return reachable;
  DragAt(center, center + delta, steps);
  return testing::AssertionSuccess();
}

void UiDriver::DragAt(Vec2 from, Vec2 to, int steps) {
  engine::Input& input = app_.GetWorld().Slot<engine::Input>();
  input.MoveMouseTo(from);
  input.Press(engine::MouseButton::Left);
  RunFrames(1);
  steps = std::max(steps, 1);
  for (int i = 1; i <= steps; ++i) {
    input.MoveMouseTo(from + (to - from) * (float(i) / float(steps)));
    RunFrames(1);
  }
  input.Release(engine::MouseButton::Left);
  RunFrames(1);
}

void UiDriver::TouchDown(int id, Vec2 position) { app_.GetWorld().Slot<engine::Input>().TouchDown(id, position); }
void UiDriver::TouchMove(int id, Vec2 position) { app_.GetWorld().Slot<engine::Input>().TouchMove(id, position); }
void UiDriver::TouchUp(int id, Vec2 position) { app_.GetWorld().Slot<engine::Input>().TouchUp(id, position); }

testing::AssertionResult UiDriver::TouchDownOn(int id, std::string_view path) {
  Vec2 center;
  if (auto reachable = Reachable(path, center); !reachable) return reachable;
  TouchDown(id, center);
  return testing::AssertionSuccess();
}

void UiDriver::Type(std::string_view utf8) {
  app_.GetWorld().Slot<engine::Input>().AddText(utf8);
  RunFrames(1);
}

void UiDriver::PressKey(engine::Key key) {
  engine::Input& input = app_.GetWorld().Slot<engine::Input>();
  input.Press(key);
  RunFrames(1);
  input.Release(key);
  RunFrames(1);
}

void UiDriver::PressChord(engine::Key modifier, engine::Key key) {
  engine::Input& input = app_.GetWorld().Slot<engine::Input>();
  input.Press(modifier);
  input.Press(key);
  RunFrames(1);
  input.Release(key);
  input.Release(modifier);
  RunFrames(1);
}

void UiDriver::RunFrames(int frames) { app_.RunFrames(frames); }

}  // namespace testsupport
