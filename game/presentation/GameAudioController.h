#pragma once
// The sound-effect pool of an arena scene: 8 to 12 one-shot sources ("OneShotAudio_1"...),
// built as children when it wakes and never more, with three priorities. A sound takes the first
// idle source, else the oldest of the least important sources whose priority is not above its
// own, else it is dropped. Priority 1 sounds duck the music to 0.68 for 0.22 s, priority 2 to
// 0.38 for 0.7 s. The two fire-orb sounds and each later-spell cue are rate-limited on unscaled
// time (a limited sound's time is taken when it passes, even if the pool then drops it).
// Volumes come from the player's settings (master × effects × the sound's own scale).
//
// Reached through Instance() by the feedback hub and the arena view. A sound without a clip or
// with a position, blend or volume that is not a finite number is ignored.
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/contracts/CombatFeedback.h"
#include "game/presentation/AudioSettingsData.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace game {

class GameAudioController : public engine::Component {
 public:
  using Clip = std::shared_ptr<const engine::AudioClip>;

  static constexpr int PriorityLow = 0;
  static constexpr int PriorityMedium = 1;
  static constexpr int PriorityHigh = 2;
  static constexpr int MinimumPoolSize = 8;
  static constexpr int MaximumPoolSize = 12;
  static constexpr float CompetitiveCueInterval = 0.07f;
  static constexpr int CompetitiveCueCount = 13;

  // Scene fields.
  std::shared_ptr<const AudioSettingsData> settings;
  int sourcePoolSize = 10;
  Clip forceOrbCastClip;
  Clip forceOrbHitClip;
  Clip repulseClip;
  Clip blinkClip;
  Clip eliminationClip;
  Clip upgradeSelectedClip;
  Clip roundWinClip;
  Clip matchWinClip;
  float forceOrbCastInterval = 0.04f;
  float forceOrbHitInterval = 0.06f;

  static GameAudioController* Instance();
  // The pool's size; 0 before it is built.
  int SourceCount() const { return static_cast<int>(sources_.size()); }

  void Configure(std::shared_ptr<const AudioSettingsData> configuredSettings, Clip configuredForceOrbCast,
                 Clip configuredForceOrbHit, Clip configuredRepulse, Clip configuredBlink,
                 Clip configuredElimination, Clip configuredUpgradeSelected, Clip configuredRoundWin,
                 Clip configuredMatchWin);

  // Virtual: the feedback hub reaches the pool through these calls (test doubles stand in).
  virtual void PlayOneShot(const Clip& clip, const engine::Vec3& position, float spatialBlend, float volumeScale,
                   int priority);
  virtual void PlayForceOrbCast(const engine::Vec3& position);
  virtual void PlayForceOrbHit(const engine::Vec3& position);
  void PlayRepulse(const engine::Vec3& position);
  void PlayBlink(const engine::Vec3& position);
  void PlayElimination(const engine::Vec3& position, bool isHuman);
  virtual void PlayRoundWin();
  virtual void PlayMatchWin();
  virtual void PlayUpgradeSelected();
  virtual void PlayUiConfirm();
  void PlayArenaEvent(const Clip& clip);
  virtual void PlayCompetitive(CompetitiveSpellCue cue, const engine::Vec3& position, bool local);

  // The pooled sources, in index order (tests, diagnostics).
  engine::AudioSource* SourceAt(int index) const;
  int SourcePriorityAt(int index) const;
  // The seven later-spell cue clips, as loaded when the pool woke (null when refused).
  const Clip& CueClip(CompetitiveSpellCue cue) const;

  void OnWake() override;
  void OnDestroyed() override;

 private:
  static constexpr float NeverPlayed = -std::numeric_limits<float>::infinity();
  void LoadCueClips();
  void BuildPool();
  int FindSource(int priority) const;
  // True, and `lastPlayTime` set to now, when at least `minimumInterval` passed since it.
  static bool PassesInterval(float& lastPlayTime, float minimumInterval);

  Clip shieldCue_, blockCue_, shockCue_, rewindCue_, splitterCue_, meteorWarningCue_, meteorImpactCue_;
  std::vector<engine::Ref<engine::AudioSource>> sources_;
  std::vector<float> sourceStartedTimes_;
  std::vector<int> sourcePriorities_;
  float lastForceOrbCastTime_ = NeverPlayed;
  float lastForceOrbHitTime_ = NeverPlayed;
  std::array<float, CompetitiveCueCount> lastCompetitiveCue_{};
};

}  // namespace game
