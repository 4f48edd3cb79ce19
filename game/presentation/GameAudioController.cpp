/*
 * Records the latest controller to wake in a slot of its world, where Instance finds it, and plays
 * each arena clip on an audio source of its own under this object.
 */
#include "game/presentation/GameAudioController.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Entity.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace game {
namespace {

struct SoundPoolSlot {
  engine::Ref<GameAudioController> instance;
};

}  // namespace

GameAudioController* GameAudioController::Instance() {
  return engine::World::Current().Slot<SoundPoolSlot>().instance.Get();
}

void GameAudioController::OnWake() { GetScene().GetWorld().Slot<SoundPoolSlot>().instance = this; }

void GameAudioController::OnDestroyed() {
  auto& slot = GetScene().GetWorld().Slot<SoundPoolSlot>();
  // If another controller woke later, the slot already holds that one and must survive this one's
  // end.
  if (slot.instance.Get() == this) slot.instance.Reset();
}

void GameAudioController::PlayArenaEvent(const std::shared_ptr<const engine::AudioClip>& clip) {
  if (!clip) return;
  auto& source = GetScene().CreateEntity("OneShotAudio", &GetTransform()).Add<engine::AudioSource>();
  source.SetClip(clip);
  source.SetVolume(0.6f);
  source.Play();
}

}  // namespace game
