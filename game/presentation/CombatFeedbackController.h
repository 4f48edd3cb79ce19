#pragma once
// The feedback hub: the one place where gameplay events become sight, sound and vibration. Its
// entry points are static so that callers need no reference to it (gameplay reaches them through
// game::CombatFeedback); each fans one event out to the effect player, the participant's wizard
// visual and overlays, the sound-effect pool and the vibration player. Nearly all of them do
// nothing while no hub exists; the later spells' cast and hit effects, the repulse hit and the
// effect and pose of a later spell's cue still run through the scene's effect player and the
// participant's own components. Camera shakes are started by the effect recipes; the hub only
// says whether one is allowed (offline always, online only for this device's own participant).
//
// Guarded calls catch any exception, log "Combat <kind> feedback failed safely: <message>" with
// the hub as context and go on with the entry point's next step: the wizard poses of the
// fire-orb cast, repulse, blink arrival and elimination ("character visual"); the fire-orb cast
// sound; the effect, sound and vibration of the fire-orb hit, blink, repulse and elimination;
// the knockback's effect and vibration; the round-win, match-win, restart and upgrade sounds and
// the upgrade vibration. Every other call lets its exception through to the caller (gameplay's
// forwarder catches it there).
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "game/contracts/CombatFeedback.h"
#include "game/spells/SpellEnums.h"

namespace engine {
class Entity;
}

namespace game {

class CombatVFXController;
class GameAudioController;
class HapticFeedbackController;
class OrvelleDuelistVisual;

class CombatFeedbackController : public engine::Component {
 public:
  using CompetitiveSpellEvent =
      engine::Event<CompetitiveSpellCue, engine::Entity*, const engine::Vec3&, const engine::Vec3&>;

  engine::Ref<CombatVFXController> vfxController;
  engine::Ref<GameAudioController> audioController;
  engine::Ref<HapticFeedbackController> hapticController;

  static CombatFeedbackController* Instance();
  // Raised first by every later-spell cue, for observers; nothing in the game subscribes.
  static CompetitiveSpellEvent& CompetitiveSpellPresented();
  // Makes gameplay's forwarder reach these entry points in the current world (idempotent).
  static void ListenToGameplay();

  void OnWake() override;
  void OnDestroyed() override;
  void Configure(engine::Ref<CombatVFXController> configuredVfx, engine::Ref<GameAudioController> configuredAudio,
                 engine::Ref<HapticFeedbackController> configuredHaptics);

  static void ForceOrbCast(const engine::Vec3& position, engine::Entity* caster);
  static void AcceptedProjectileCast(SpellId id, const engine::Vec3& position, engine::Entity* caster);
  static void AnticipatedCast(SpellId id, const engine::Vec3& position, engine::Entity* caster);
  static void BlinkArrival(const engine::Vec3& destination, engine::Entity* caster);
  static void Blink(const engine::Vec3& origin, const engine::Vec3& destination, engine::Entity* caster);
  static void Repulse(const engine::Vec3& position, float radius, engine::Entity* caster);
  static void RepulseHit(engine::Entity* target, const engine::Vec3& position);
  static void ProjectileHit(SpellId spell, const engine::Vec3& position, const engine::Vec3& incomingDirection,
                            engine::Entity* target, engine::Entity* caster);
  static void ForceOrbHit(const engine::Vec3& position, const engine::Vec3& incomingDirection, engine::Entity* target,
                          engine::Entity* caster);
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

  // True when not networked, or when the target is this device's own.
  static bool ShouldShake(bool networked, bool localTarget) { return !networked || localTarget; }
  // The world position of the caster's right-hand anchor, else the fallback.
  static engine::Vec3 ResolveAimedCastOrigin(engine::Entity* caster, const engine::Vec3& fallback);
  // The spell whose cast pose a later spell's cue plays; None for the cues with no pose.
  static SpellId CuePose(CompetitiveSpellCue cue);
  // The first wizard visual on the object or its children, inactive ones included.
  static OrvelleDuelistVisual* WizardVisualOf(engine::Entity* participant);


 private:
  // A participant with a bot controller is never the local human, online or off.
  static bool IsLocalHuman(engine::Entity* participant);
  static bool ShouldShakeFor(engine::Entity* target);
  void PlayForceOrbCast(const engine::Vec3& position, engine::Entity* caster, bool release);
};

}  // namespace game
