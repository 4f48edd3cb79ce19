/*
 * Switches an entity on and off, registers its components with the scene and resolves child paths.
 * Whether an entity is effectively active is worked out by walking up the transforms, not stored.
 * The scene hears of a switch only when it changes that effective state.
 */
#include "engine/core/Entity.h"

#include <algorithm>

#include "engine/core/Scene.h"

namespace engine {

Entity::Entity(Scene& scene, std::string name)
    : scene_(scene), name_(std::move(name)), transform_(*this) {}

Entity::~Entity() = default;

void Entity::SetLayer(int layer) { layer_ = std::clamp(layer, 0, 31); transform_.Touch(); }

bool Entity::ActiveInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->Parent()) {
    if (!t->Owner().activeSelf_) return false;
  }
  return true;
}

void Entity::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool parentActive = !transform_.Parent() || transform_.Parent()->Owner().ActiveInHierarchy();
  activeSelf_ = active;
  transform_.Touch();
  // Under an inactive parent only the flag changes, since the entity stays effectively inactive
  // either way.
  if (!parentActive || destroyPending_) return;
  if (active) {
    scene_.HierarchyActivated(*this);
  } else {
    scene_.HierarchyDeactivated(*this);
  }
}

void Entity::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.owner_ = this;
  components_.push_back(std::move(component));
  scene_.Register(c);
}

Entity* Entity::FindChild(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* child : transform_.Children()) {
    Entity& go = child->Owner();
    if (go.destroyPending_ || go.name_ != head) continue;
    if (slash == std::string_view::npos) return &go;
    // Siblings may share a name: if the first "a" has no child "b", the loop goes on to the next
    // "a".
    if (Entity* found = go.FindChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

}  // namespace engine
