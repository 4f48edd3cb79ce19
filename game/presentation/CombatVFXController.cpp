#include "game/presentation/CombatVFXController.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace game {
namespace {

struct EffectPlayerSlot {
  engine::Ref<CombatVFXController> instance;
};

}  // namespace

CombatVFXController* CombatVFXController::Instance() {
  return engine::World::Current().Slot<EffectPlayerSlot>().instance.Get();
}

void CombatVFXController::OnWake() { GetScene().GetWorld().Slot<EffectPlayerSlot>().instance = this; }

void CombatVFXController::OnDestroyed() {
  auto& slot = GetScene().GetWorld().Slot<EffectPlayerSlot>();
  if (slot.instance.Get() == this) slot.instance = {};
}

}  // namespace game
