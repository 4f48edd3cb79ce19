/*
 * Registers one effect player per world and counts strokes by their end times in game seconds.
 * Waking takes the world's slot, and destruction gives it up.
 */
#include "game/presentation/CombatVFXController.h"

#include <algorithm>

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
  // A player that woke later may hold the slot by now, and clearing it here would unregister that
  // one.
  if (slot.instance.Get() == this) slot.instance.Reset();
}

void CombatVFXController::PlayStroke(CombatStroke, const engine::Vec3&, const engine::Vec3&, const engine::Color&,
                                     float, float duration) {
  // With the floor, a duration of 0 still counts as playing for 0.05 s.
  endTimes_.push_back(GetScene().GetWorld().GetTime().GameTime() + std::max(duration, 0.05f));
}

int CombatVFXController::ActiveStrokes() const {
  const float now = GetScene().GetWorld().GetTime().GameTime();
  return static_cast<int>(std::count_if(endTimes_.begin(), endTimes_.end(), [now](float end) { return end > now; }));
}

}  // namespace game
