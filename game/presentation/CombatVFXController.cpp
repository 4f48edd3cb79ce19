#include "game/presentation/CombatVFXController.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace game {
namespace {
struct InstanceSlot {
  engine::Ref<CombatVFXController> instance;
};
float Now() { return engine::World::Current().GetTime().GameTime(); }
}  // namespace

CombatVFXController* CombatVFXController::Instance() {
  engine::World* world = engine::World::CurrentOrNull();
  auto* slot = world ? world->FindSlot<InstanceSlot>() : nullptr;
  return slot ? slot->instance.Get() : nullptr;
}

void CombatVFXController::OnWake() {
  engine::PerWorld<InstanceSlot>::Get().instance = engine::RefTo(this);
  strokeEnds_.fill(-1.0f);
}

void CombatVFXController::OnDestroyed() {
  auto& slot = engine::PerWorld<InstanceSlot>::Get();
  if (slot.instance.Get() == this) slot.instance = {};
}

int CombatVFXController::ActiveStrokes() const {
  const float now = Now();
  return static_cast<int>(std::count_if(strokeEnds_.begin(), strokeEnds_.end(), [&](float end) { return end > now; }));
}

void CombatVFXController::PlayStroke(CombatStroke, const engine::Vec3&, const engine::Vec3&, const engine::Color&,
                                     float, float duration) {
  strokeEnds_[static_cast<std::size_t>(nextStroke_)] = Now() + std::max(duration, 0.05f);
  nextStroke_ = (nextStroke_ + 1) % StrokeCapacity();
}

}  // namespace game
