#pragma once
// Settings shared by everything under an object: an alpha that multiplies every visual's,
// whether its visuals take pointers, and whether its controls can be used. Nested groups
// combine: alphas multiply, and a group that blocks no pointers or is not interactable makes
// everything under it so, whatever the groups below say. A disabled group counts for nothing.
#include "engine/ui/UiNode.h"

namespace engine {

class Entity;

struct UiGroupState {
  float alpha = 1.0f;
  bool blocksPointers = true;
  bool interactable = true;
};

class UiGroup : public UiNode {
 public:
  UiGroup() : UiNode(UiNodeKind::Group) {}
  float Alpha() const { return alpha_; }
  // Clamped to 0..1; non-finite values are ignored.
  void SetAlpha(float alpha);
  bool BlocksPointers() const { return blocksPointers_; }
  void SetBlocksPointers(bool value) { blocksPointers_ = value; }
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }

  // The combined state of every enabled group on `entity` and its ancestors.
  static UiGroupState StateOf(const Entity& entity);
  // `state` combined with this group.
  UiGroupState Apply(UiGroupState state) const;

  std::unique_ptr<Component> Clone() const override;

 private:
  float alpha_ = 1.0f;
  bool blocksPointers_ = true;
  bool interactable_ = true;
};

}  // namespace engine
