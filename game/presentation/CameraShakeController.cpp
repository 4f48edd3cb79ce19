/*
 * Registers the shake component in a slot of its world, where Instance finds it. The component
 * that woke last holds the slot, and a lookup with no world or no slot gives null.
 */
#include "game/presentation/CameraShakeController.h"

#include "engine/core/World.h"

namespace game {
namespace {
struct InstanceSlot {
  engine::Ref<CameraShakeController> instance;
};
}  // namespace

CameraShakeController* CameraShakeController::Instance() {
  engine::World* world = engine::World::CurrentOrNull();
  auto* slot = world ? world->FindSlot<InstanceSlot>() : nullptr;
  return slot ? slot->instance.Get() : nullptr;
}

void CameraShakeController::OnWake() { engine::PerWorld<InstanceSlot>::Get().instance = this; }

void CameraShakeController::OnDestroyed() {
  auto& slot = engine::PerWorld<InstanceSlot>::Get();
  // An older component destroyed after a newer one woke must not clear the newer one's entry.
  if (slot.instance.Get() == this) slot.instance.Reset();
}

void CameraShakeController::Shake(float, float) {}

}  // namespace game
