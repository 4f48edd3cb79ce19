#pragma once
// The scene's sound-effect pool. Placeholder: only what the arena view calls, until the pool
// itself lands.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace game {

class GameAudioController : public engine::Component {
 public:
  // The scene's pool, or null.
  static GameAudioController* Instance();

  void OnWake() override;
  void OnDestroyed() override;

  // An arena sound: 2D at the origin, volume scale 0.6, high priority.
  void PlayArenaEvent(const std::shared_ptr<const engine::AudioClip>& clip);
};

}  // namespace game
