/*
 * Owns the entities of a world and takes their components through waking, enabling, starting, the
 * loop passes and destruction. Register takes in a new component, WakeUp and Enable deliver its
 * first callbacks and queue it in pendingStart_, and RunStarts makes it eligible for the passes.
 * Destroy only marks; FlushDestroyed later runs the closing callbacks and frees. Flags on the
 * component record which callbacks it has had and are set before the call, so a nested call does
 * not repeat it. Callbacks may add or destroy things, so loops that run them use snapshots or
 * indexes.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <array>
#include <exception>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include <cxxabi.h>

#include "engine/core/EntityCopyMap.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// A callback that throws is logged and the loop goes on, as one broken component must not
// stop the others.
template <class F>
void Guarded(Component& c, const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& ex) {
    Log::Error(std::string(what) + " failed: " + ex.what(), &c);
  } catch (...) {
    Log::Error(std::string(what) + " failed with an unknown error", &c);
  }
}

}  // namespace

Scene::Scene(World& world) : world_(world) {}

Scene::~Scene() { DestroyEverything(false); }

Entity& Scene::CreateEntity(std::string name, Transform* parent) {
  auto owned = std::make_unique<Entity>(*this, std::move(name));
  Entity& go = *owned;
  objects_.push_back(std::move(owned));
  if (parent) go.GetTransform().SetParent(parent, false);
  // A child of an object that is going goes with it.
  if (parent && parent->Owner().destroyPending_) Destroy(go);
  return go;
}

void Scene::Register(Component& component) {
  component.creationIndex_ = nextCreationIndex_++;
  components_.push_back(&component);
  ++componentListEdits_;
  orderDirty_ = true;
  // Added to an object that is going: it goes too, without waking.
  if (component.Owner().destroyPending_) {
    component.destroyPending_ = true;
    return;
  }
  if (buildDepth_ > 0) {
    pendingWake_.push_back(&component);
    return;
  }
  // A component on an inactive object stays asleep until HierarchyActivated reaches it.
  if (component.Owner().ActiveInHierarchy()) WakeUp(component);
}

// Runs OnWake once in a component's life, even when the component itself is disabled. The
// conditions for Enable are read after the callback, because OnWake may switch off or destroy its
// own component or object.
void Scene::WakeUp(Component& c) {
  if (c.awoken_ || c.destroyPending_) return;
  c.awoken_ = true;
  Guarded(c, "OnWake", [&] { c.OnWake(); });
  if (c.enabled_ && c.Owner().ActiveInHierarchy() && !c.destroyPending_) Enable(c);
}

// A component that has not woken goes through WakeUp, which comes back here once awoken_ is set.
// enabledCalled_ keeps OnEnabled and OnDisabled in strict alternation.
void Scene::Enable(Component& c) {
  if (!c.awoken_) {
    if (c.Owner().ActiveInHierarchy()) WakeUp(c);
    return;
  }
  if (c.enabledCalled_ || !c.enabled_ || !c.Owner().ActiveInHierarchy()) return;
  c.enabledCalled_ = true;
  // Switching a component off and on before its first start would otherwise queue it twice.
  if (!c.started_ && std::find(pendingStart_.begin(), pendingStart_.end(), &c) == pendingStart_.end()) {
    pendingStart_.push_back(&c);
  }
  Guarded(c, "OnEnabled", [&] { c.OnEnabled(); });
}

// Does nothing unless OnEnabled was delivered before. An entry in pendingStart_ stays there, and
// RunStarts passes over it if the component is still off.
void Scene::Disable(Component& c) {
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  Guarded(c, "OnDisabled", [&] { c.OnDisabled(); });
}

void Scene::HierarchyActivated(Entity& object) {
  if (!object.ActiveInHierarchy()) return;
  // Snapshot: OnWake may add components. Objects of a few components (pooled effects that are
  // switched on and off all the time) take it on the stack.
  constexpr std::size_t InlineSnapshot = 8;
  std::array<Component*, InlineSnapshot> inlineList{};
  std::vector<Component*> heapList;
  const std::size_t count = object.components_.size();
  if (count > InlineSnapshot) heapList.resize(count);
  Component** list = count > InlineSnapshot ? heapList.data() : inlineList.data();
  for (std::size_t i = 0; i < count; ++i) list[i] = object.components_[i].get();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = list[i];
    // Components registered during the build wait in pendingWake_ for the outermost BuildScope to
    // end, so their fields can still be set.
    if (buildDepth_ > 0 && !c->awoken_) continue;
    if (!c->awoken_) {
      WakeUp(*c);
    } else {
      Enable(*c);
    }
  }
  // Copied because the callbacks below may reparent or add children. A child switched off by its
  // own flag stays inactive together with everything under it.
  std::vector<Transform*> children = object.GetTransform().Children();
  for (Transform* child : children) {
    if (child->Owner().activeSelf_) HierarchyActivated(child->Owner());
  }
}

void Scene::HierarchyDeactivated(Entity& object) {
  // By index: OnDisabled may add components.
  for (std::size_t i = 0; i < object.components_.size(); ++i) Disable(*object.components_[i]);
  std::vector<Transform*> children = object.GetTransform().Children();
  for (Transform* child : children) {
    if (child->Owner().activeSelf_) HierarchyDeactivated(child->Owner());
  }
}

namespace {

std::string TypeName(const Component& c) {
  const char* raw = typeid(c).name();
  int status = 0;
  // The demangled text is allocated with malloc, so it is released with free, which accepts null
  // when demangling failed.
  char* readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : raw;
  std::free(readable);
  return name;
}

}  // namespace

// Works in three steps: build all entities and clones, redirect the clones' references, then
// attach them. Remapping must wait until the map is complete, since a component on the root may
// refer to one on a child that is copied later. The build scope keeps the attached clones from
// waking before the whole tree is in place.
Entity& Scene::Copy(const Entity& original, Transform* parent) {
  BuildScope build(*this);
  EntityCopyMap map;
  map.MarkOriginals(original);
  std::vector<std::pair<Entity*, std::unique_ptr<Component>>> clones;
  Entity& root = CopyTree(original, parent, map, clones);
  for (auto& [owner, clone] : clones) clone->RemapRefs(map);
  for (auto& [owner, clone] : clones) owner->Attach(std::move(clone));
  return root;
}

Entity& Scene::CopyTree(const Entity& original, Transform* parent, EntityCopyMap& map,
                        std::vector<std::pair<Entity*, std::unique_ptr<Component>>>& clones) {
  Entity& copy = CreateEntity(original.Name(), parent);
  map.Add(original, copy);
  // Set directly, without activation callbacks; the copy has no cloned components yet, as they are
  // attached only after the whole tree exists.
  copy.activeSelf_ = original.activeSelf_;
  copy.layer_ = original.layer_;
  const Transform& from = original.GetTransform();
  Transform& to = copy.GetTransform();
  to.SetLocalPosition(from.LocalPosition());
  to.SetLocalRotation(from.LocalRotation());
  to.SetLocalScale(from.LocalScale());
  for (const auto& component : original.Components()) {
    if (component->IsDestroyPending()) continue;
    std::unique_ptr<Component> clone = component->Clone();
    if (!clone) {
      Log::Warning("Copy of \"" + original.Name() + "\" leaves out a " + TypeName(*component) +
                       ", which cannot be copied",
                   &original);
      continue;
    }
    clone->enabled_ = component->enabled_;
    map.Add(*component, *clone);
    clones.emplace_back(&copy, std::move(clone));
  }
  // Children as they were before the copy began: a copy placed inside the original is not
  // copied again.
  const std::vector<Transform*> children = from.Children();
  for (Transform* child : children) {
    if (child->Owner().IsDestroyPending() || !map.IsOriginal(child->Owner())) continue;
    CopyTree(child->Owner(), &to, map, clones);
  }
  return copy;
}

Scene::BuildScope::BuildScope(Scene& scene) : scene_(scene) { ++scene_.buildDepth_; }

Scene::BuildScope::~BuildScope() {
  // Only the outermost scope wakes anything: with two nested scopes the inner end lowers the depth
  // from 2 to 1 and returns.
  if (--scene_.buildDepth_ > 0) return;
  // Wake everything the build added, in creation order; components added while waking wake
  // at once (they are not deferred any more).
  std::vector<Component*> pending;
  // Taken out first, so that a callback opening a build of its own fills and drains pendingWake_
  // without disturbing this loop.
  pending.swap(scene_.pendingWake_);
  for (Component* c : pending) {
    if (c->Owner().ActiveInHierarchy()) scene_.WakeUp(*c);
  }
}

// Marks the object, its components and its whole subtree, without running callbacks or freeing
// memory. Queries skip them from this moment, while pointers to them stay valid until
// FlushDestroyed.
void Scene::Destroy(Entity& object) {
  if (object.destroyPending_) return;
  object.destroyPending_ = true;
  for (auto& c : object.components_) c->destroyPending_ = true;
  destroyQueued_ = true;
  for (Transform* child : object.GetTransform().Children()) Destroy(child->Owner());
}

void Scene::Destroy(Component& component) {
  if (component.destroyPending_) return;
  component.destroyPending_ = true;
  destroyQueued_ = true;
}

void Scene::KeepAcrossScenes(Entity& object) {
  Entity* root = &object;
  while (root->GetTransform().Parent()) root = &root->GetTransform().Parent()->Owner();
  // The flag goes on the root because DestroyEverything starts from roots and takes whole trees:
  // keeping a grandchild keeps its parent, its grandparent and all their other children.
  root->dontDestroyOnLoad_ = true;
}

bool Scene::Visible(const Component& c, bool includeInactive) {
  if (c.destroyPending_) return false;
  if (includeInactive) return true;
  return c.enabled_ && c.owner_->ActiveInHierarchy();
}

// Objects are searched in creation order, so the oldest active one wins when several share a name.
Entity* Scene::Find(std::string_view name) const {
  for (const auto& go : objects_) {
    if (!go->destroyPending_ && go->Name() == name && go->ActiveInHierarchy()) return go.get();
  }
  return nullptr;
}

std::vector<Entity*> Scene::RootObjects() const {
  std::vector<Entity*> out;
  for (const auto& go : objects_) {
    if (!go->GetTransform().Parent() && !go->destroyPending_) out.push_back(go.get());
  }
  return out;
}

// Sorts again only after a component has joined or left. While orderDirty_ is set, ordered_ may
// hold pointers to freed components, so it must be read through here. Lower execution orders come
// first: orders 0, -10, 0 in creation order run as second, first, third.
const std::vector<Component*>& Scene::Ordered() {
  if (orderDirty_) {
    ordered_ = components_;
    std::stable_sort(ordered_.begin(), ordered_.end(), [](const Component* a, const Component* b) {
      const int oa = a->ExecutionOrder();
      const int ob = b->ExecutionOrder();
      if (oa != ob) return oa < ob;
      return a->creationIndex_ < b->creationIndex_;
    });
    orderDirty_ = false;
  }
  return ordered_;
}

void Scene::RunStarts() {
  // Repeats until nothing is queued, so components enabled by an OnStart get their own OnStart in
  // the same call.
  while (!pendingStart_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStart_);
    std::stable_sort(batch.begin(), batch.end(), [](const Component* a, const Component* b) {
      if (a->ExecutionOrder() != b->ExecutionOrder()) return a->ExecutionOrder() < b->ExecutionOrder();
      return a->creationIndex_ < b->creationIndex_;
    });
    for (Component* c : batch) {
      // A component switched off and on while its batch runs is queued a second time, since Enable
      // looks only at pendingStart_; started_ keeps OnStart to one call.
      if (c->started_ || c->destroyPending_) continue;
      if (!c->IsActiveAndEnabled()) continue;  // queued again when next enabled
      c->started_ = true;
      Guarded(*c, "OnStart", [&] { c->OnStart(); });
    }
  }
}

template <class F>
void Scene::RunPass(F&& call) {
  // A snapshot: components added during the pass run from the next pass on. Each nesting level
  // keeps its own buffer, reused from pass to pass, so a steady scene allocates nothing here.
  if (passDepth_ == passSnapshots_.size()) passSnapshots_.emplace_back();
  std::vector<Component*>& list = passSnapshots_[passDepth_];
  const std::vector<Component*>& ordered = Ordered();
  list.assign(ordered.begin(), ordered.end());
  // The depth rises once the snapshot is taken and falls on every way out. A broadcast sent from
  // OnFrame thus fills passSnapshots_[1] while the outer pass goes on reading passSnapshots_[0].
  struct Level {
    std::size_t& depth;
    explicit Level(std::size_t& d) : depth(d) { ++depth; }
    ~Level() { --depth; }
  } level(passDepth_);
  for (Component* c : list) {
    // Checked at the moment of the call, so a component disabled or destroyed by an earlier one in
    // the same pass is skipped.
    if (c->destroyPending_ || !c->started_ || !c->enabledCalled_) continue;
    call(*c);
  }
}

void Scene::RunFixedUpdate() {
  RunPass([](Component& c) { Guarded(c, "OnPhysicsStep", [&] { c.OnPhysicsStep(); }); });
}
void Scene::RunUpdate() {
  RunPass([](Component& c) { Guarded(c, "OnFrame", [&] { c.OnFrame(); }); });
}
void Scene::RunLateUpdate() {
  RunPass([](Component& c) { Guarded(c, "OnAfterFrame", [&] { c.OnAfterFrame(); }); });
}

void Scene::BroadcastPause(bool paused) {
  RunPass([paused](Component& c) { Guarded(c, "OnAppPause", [&] { c.OnAppPause(paused); }); });
}
void Scene::BroadcastFocus(bool focused) {
  RunPass([focused](Component& c) { Guarded(c, "OnAppFocus", [&] { c.OnAppFocus(focused); }); });
}
void Scene::BroadcastQuit() {
  RunPass([](Component& c) { Guarded(c, "OnAppQuit", [&] { c.OnAppQuit(); }); });
}

// Runs the closing callbacks, then removes the component from the scene's lists; the caller frees
// it. The lists are cleaned last so that nothing a callback queued for this component survives.
// One that never woke gets no OnDestroyed.
void Scene::DestroyComponentNow(Component& c) {
  if (c.enabledCalled_) Disable(c);
  if (c.awoken_) Guarded(c, "OnDestroyed", [&] { c.OnDestroyed(); });
  components_.erase(std::remove(components_.begin(), components_.end(), &c), components_.end());
  ++componentListEdits_;
  pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), &c), pendingStart_.end());
  pendingWake_.erase(std::remove(pendingWake_.begin(), pendingWake_.end(), &c), pendingWake_.end());
  orderDirty_ = true;
}

void Scene::DestroyNow(Entity& object) {
  // Children first, so that a parent's OnDestroyed still sees a consistent hierarchy above it.
  // Each one unlinks itself; children created by the callbacks go too (no dangling parent).
  const auto& children = object.GetTransform().Children();
  // children refers to the live list: each nested DestroyNow detaches its object from the parent,
  // which shortens the list and ends the loop.
  auto destroyChildren = [&] {
    while (!children.empty()) DestroyNow(children.front()->Owner());
  };
  destroyChildren();
  // By index: OnDestroyed may add components to its own object.
  for (std::size_t i = 0; i < object.components_.size(); ++i) DestroyComponentNow(*object.components_[i]);
  destroyChildren();
  object.GetTransform().DetachFromParent();
  object.components_.clear();
  auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto& p) { return p.get() == &object; });
  // This frees the entity, so object must not be used afterwards.
  if (it != objects_.end()) objects_.erase(it);
}

void Scene::FlushDestroyed() {
  while (destroyQueued_) {
    // Cleared before the work, so that a Destroy made by a callback sets it again and brings
    // another round.
    destroyQueued_ = false;
    // Components destroyed on their own. By index: OnDisabled and OnDestroyed may create objects.
    for (std::size_t o = 0; o < objects_.size(); ++o) {
      // Entities are held by pointer and stay in place when objects_ grows, so go and its
      // component list survive callbacks that create objects.
      Entity* go = objects_[o].get();
      if (go->destroyPending_) continue;
      auto& list = go->components_;
      for (std::size_t i = 0; i < list.size();) {
        if (list[i]->destroyPending_) {
          DestroyComponentNow(*list[i]);
          // The index stays put because the next component slides into this slot: removing slot 1
          // of three leaves the former slot 2 to be looked at next.
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          ++i;
        }
      }
    }
    // Whole objects, topmost pending first.
    for (;;) {
      // The search starts over after each victim, since DestroyNow removes entries from objects_
      // and its callbacks may add some.
      Entity* victim = nullptr;
      for (auto& go : objects_) {
        if (!go->destroyPending_) continue;
        Transform* parent = go->GetTransform().Parent();
        if (parent && parent->Owner().destroyPending_) continue;
        victim = go.get();
        break;
      }
      if (!victim) break;
      DestroyNow(*victim);
    }
  }
}

void Scene::DestroyEverything(bool keepPersistent) {
  // Destroy only marks, so objects_ does not change during this loop.
  for (auto& go : objects_) {
    if (keepPersistent && go->dontDestroyOnLoad_) continue;
    if (!go->GetTransform().Parent()) Destroy(*go);
  }
  FlushDestroyed();
  // Objects created by callbacks during the flush were not marked above and may still be here; on
  // full teardown they are released too.
  if (!keepPersistent) {
    objects_.clear();
    components_.clear();
    ++componentListEdits_;
    ordered_.clear();
    pendingStart_.clear();
    pendingWake_.clear();
  }
}

void Scene::Load(std::string name) {
  DestroyEverything(true);
  // Renamed after the teardown, so closing callbacks still see the old scene's name.
  name_ = std::move(name);
}

}  // namespace engine
