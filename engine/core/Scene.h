#pragma once
// The objects of one world. There is one Scene per world; loading another scene (SceneLoader)
// destroys every object not kept with KeepAcrossScenes and runs the new scene's builder.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Entity.h"

namespace engine {

class World;
class EntityCopyMap;

class Scene {
 public:
  explicit Scene(World& world);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  World& GetWorld() const { return world_; }
  const std::string& Name() const { return name_; }

  Entity& CreateEntity(std::string name, Transform* parent = nullptr);
  // Deferred to the end of the frame; children go with their parent.
  void Destroy(Entity& object);
  void Destroy(Component& component);
  void KeepAcrossScenes(Entity& object);

  // A copy of `original` and everything under it, placed under `parent` (a root when null) with
  // the same local pose, names, layers and active flags. Each component is copied through its
  // Clone (see Component.h): settings only, never event subscribers; handles into the original
  // point into the copy. Components that cannot be copied are left out, with one warning each.
  // The copy's components wake together once it is complete (later, inside a scene build).
  Entity& Copy(const Entity& original, Transform* parent = nullptr);

  // While a BuildScope lives, components added to active objects wake only when it ends, so
  // that a builder can set their fields first (as a scene file would).
  class BuildScope {
   public:
    explicit BuildScope(Scene& scene);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Scene& scene_;
  };

  // Object queries. Inactive objects are skipped unless asked for; pending destroys are skipped.
  template <class T>
  T* FindFirst(bool includeInactive = false) const {
    for (Component* c : components_) {
      if (!Visible(*c, includeInactive)) continue;
      if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
  }
  template <class T>
  Ref<T> FindFirstRef(bool includeInactive = false) const {
    return RefTo(FindFirst<T>(includeInactive));
  }
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const {
    std::vector<T*> out;
    FindAll(out, includeInactive);
    return out;
  }
  // The same into `out` (cleared first, its storage reused): for code that runs every frame.
  template <class T>
  void FindAll(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    for (Component* c : components_) {
      if (!Visible(*c, includeInactive)) continue;
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
  }
  // First active object with this name.
  Entity* Find(std::string_view name) const;
  std::vector<Entity*> RootObjects() const;
  std::size_t ObjectCount() const { return objects_.size(); }
  // Raised by every change of any transform in the scene, so that a system holding copies of
  // poses (the physics world) can tell at a glance that none moved.
  std::uint64_t TransformEdits() const { return transformEdits_; }
  // Raised whenever a component joins or leaves the scene, so that a lookup run every frame can
  // keep what it found until the scene's make-up changes.
  std::uint64_t ComponentListEdits() const { return componentListEdits_; }
  // Whether the queries above would return this component (enabled, its object active, not
  // going; inactive ones too when asked).
  static bool Findable(const Component& c, bool includeInactive = false) { return Visible(c, includeInactive); }

  // Loop passes, called by Application.
  void RunStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void FlushDestroyed();
  void BroadcastPause(bool paused);
  void BroadcastFocus(bool focused);
  void BroadcastQuit();
  void Load(std::string name);  // called by SceneLoader: clears, then the builder runs

 private:
  friend class Entity;
  friend class Component;
  friend class Transform;
  void Register(Component& component);
  void WakeUp(Component& component);
  void Enable(Component& component);
  void Disable(Component& component);
  void HierarchyActivated(Entity& object);
  void HierarchyDeactivated(Entity& object);
  void DestroyNow(Entity& object);
  Entity& CopyTree(const Entity& original, Transform* parent, EntityCopyMap& map,
                   std::vector<std::pair<Entity*, std::unique_ptr<Component>>>& clones);
  void DestroyComponentNow(Component& component);
  void DestroyEverything(bool keepPersistent);
  const std::vector<Component*>& Ordered();
  static bool Visible(const Component& c, bool includeInactive);
  template <class F>
  void RunPass(F&& call);

  World& world_;
  std::string name_;
  std::vector<std::unique_ptr<Entity>> objects_;
  std::vector<Component*> components_;  // creation order; owned by their objects
  std::uint64_t componentListEdits_ = 0;
  std::vector<Component*> ordered_;
  // One snapshot of ordered_ per pass in progress (a broadcast may run inside a pass); a deque so
  // that a nested pass adding a level leaves the outer snapshots where they are.
  std::deque<std::vector<Component*>> passSnapshots_;
  std::size_t passDepth_ = 0;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> pendingWake_;
  bool orderDirty_ = false;
  bool destroyQueued_ = false;
  int buildDepth_ = 0;
  std::uint64_t nextCreationIndex_ = 1;
  std::uint64_t transformEdits_ = 0;
};

}  // namespace engine
