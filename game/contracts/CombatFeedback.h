#pragma once
// The entry points through which gameplay reports events for presentation. Gameplay must build
// and run without any presentation, so these forward to the sink registered for the current
// world and do nothing while none is (the presentation registers when its hub or effect player
// wakes). An exception thrown by the sink is caught here and logged as a warning
// "Presentation observer failed safely: <message>", so a failing presentation call never
// leaves a gameplay step (a hit, a cast) half done.
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Entity;
}

namespace game {

// Presentation cue of the competitive and expansion spells.
enum class CompetitiveSpellCue : std::int32_t {
  ShieldActivated = 0,
  ShieldBlocked = 1,
  ElectricShockCast = 2,
  ElectricShockHit = 3,
  TimeRewindStarted = 4,
  TimeRewindCompleted = 5,
  GravityWellPlaced = 6,
  RicochetBounce = 7,
  RiftSwapCompleted = 8,
  PerfectReflection = 9,
  SplitterSplit = 10,
  MeteorTelegraph = 11,
  MeteorImpact = 12,
};

// Implemented by the feedback hub. Spell ids are the 8-bit spell identifiers.
class ICombatFeedbackSink {
 public:
  virtual ~ICombatFeedbackSink() = default;
  virtual void ForceOrbCast(const engine::Vec3& position, engine::Entity* caster) {}
  virtual void AcceptedProjectileCast(std::uint8_t spell, const engine::Vec3& position, engine::Entity* caster) {}
  virtual void AnticipatedCast(std::uint8_t spell, const engine::Vec3& position, engine::Entity* caster) {}
  virtual void BlinkArrival(const engine::Vec3& destination, engine::Entity* caster) {}
  virtual void Blink(const engine::Vec3& origin, const engine::Vec3& destination, engine::Entity* caster) {}
  virtual void Repulse(const engine::Vec3& position, float radius, engine::Entity* caster) {}
  virtual void RepulseHit(engine::Entity* target, const engine::Vec3& position) {}
  virtual void ProjectileHit(std::uint8_t spell, const engine::Vec3& position, const engine::Vec3& incomingDirection,
                             engine::Entity* target, engine::Entity* caster) {}
  virtual void ForceOrbHit(const engine::Vec3& position, const engine::Vec3& incomingDirection,
                           engine::Entity* target, engine::Entity* caster) {}
  virtual void Knockback(engine::Entity* target, const engine::Vec3& position, const engine::Vec3& direction,
                         float magnitude, float mediumThreshold, float largeThreshold, float extremeThreshold) {}
  virtual void Elimination(engine::Entity* participant, const engine::Vec3& position) {}
  virtual void VoidTransition(engine::Entity* participant, bool exposed) {}
  virtual void RoundWin() {}
  virtual void MatchWin() {}
  virtual void UpgradeSelected() {}
  virtual void RestartSelected() {}
  virtual void CompetitiveSpell(CompetitiveSpellCue cue, engine::Entity* participant, const engine::Vec3& origin,
                                const engine::Vec3& destination) {}
};

class CombatFeedback {
 public:
  // The sink of the current world; empty once its object is gone.
  static void SetSink(engine::Ref<ICombatFeedbackSink> sink);
  static ICombatFeedbackSink* Sink();

  static void ForceOrbCast(const engine::Vec3& position, engine::Entity* caster);
  static void AcceptedProjectileCast(std::uint8_t spell, const engine::Vec3& position, engine::Entity* caster);
  static void AnticipatedCast(std::uint8_t spell, const engine::Vec3& position, engine::Entity* caster);
  static void BlinkArrival(const engine::Vec3& destination, engine::Entity* caster);
  static void Blink(const engine::Vec3& origin, const engine::Vec3& destination, engine::Entity* caster);
  static void Repulse(const engine::Vec3& position, float radius, engine::Entity* caster);
  static void RepulseHit(engine::Entity* target, const engine::Vec3& position);
  static void ProjectileHit(std::uint8_t spell, const engine::Vec3& position, const engine::Vec3& incomingDirection,
                            engine::Entity* target, engine::Entity* caster);
  static void ForceOrbHit(const engine::Vec3& position, const engine::Vec3& incomingDirection,
                          engine::Entity* target, engine::Entity* caster);
  static void Knockback(engine::Entity* target, const engine::Vec3& position, const engine::Vec3& direction,
                        float magnitude, float mediumThreshold, float largeThreshold, float extremeThreshold);
  static void Elimination(engine::Entity* participant, const engine::Vec3& position);
  static void VoidTransition(engine::Entity* participant, bool exposed);
  static void RoundWin();
  static void MatchWin();
  static void UpgradeSelected();
  static void RestartSelected();
  static void CompetitiveSpell(CompetitiveSpellCue cue, engine::Entity* participant, const engine::Vec3& origin,
                               const engine::Vec3& destination);
};

}  // namespace game
