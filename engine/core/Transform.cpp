/*
 * Keeps a pose as local values and works out world values on demand by recursing through parent_
 * up to the root, so no world value is cached. The world setters convert into the parent's space
 * and store a local value again. The setters end in Touch, which raises both this transform's
 * version and the scene's edit counter.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"

namespace engine {

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  Touch();
}
void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  Touch();
}
void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  Touch();
}

Vec3 Transform::Position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }

Vec3 Transform::LossyScale() const { return parent_ ? parent_->LossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(const Vec3& p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Touch();
}

void Transform::SetRotation(const Quat& q) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->Rotation()) * q : q);
  Touch();
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetPosition(p);
  SetRotation(q);
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  const Vec3 scaled = local * localScale_;
  const Vec3 inParent = localPosition_ + localRotation_ * scaled;
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint in reverse order, ancestors first. For a root at (1, 0, 0) with no
// rotation and scale 2, local (3, 0, 0) maps to world (7, 0, 0), and back through 6 to 3. An axis
// with scale 0 gives 0 instead of a division by zero.
Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  const Vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  const Vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
  auto safeDiv = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  return Vec3(safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
              safeDiv(unrotated.z, localScale_.z));
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &other) return true;
  }
  return false;
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return true;
  // IsChildOf starts its walk at the transform itself, so this also refuses self-parenting; a
  // cycle would make the parent walks endless.
  if (parent && parent->IsChildOf(*this)) return false;
  // Read before the links change, since both go through parent_. Local scale is not converted: a
  // child of scale 1 leaving a root parent of scale 2 goes from world scale 2 to 1.
  const Vec3 worldPos = Position();
  const Quat worldRot = Rotation();
  DetachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
  }
  Touch();
  return true;
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

int Transform::SiblingIndex() const {
  if (!parent_) return -1;
  const auto& siblings = parent_->children_;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  // The range is taken after the removal: with three siblings the size is now 2, so a larger index
  // lands at the end.
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
  Touch();
}

void Transform::Touch() {
  ++version_;
  ++owner_.GetScene().transformEdits_;
}

std::uint64_t Transform::Version() const {
  // Summing the chain lets an ancestor's edit show here without Touch having to visit descendants.
  std::uint64_t v = version_;
  for (const Transform* t = parent_; t; t = t->parent_) v += t->version_;
  return v;
}

}  // namespace engine
