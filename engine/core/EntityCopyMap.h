#pragma once
// What Scene::Copy knows while it copies: each original object (entity or component) and its
// counterpart in the copy. Clones use it to point their handles into the copy: a handle that
// named something inside the original names its counterpart; any other handle is kept.
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Entity.h"
#include "engine/core/Object.h"

namespace engine {

class EntityCopyMap {
 public:
  void Add(const Object& original, Object& copy) { copies_[&original] = &copy; }
  // The counterpart of `original`, or null when it lies outside what was copied.
  Object* CopyOf(const Object* original) const {
    const auto it = copies_.find(original);
    return it == copies_.end() ? nullptr : it->second;
  }
  std::size_t Count() const { return copies_.size(); }

  // The objects of the tree to copy, taken before the copy adds anything (a copy placed inside
  // its original is not copied again).
  void MarkOriginals(const Entity& root) {
    originals_.insert(&root);
    for (const Transform* child : root.GetTransform().Children()) MarkOriginals(child->Owner());
  }
  bool IsOriginal(const Entity& object) const { return originals_.count(&object) > 0; }

  template <class T>
  Ref<T> Remap(const Ref<T>& ref) const {
    if (!ref) return ref;
    Object* copy = CopyOf(ref.ControlBlock()->object);
    if (!copy) return ref;
    T* mapped = dynamic_cast<T*>(copy);
    return mapped ? Ref<T>::FromAnchor(copy, mapped) : ref;
  }

 private:
  std::unordered_map<const Object*, Object*> copies_;
  std::unordered_set<const Entity*> originals_;
};

}  // namespace engine
