#include "game/presentation/HapticFeedbackController.h"

#include "engine/core/World.h"

namespace game {
namespace {
struct InstanceSlot {
  engine::Ref<HapticFeedbackController> instance;
};
}  // namespace

HapticFeedbackController* HapticFeedbackController::Instance() {
  engine::World* world = engine::World::CurrentOrNull();
  auto* slot = world ? world->FindSlot<InstanceSlot>() : nullptr;
  return slot ? slot->instance.Get() : nullptr;
}

void HapticFeedbackController::OnWake() { engine::PerWorld<InstanceSlot>::Get().instance = this; }

void HapticFeedbackController::OnDestroyed() {
  auto& slot = engine::PerWorld<InstanceSlot>::Get();
  if (slot.instance.Get() == this) slot.instance.Reset();
}

void HapticFeedbackController::LightImpact() {}
void HapticFeedbackController::MediumImpact() {}
void HapticFeedbackController::Elimination() {}
void HapticFeedbackController::UpgradeSelected() {}

}  // namespace game
