#pragma once
// Placeholder of the sound-effect pool: only what the feedback hub calls.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/contracts/CombatFeedback.h"

namespace engine {
class AudioClip;
}

namespace game {

class GameAudioController : public engine::Component {
 public:
  std::shared_ptr<const engine::AudioClip> repulseClip;
  std::shared_ptr<const engine::AudioClip> blinkClip;
  std::shared_ptr<const engine::AudioClip> eliminationClip;

  static GameAudioController* Instance();

  void OnWake() override;
  void OnDestroyed() override;

  virtual void PlayOneShot(const std::shared_ptr<const engine::AudioClip>& clip, const engine::Vec3& position,
                           float spatialBlend, float volumeScale, int priority);
  virtual void PlayForceOrbCast(const engine::Vec3& position);
  virtual void PlayForceOrbHit(const engine::Vec3& position);
  virtual void PlayRoundWin();
  virtual void PlayMatchWin();
  virtual void PlayUpgradeSelected();
  virtual void PlayUiConfirm();
  virtual void PlayCompetitive(CompetitiveSpellCue cue, const engine::Vec3& position, bool local);
};

}  // namespace game
