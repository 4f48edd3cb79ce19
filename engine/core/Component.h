#pragma once
// Behaviour attached to an entity. The scene calls the lifecycle hooks:
//   OnWake        once, when the component first exists on an active entity (after a scene build
//                 has set every field: builders run with wake-up deferred);
//   OnEnabled     whenever it becomes enabled on an active entity (right after OnWake too);
//   OnStart       once, before its first OnPhysicsStep or OnFrame;
//   OnPhysicsStep every physics step, OnFrame every frame, OnAfterFrame after every frame;
//   OnDisabled    when it stops being enabled and active; OnDestroyed when destroyed (if it woke).
// Within one phase components run by ExecutionOrder(), then creation order.
//
// Copying (Scene::Copy): Clone makes a new, unattached component of the same type holding this
// one's settings (the fields a scene file would set) and nothing else: no event subscribers, no
// runtime state such as a press in progress. The default returns null: the type cannot be
// copied, and the copy leaves it out with a warning. RemapRefs runs on every clone once the
// whole copy exists, so handles that named an object inside the original name its counterpart.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Object.h"
#include "engine/core/Sequence.h"

namespace engine {

class Entity;
class Transform;
class Collider;
class Scene;
class EntityCopyMap;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  Entity& Owner() const { return *owner_; }
  Transform& GetTransform() const;
  Scene& GetScene() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  bool IsAwake() const { return awoken_; }
  bool IsDestroyPending() const { return destroyPending_; }

  virtual int ExecutionOrder() const { return 0; }

  virtual std::unique_ptr<Component> Clone() const { return nullptr; }
  virtual void RemapRefs(const EntityCopyMap& map) { (void)map; }

  // Sibling lookup (defined in Entity.h); FindRef gives the handle.
  template <class T>
  T* Find() const;
  template <class T>
  Ref<T> FindRef() const;

  // Starts a sequence owned by this component: it runs at once up to its first wait, and stops
  // when the component is destroyed or its object deactivated.
  SequenceId StartSequence(Sequence sequence);
  void StopSequence(SequenceId id);
  void StopAllSequences();
  // Calls `action` after `seconds` of scaled game time, unless this component goes first.
  SequenceId Invoke(std::function<void()> action, float seconds);

  // Lifecycle hooks (public so the scene can call them; not for game code).
  virtual void OnWake() {}
  virtual void OnEnabled() {}
  virtual void OnStart() {}
  virtual void OnPhysicsStep() {}
  virtual void OnFrame() {}
  virtual void OnAfterFrame() {}
  virtual void OnDisabled() {}
  virtual void OnDestroyed() {}
  virtual void OnOverlapBegin(Collider& other) {}
  virtual void OnOverlapEnd(Collider& other) {}
  virtual void OnAppPause(bool paused) {}
  virtual void OnAppFocus(bool focused) {}
  virtual void OnAppQuit() {}

 private:
  friend class Entity;
  friend class Scene;
  Entity* owner_ = nullptr;  // the object that owns this component
  std::uint64_t creationIndex_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnabled ran without a matching OnDisabled
  bool destroyPending_ = false;
};

}  // namespace engine
