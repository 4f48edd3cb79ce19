#include "game/presentation/GameAudioController.h"

#include "engine/core/World.h"

namespace game {
namespace {
struct InstanceSlot {
  engine::Ref<GameAudioController> instance;
};
}  // namespace

GameAudioController* GameAudioController::Instance() {
  engine::World* world = engine::World::CurrentOrNull();
  auto* slot = world ? world->FindSlot<InstanceSlot>() : nullptr;
  return slot ? slot->instance.Get() : nullptr;
}

void GameAudioController::OnWake() { engine::PerWorld<InstanceSlot>::Get().instance = this; }

void GameAudioController::OnDestroyed() {
  auto& slot = engine::PerWorld<InstanceSlot>::Get();
  if (slot.instance.Get() == this) slot.instance.Reset();
}

void GameAudioController::PlayOneShot(const std::shared_ptr<const engine::AudioClip>&, const engine::Vec3&, float, float,
                                      int) {}
void GameAudioController::PlayForceOrbCast(const engine::Vec3&) {}
void GameAudioController::PlayForceOrbHit(const engine::Vec3&) {}
void GameAudioController::PlayRoundWin() {}
void GameAudioController::PlayMatchWin() {}
void GameAudioController::PlayUpgradeSelected() {}
void GameAudioController::PlayUiConfirm() {}
void GameAudioController::PlayCompetitive(CompetitiveSpellCue, const engine::Vec3&, bool) {}

}  // namespace game
