/*
 * Looks objects up in the scene, judges whether a pointer could get to them, and queues raw events
 * on the world's Input. Lookups start in Find, which walks names, and fall back to the labels of
 * ShownControls. Reach builds on IsShown and then asks the event system for a real hit test at the
 * object's centre, so its answer follows the same rules as a press. The usual order is to find,
 * check Reach, and send PointerDown at the returned centre, with frames run by the caller in
 * between.
 */
#include "engine/ui/UiInputInjector.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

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

namespace engine {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Works byte by byte. The casts matter for UTF-8 text: its bytes above 127 can be negative as
    // char, which std::tolower does not accept.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Reached when what took the pointer is the object itself, something drawn inside it, or the
// control it belongs to (a toggle's checkmark clicks the toggle).
bool SameLineage(const Entity& entity, const Entity* other) {
  return other && (other->GetTransform().IsChildOf(entity.GetTransform()) ||
                   entity.GetTransform().IsChildOf(other->GetTransform()));
}

// Any label the control shows (a field's placeholder too) reads `text`, whole or its first line.
bool ReadsAs(const Entity& control, std::string_view text) {
  std::vector<Label*> labels = control.FindAllInChildren<Label>(false);
  if (auto* own = control.Find<Label>()) labels.insert(labels.begin(), own);
  for (const Label* label : labels) {
    if (!label->Enabled()) continue;
    const std::string& shown = label->Text();
    // Without a line break find gives npos and the first line is the whole text. A label
    // "Play\nLevel 3" answers to "play" as well as to its full text.
    const std::string_view firstLine = std::string_view(shown).substr(0, shown.find('\n'));
    if (SameIgnoringCase(shown, text) || SameIgnoringCase(firstLine, text)) return true;
  }
  return false;
}

// Goes depth first with parents before children, which gives the scene order. An inactive or dying
// object ends the walk there, so nothing under it is collected.
void CollectControls(const Entity& entity, std::vector<Entity*>& out) {
  if (!entity.ActiveInHierarchy() || entity.IsDestroyPending()) return;
  if (entity.Find<UiControl>()) out.push_back(const_cast<Entity*>(&entity));
  for (const Transform* child : entity.GetTransform().Children()) CollectControls(child->Owner(), out);
}

}  // namespace

// Root names need not be unique: when the rest of the path is not found under one root, the next
// root of that name is tried. A path without a slash gives the first matching root.
Entity* UiInputInjector::Find(std::string_view path) const {
  World::Scope scope(world_);
  const std::size_t slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  for (Entity* root : world_.GetScene().RootObjects()) {
    if (root->Name() != rootName || root->IsDestroyPending()) continue;
    if (slash == std::string_view::npos) return root;
    if (Entity* found = root->FindChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

Entity* UiInputInjector::FindByPathOrText(std::string_view pathOrText) const {
  // A path wins over text, so a root object named "Play" hides a button that reads "Play".
  if (Entity* byPath = Find(pathOrText)) return byPath;
  World::Scope scope(world_);
  Entity* match = nullptr;
  for (Entity* control : ShownControls()) {
    if (!ReadsAs(*control, pathOrText)) continue;
    if (match) return nullptr;  // ambiguous: a script must name the path
    match = control;
  }
  return match;
}

std::string UiInputInjector::PathOf(const Entity& entity) {
  std::string path = entity.Name();
  for (const Transform* t = entity.GetTransform().Parent(); t; t = t->Parent()) path = t->Owner().Name() + "/" + path;
  return path;
}

std::string UiInputInjector::Text(std::string_view path) const {
  const Entity* entity = Find(path);
  // An absent object and one without a label both give an empty string; call Find to tell them
  // apart.
  return entity ? TextOf(*entity) : std::string();
}

std::string UiInputInjector::TextOf(const Entity& entity) {
  if (const auto* label = entity.Find<Label>()) return label->Text();
  const auto* label = entity.FindInChildren<Label>(true);
  return label ? label->Text() : std::string();
}

bool UiInputInjector::IsShown(std::string_view path) const {
  const Entity* entity = Find(path);
  return entity && IsShown(*entity);
}

// Checks run from the object outwards: active, has a rectangle, no disabled canvas on the way up,
// a root canvas, then area, screen overlap and group alpha. Being covered by something else does
// not count here; that is for Reach.
bool UiInputInjector::IsShown(const Entity& entity) const {
  World::Scope scope(world_);
  if (!entity.ActiveInHierarchy()) return false;
  const auto* rect = entity.Find<UiRect>();
  if (!rect) return false;
  for (const Transform* t = &entity.GetTransform(); t; t = t->Parent()) {
    if (const auto* canvas = t->Owner().Find<Canvas>(); canvas && !canvas->Enabled()) return false;
  }
  if (!rect->RootCanvas()) return false;
  const UiBox box = rect->ScreenBox();
  const Screen& screen = world_.Slot<Screen>();
  // Touching an edge is not enough: on a screen 800 wide, a box at x = 790 overlaps but one at x =
  // 800 does not, nor does one whose right edge is at 0.
  const bool onScreen = box.x < float(screen.Width()) && box.y < float(screen.Height()) && box.x + box.width > 0.0f &&
                        box.y + box.height > 0.0f;
  return box.width > 0.0f && box.height > 0.0f && onScreen && UiGroup::StateOf(entity).alpha > 0.0f;
}

bool UiInputInjector::IsInteractable(std::string_view path) const {
  World::Scope scope(world_);
  const Entity* entity = Find(path);
  return entity && IsInteractable(*entity);
}

bool UiInputInjector::IsInteractable(const Entity& entity) {
  const auto* control = entity.Find<UiControl>();
  // An object without a control of its own counts as not usable, even if it lies inside one.
  return control && control->IsInteractable();
}

// Gives (0, 0) for a missing object or one without a rectangle, which is also a real screen
// corner. The centre is not checked for being visible, so use Reach before pressing there.
Vec2 UiInputInjector::CenterOf(std::string_view path) const {
  World::Scope scope(world_);
  const Entity* entity = Find(path);
  const auto* rect = entity ? entity->Find<UiRect>() : nullptr;
  return rect ? rect->ScreenBox().Center() : Vec2(0.0f);
}

std::string UiInputInjector::WhatIsAt(Vec2 point) const {
  World::Scope scope(world_);
  const UiEventSystem* events = UiEventSystem::Current();
  if (!events) return "nothing (no event system)";
  const UiHit hit = events->HitAt(point);
  if (!hit) return "nothing";
  // The handler is named in preference to the visual struck, so a point on a button's caption
  // reports the button when the button takes the press.
  const Entity& owner = hit.handlerComponent ? hit.handlerComponent->Owner() : hit.visual->Owner();
  return PathOf(owner);
}

UiReach UiInputInjector::Reach(std::string_view path) const {
  const Entity* entity = Find(path);
  if (!entity) return UiReach{.center = Vec2(0.0f), .reason = "no object \"" + std::string(path) + "\""};
  return Reach(*entity);
}

// The reasons are tested in order, and the first that applies is reported. Only the centre is
// probed: an object covered there is refused even if its edges are free.
UiReach UiInputInjector::Reach(const Entity& entity) const {
  World::Scope scope(world_);
  const std::string path = PathOf(entity);
  if (!IsShown(entity)) return UiReach{.center = Vec2(0.0f), .reason = "\"" + path + "\" is not shown"};
  const UiEventSystem* events = UiEventSystem::Current();
  if (!events) return UiReach{.center = Vec2(0.0f), .reason = "the scene has no working event system"};
  // Cannot be null: IsShown has already refused objects without a UiRect.
  const auto* rect = entity.Find<UiRect>();
  const Vec2 center = rect->ScreenBox().Center();
  const UiHit hit = events->HitAt(center);
  const Entity* taker = hit.handlerComponent ? &hit.handlerComponent->Owner() : hit ? &hit.visual->Owner() : nullptr;
  // The visual struck and its taker must both be related to the object. A sibling lying over a
  // toggle's checkmark may lead to the same toggle, yet the checkmark itself is covered.
  if (hit && SameLineage(entity, &hit.visual->Owner()) && SameLineage(entity, taker)) return UiReach{.center = center, .reason = {}};
  return UiReach{.center = center,
                 .reason = "\"" + path + "\" is covered at (" + std::to_string(center.x) + ", " + std::to_string(center.y) +
                           "): the pointer reaches " + (taker ? PathOf(*taker) : std::string("nothing"))};
}

std::vector<Entity*> UiInputInjector::ShownControls() const {
  World::Scope scope(world_);
  std::vector<Entity*> all;
  for (Entity* root : world_.GetScene().RootObjects()) CollectControls(*root, all);
  // The collection has only dropped inactive and dying objects; this removes those off screen,
  // without area, under a disabled canvas or faded out. The order is kept.
  std::erase_if(all, [this](const Entity* e) { return !IsShown(*e); });
  return all;
}

void UiInputInjector::PointerTo(Vec2 point) const { world_.Slot<Input>().MoveMouseTo(point); }

void UiInputInjector::PointerDown(Vec2 point) const {
  Input& input = world_.Slot<Input>();
  // The move comes first so that the press happens at this point and not where the mouse was.
  input.MoveMouseTo(point);
  input.Press(MouseButton::Left);
}

void UiInputInjector::PointerUp() const { world_.Slot<Input>().Release(MouseButton::Left); }

// The id ties a finger's down, moves and up together, so use the same one until TouchUp and
// different ones for fingers held at once.
void UiInputInjector::TouchDown(int id, Vec2 position) const { world_.Slot<Input>().TouchDown(id, position); }
void UiInputInjector::TouchMove(int id, Vec2 position) const { world_.Slot<Input>().TouchMove(id, position); }
void UiInputInjector::TouchUp(int id, Vec2 position) const { world_.Slot<Input>().TouchUp(id, position); }
void UiInputInjector::KeyDown(Key key) const { world_.Slot<Input>().Press(key); }
void UiInputInjector::KeyUp(Key key) const { world_.Slot<Input>().Release(key); }
// Adds text only and presses no keys; Enter or Backspace need KeyDown and KeyUp.
void UiInputInjector::TypeText(std::string_view utf8) const { world_.Slot<Input>().AddText(utf8); }

Key KeyByName(std::string_view name) {
  // Several names may share a key, such as "Back" and "Escape". The array size must equal the
  // number of entries: a spare slot would hold an empty name, and an empty input would match it.
  static constexpr std::array<std::pair<std::string_view, Key>, 20> Named{{
      {"Enter", Key::Enter},         {"Return", Key::Enter},          {"Escape", Key::Escape},
      {"Esc", Key::Escape},          {"Back", Key::Escape},           {"Backspace", Key::Backspace},
      {"Tab", Key::Tab},             {"Space", Key::Space},           {"Delete", Key::Delete},
      {"Left", Key::LeftArrow},      {"LeftArrow", Key::LeftArrow},   {"Right", Key::RightArrow},
      {"RightArrow", Key::RightArrow}, {"Up", Key::UpArrow},          {"UpArrow", Key::UpArrow},
      {"Down", Key::DownArrow},      {"DownArrow", Key::DownArrow},   {"Shift", Key::LeftShift},
      {"Ctrl", Key::LeftCtrl},       {"Alt", Key::LeftAlt},
  }};
  for (const auto& [text, key] : Named) {
    if (SameIgnoringCase(text, name)) return key;
  }
  if (name.size() == 1) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    // Relies on the letters standing in alphabetical order without gaps in Key, as the digits and
    // function keys must too: 'c' gives Key::A + 2.
    if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
    if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Digit0) + (c - '0'));
  }
  if ((name.size() == 2 || name.size() == 3) && (name[0] == 'F' || name[0] == 'f')) {
    // Reads the one or two digits after the F: "f12" gives 12 and so Key::F1 + 11, while "F0" and
    // "F13" fall through to Key::None. A lone "F" was already taken as a letter.
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return Key::None;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 12) return static_cast<Key>(static_cast<int>(Key::F1) + (n - 1));
  }
  return Key::None;
}

}  // namespace engine
