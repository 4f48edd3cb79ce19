#pragma once
// A named object in a scene: active flag, layer (0–31), transform and components. Objects are
// created and owned by their scene; destruction is deferred to the end of the frame.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class Entity : public Object {
 public:
  Entity(Scene& scene, std::string name);
  ~Entity() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int Layer() const { return layer_; }
  void SetLayer(int layer);
  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  Scene& GetScene() const { return scene_; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);
  bool IsDestroyPending() const { return destroyPending_; }

  // Adds a component; it wakes at once when the object is active (or when the scene build ends).
  // AddWith runs `configure` on it first, like fields set in a scene file.
  template <class T, class... Args>
  T& Add(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  template <class T, class F>
  T& AddWith(F&& configure) {
    auto owned = std::make_unique<T>();
    T& ref = *owned;
    configure(ref);
    Attach(std::move(owned));
    return ref;
  }

  template <class T>
  T* Find() const {
    for (const auto& c : components_) {
      if (c->IsDestroyPending()) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  // The first component that is (or implements) T, as a handle.
  template <class T>
  Ref<T> FindRef() const {
    return RefTo(Find<T>());
  }
  template <class T>
  std::vector<T*> FindAll() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (c->IsDestroyPending()) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  template <class T>
  T& FindOrAdd() {
    if (T* t = Find<T>()) return *t;
    return Add<T>();
  }
  // Depth first, this object included; inactive objects only when asked.
  template <class T>
  T* FindInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindAllInChildren(bool includeInactive = false) const;
  // This object, then its ancestors.
  template <class T>
  T* FindInParents() const;

  // A child by name ("a/b" walks a path), inactive children included.
  Entity* FindChild(std::string_view path) const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

 private:
  friend class Scene;
  friend class Component;
  void Attach(std::unique_ptr<Component> component);

  Scene& scene_;
  std::string name_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool destroyPending_ = false;
  bool dontDestroyOnLoad_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::Find() const {
  return owner_->Find<T>();
}

template <class T>
Ref<T> Component::FindRef() const {
  return owner_->FindRef<T>();
}

template <class T>
T* Entity::FindInChildren(bool includeInactive) const {
  if (!includeInactive && !ActiveInHierarchy()) return nullptr;
  if (T* t = Find<T>()) return t;
  for (Transform* child : transform_.Children()) {
    if (T* t = child->Owner().FindInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Entity::FindAllInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !ActiveInHierarchy()) return out;
  for (T* t : FindAll<T>()) out.push_back(t);
  for (Transform* child : transform_.Children()) {
    for (T* t : child->Owner().FindAllInChildren<T>(includeInactive)) out.push_back(t);
  }
  return out;
}

template <class T>
T* Entity::FindInParents() const {
  for (const Transform* t = &transform_; t; t = t->Parent()) {
    if (T* c = t->Owner().Find<T>()) return c;
  }
  return nullptr;
}

}  // namespace engine
