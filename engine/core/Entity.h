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
  // AddComponentWith runs `configure` on it first, like fields set in a scene file.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  template <class T, class F>
  T& AddComponentWith(F&& configure) {
    auto owned = std::make_unique<T>();
    T& ref = *owned;
    configure(ref);
    Attach(std::move(owned));
    return ref;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (c->IsDestroyPending()) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (c->IsDestroyPending()) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  template <class T>
  T& GetOrAddComponent() {
    if (T* t = GetComponent<T>()) return *t;
    return AddComponent<T>();
  }
  // Depth first, this object included; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  // This object, then its ancestors.
  template <class T>
  T* GetComponentInParent() const;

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
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}

template <class T>
T* Entity::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !ActiveInHierarchy()) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.Children()) {
    if (T* t = child->Owner().GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Entity::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !ActiveInHierarchy()) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Transform* child : transform_.Children()) {
    for (T* t : child->Owner().GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  }
  return out;
}

template <class T>
T* Entity::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->Parent()) {
    if (T* c = t->Owner().GetComponent<T>()) return c;
  }
  return nullptr;
}

}  // namespace engine
