/*
 * Folds the groups above an object into one UiGroupState, walking from the object up to the root
 * and applying each group it meets.
 */
#include "engine/ui/UiGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"

namespace engine {

void UiGroup::SetAlpha(float alpha) {
  // NaN would pass through std::clamp and spoil each product made from it.
  if (std::isfinite(alpha)) alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

UiGroupState UiGroup::Apply(UiGroupState state) const {
  if (!Enabled()) return state;
  // Two nested groups at 0.5 give 0.25. Products and ANDs come out the same in either order, so
  // walking upwards is fine.
  state.alpha *= alpha_;
  state.blocksPointers = state.blocksPointers && blocksPointers_;
  state.interactable = state.interactable && interactable_;
  return state;
}

UiGroupState UiGroup::StateOf(const Entity& entity) {
  UiGroupState state;
  for (const Transform* t = &entity.GetTransform(); t; t = t->Parent()) {
    for (const auto& c : t->Owner().Components()) {
      const auto* node = dynamic_cast<const UiNode*>(c.get());
      if (node && node->NodeKind() == UiNodeKind::Group && !c->IsDestroyPending()) {
        state = static_cast<const UiGroup*>(node)->Apply(state);
      }
    }
  }
  return state;
}

std::unique_ptr<Component> UiGroup::Clone() const {
  auto copy = std::make_unique<UiGroup>();
  copy->alpha_ = alpha_;
  copy->blocksPointers_ = blocksPointers_;
  copy->interactable_ = interactable_;
  return copy;
}

}  // namespace engine
