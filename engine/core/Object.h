#pragma once
// Base of everything that lives in a scene, and the weak handle that refers to it.
#include <memory>
#include <type_traits>

namespace engine {

class Object;

// Shared by an object and every handle to it; the object clears it when it goes.
struct ObjectControl {
  Object* object = nullptr;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::shared_ptr<ObjectControl>& Control() const { return control_; }

 private:
  std::shared_ptr<ObjectControl> control_;
};

// A weak handle: reads empty once the object it names has been destroyed. T may be an
// interface the object implements; the handle keeps the object's own control block.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<Object, U> && std::is_convertible_v<U*, T*>>>
  Ref(U* object) : control_(object ? object->Control() : nullptr), pointer_(object) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : control_(other.ControlBlock()), pointer_(other.Unchecked()) {}

  // A handle to `pointer`, alive exactly as long as `anchor` (the object that implements it).
  static Ref FromAnchor(const Object* anchor, T* pointer) {
    Ref r;
    if (anchor && pointer) {
      r.control_ = anchor->Control();
      r.pointer_ = pointer;
    }
    return r;
  }

  T* Get() const { return control_ && control_->object ? pointer_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() {
    control_.reset();
    pointer_ = nullptr;
  }
  // True when both name the same object (or both are empty).
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return Get() == other.Get();
  }
  bool operator==(const T* other) const { return Get() == other; }

  const std::shared_ptr<ObjectControl>& ControlBlock() const { return control_; }
  T* Unchecked() const { return pointer_; }

 private:
  std::shared_ptr<ObjectControl> control_;
  T* pointer_ = nullptr;
};

// A handle to an interface implemented by an object.
template <class I, class U>
Ref<I> MakeRef(U* object) {
  return Ref<I>::FromAnchor(object, static_cast<I*>(object));
}

// A handle to whatever object `pointer` is part of (an interface pointer found by a query or a
// cast): empty for null, and for a pointer that belongs to no Object.
template <class T>
Ref<T> RefTo(T* pointer) {
  if constexpr (std::is_base_of_v<Object, std::remove_cv_t<T>>) {
    return Ref<T>::FromAnchor(pointer, pointer);
  } else {
    return Ref<T>::FromAnchor(dynamic_cast<const Object*>(pointer), pointer);
  }
}

}  // namespace engine
