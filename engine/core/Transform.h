#pragma once
// Position, rotation and scale of an entity, relative to its parent. World values are
// computed through the parent chain. Every change raises Version() so that systems holding a
// copy (the physics world) know when to pick it up.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Entity;

class Transform {
 public:
  explicit Transform(Entity& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Entity& Owner() const { return owner_; }

  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);

  Vec3 Position() const;
  Quat Rotation() const;
  // World scale ignoring rotation skew (product of local scales).
  Vec3 LossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 Forward() const { return Rotation() * engine::Forward; }
  Vec3 RightAxis() const { return Rotation() * engine::Right; }
  Vec3 UpAxis() const { return Rotation() * engine::Up; }

  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const { return Rotation() * local; }
  // World direction into this object's axes (rotation only; length kept).
  Vec3 InverseTransformDirection(const Vec3& world) const { return glm::inverse(Rotation()) * world; }

  Transform* Parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world pose is kept. A null parent makes a root.
  // Refuses (returns false) to parent under itself or its own descendant.
  bool SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& Children() const { return children_; }
  // Place among the parent's children (0 first); −1 for a root. Setting it clamps to the
  // range and does nothing for a root (drawing order of user interface siblings follows it).
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
  bool IsChildOf(const Transform& other) const;

  // Raised on every change of this transform or of an ancestor.
  std::uint64_t Version() const;

 private:
  friend class Entity;
  friend class Scene;
  void Touch();
  void DetachFromParent();

  Entity& owner_;
  Transform* parent_ = nullptr;  // owned by the scene, outlives the link (unlinked on destroy)
  std::vector<Transform*> children_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  std::uint64_t version_ = 1;
};

}  // namespace engine
