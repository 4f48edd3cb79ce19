#pragma once
// The scene's one effect player. When it wakes it builds a pool of strokes (32, or 24 at the
// lowest quality level) and `ringPoolSize` rings as its children, all drawn in `ringMaterial`,
// and from then on turns each gameplay event into a fixed recipe of strokes and rings (plus, for
// hits, knockbacks and eliminations, a target flash and a camera shake). Nothing is created
// while playing: an effect takes the next idle pooled object from the cursor, or restarts the
// one at the cursor when all are busy. Recipes called before the pools exist draw nothing, and
// non-finite positions draw nothing.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "game/contracts/CombatFeedback.h"
#include "game/presentation/PooledCombatStroke.h"
#include "game/spells/SpellEnums.h"

namespace engine {
class Entity;
class Material;
}  // namespace engine

namespace game {

class PooledRingEffect;

class CombatVFXController : public engine::Component {
 public:
  static constexpr int StrokePoolSize = 32;
  static constexpr int LowQualityStrokePoolSize = 24;

  int ringPoolSize = 20;
  std::shared_ptr<engine::Material> ringMaterial;
  float hitEffectDuration = 0.22f;
  float hitEffectSize = 1.15f;
  float repulseEffectDuration = 0.32f;
  float blinkEffectDuration = 0.24f;
  float eliminationEffectDuration = 0.5f;
  float ordinaryHitShakeIntensity = 0.07f;
  float ordinaryHitShakeDuration = 0.1f;
  float strongKnockbackShakeIntensity = 0.15f;
  float strongKnockbackShakeDuration = 0.14f;
  float eliminationShakeIntensity = 0.21f;
  float eliminationShakeDuration = 0.2f;

  static CombatVFXController* Instance();
  const std::shared_ptr<engine::Material>& RingMaterial() const { return ringMaterial; }
  void Configure(std::shared_ptr<engine::Material> configuredRingMaterial) {
    ringMaterial = std::move(configuredRingMaterial);
  }

  void OnWake() override;
  void OnDisabled() override;
  void OnDestroyed() override;

  int StrokeCapacity() const { return static_cast<int>(strokes_.size()); }
  int RingCapacity() const { return static_cast<int>(rings_.size()); }
  int ActiveStrokes() const;
  int ActiveRings() const;
  int StrokeReuses() const { return strokeReuses_; }
  int NextStrokeIndex() const { return nextStroke_; }
  int NextRingIndex() const { return nextRingIndex_; }
  PooledCombatStroke* StrokeAt(int index) const;
  PooledRingEffect* RingAt(int index) const;

  void PlayStroke(CombatStroke shape, const engine::Vec3& origin, const engine::Vec3& destination,
                  const engine::Color& color, float size, float duration);
  void PlayCast(const engine::Vec3& position, const engine::Vec3& direction, SpellId spell);
  void PlayProjectileHit(const engine::Vec3& position, const engine::Vec3& incomingDirection, engine::Entity* target,
                         bool allowShake, SpellId spell);
  void PlayRepulse(const engine::Vec3& position, float radius);
  void PlayBlink(const engine::Vec3& origin, const engine::Vec3& destination);
  void PlayBlinkArrival(const engine::Vec3& destination);
  void PlayElimination(const engine::Vec3& position, bool allowShake);
  void PlayKnockback(const engine::Vec3& position, const engine::Vec3& direction, float magnitude,
                     float mediumThreshold, float largeThreshold, float extremeThreshold, bool allowShake);
  void PlayCompetitive(CompetitiveSpellCue cue, const engine::Vec3& origin, const engine::Vec3& destination);
  // Stops every ring, then every stroke.
  void ClearTransientEffects();

  // The colour of a later spell's cue.
  static engine::Color CueColor(CompetitiveSpellCue cue);

 private:
  void BuildPools();
  void PlayRing(const engine::Vec3& position, const engine::Vec3& normal, float startRadius, float endRadius,
                float duration, float width, const engine::Color& color);
  static void Shake(float intensity, float duration);

  std::vector<engine::Ref<PooledRingEffect>> rings_;
  std::vector<engine::Ref<PooledCombatStroke>> strokes_;
  int nextRingIndex_ = 0;
  int nextStroke_ = 0;
  int strokeReuses_ = 0;
};

}  // namespace game
