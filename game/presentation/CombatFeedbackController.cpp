/*
 * Turns combat events into poses, effects, sounds and vibrations. Gameplay calls a relay, which
 * forwards to the static entry points here; most of these look up the world's hub and play through
 * the controllers it holds, skipping those that are null. A few work without a hub, using the
 * participant's visual and the world's effects controller directly. Calls wrapped in Guarded log
 * an exception and let the next channel play, while an exception from an unwrapped call ends the
 * entry point and reaches its caller.
 */
#include "game/presentation/CombatFeedbackController.h"

#include <exception>
#include <memory>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/contracts/INetworkedObject.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/participant/ILocalHumanInput.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/GameAudioController.h"
#include "game/presentation/HapticFeedbackController.h"
#include "game/presentation/OrvelleDuelistVisual.h"
#include "game/presentation/ParticipantStatePresentation.h"
#include "game/presentation/ParticipantVisualFeedback.h"
#include "game/presentation/PresentationProfile.h"

namespace game {
namespace {

using engine::Entity;
using engine::Vec3;

// The event sits beside the hub reference rather than inside the hub, so subscriptions outlast a
// hub that is destroyed or replaced.
struct HubSlot {
  engine::Ref<CombatFeedbackController> instance;
  CombatFeedbackController::CompetitiveSpellEvent competitiveSpellPresented;
};

// Null when there is no current world or its slot has not been made yet; it does not create one.
HubSlot* FindHubSlot() {
  engine::World* world = engine::World::CurrentOrNull();
  return world ? world->FindSlot<HubSlot>() : nullptr;
}

// Gameplay's forwarder calls this; it turns each call into the hub's static entry point.
class GameplayRelay final : public engine::Object, public ICombatFeedbackSink {
 public:
  using Hub = CombatFeedbackController;
  void ForceOrbCast(const Vec3& p, Entity* c) override { Hub::ForceOrbCast(p, c); }
  // The contract carries the spell as a byte. The cast is a plain conversion with no lookup, so
  // senders must use the numbering of SpellId.
  void AcceptedProjectileCast(std::uint8_t id, const Vec3& p, Entity* c) override {
    Hub::AcceptedProjectileCast(static_cast<SpellId>(id), p, c);
  }
  void AnticipatedCast(std::uint8_t id, const Vec3& p, Entity* c) override {
    Hub::AnticipatedCast(static_cast<SpellId>(id), p, c);
  }
  void BlinkArrival(const Vec3& d, Entity* c) override { Hub::BlinkArrival(d, c); }
  void Blink(const Vec3& o, const Vec3& d, Entity* c) override { Hub::Blink(o, d, c); }
  void Repulse(const Vec3& p, float r, Entity* c) override { Hub::Repulse(p, r, c); }
  void RepulseHit(Entity* t, const Vec3& p) override { Hub::RepulseHit(t, p); }
  void ProjectileHit(std::uint8_t id, const Vec3& p, const Vec3& d, Entity* t, Entity* c) override {
    Hub::ProjectileHit(static_cast<SpellId>(id), p, d, t, c);
  }
  void ForceOrbHit(const Vec3& p, const Vec3& d, Entity* t, Entity* c) override { Hub::ForceOrbHit(p, d, t, c); }
  // The last three numbers are the medium, large and extreme thresholds, in that order.
  void Knockback(Entity* t, const Vec3& p, const Vec3& d, float m, float a, float b, float c) override {
    Hub::Knockback(t, p, d, m, a, b, c);
  }
  void Elimination(Entity* p, const Vec3& pos) override { Hub::Elimination(p, pos); }
  void VoidTransition(Entity* p, bool e) override { Hub::VoidTransition(p, e); }
  void RoundWin() override { Hub::RoundWin(); }
  void MatchWin() override { Hub::MatchWin(); }
  void UpgradeSelected() override { Hub::UpgradeSelected(); }
  void RestartSelected() override { Hub::RestartSelected(); }
  void CompetitiveSpell(CompetitiveSpellCue cue, Entity* p, const Vec3& o, const Vec3& d) override {
    Hub::CompetitiveSpell(cue, p, o, d);
  }
};

// Owns the relay for the world, apart from any hub, because the sink handed to gameplay refers to
// this object.
struct RelaySlot {
  std::unique_ptr<GameplayRelay> relay;
};

constexpr const char* VisualKind = "character visual";
constexpr const char* VfxKind = "VFX";
constexpr const char* AudioKind = "audio";
constexpr const char* HapticKind = "haptic";

// A guarded call: any exception is logged with the hub as context and the entry point goes on.
template <class F>
void Guarded(const CombatFeedbackController& hub, const char* kind, F&& call) {
  try {
    // Whatever the call had done before it threw stays done; nothing is rolled back.
    call();
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("Combat ") + kind + " feedback failed safely: " + e.what(), &hub);
  } catch (...) {
    engine::Log::Warning(std::string("Combat ") + kind + " feedback failed safely: unknown exception", &hub);
  }
}

// The wizard-visual calls of the fire-orb cast, repulse, blink arrival and elimination poses.
template <class F>
void PlayParticipantVisual(const CombatFeedbackController& hub, Entity* participant, F&& playFeedback) {
  // A missing participant or one without a wizard visual is passed over silently. The visual is
  // looked up outside the guard, which covers just the pose.
  if (!participant) return;
  if (OrvelleDuelistVisual* visual = CombatFeedbackController::WizardVisualOf(participant)) {
    Guarded(hub, VisualKind, [&] { playFeedback(*visual); });
  }
}

// Without a caster the effect points along the engine's forward axis.
Vec3 CasterForward(Entity* caster) { return caster ? caster->GetTransform().Forward() : engine::Forward; }

// A spell id of None counts as the fire orb, so a cast or hit that names no spell still gets the
// fire orb's feedback.
bool IsFireOrb(SpellId id) { return id == SpellId::None || id == SpellId::FireOrb; }

}  // namespace

CombatFeedbackController* CombatFeedbackController::Instance() {
  HubSlot* slot = FindHubSlot();
  return slot ? slot->instance.Get() : nullptr;
}

CombatFeedbackController::CompetitiveSpellEvent& CombatFeedbackController::CompetitiveSpellPresented() {
  // Reached through the slot, so an observer can subscribe before a hub wakes.
  return engine::PerWorld<HubSlot>::Get().competitiveSpellPresented;
}

void CombatFeedbackController::ListenToGameplay() {
  auto& slot = engine::PerWorld<RelaySlot>::Get();
  // The relay is made once per world. Repeated calls set the same object as the sink again.
  if (!slot.relay) slot.relay = std::make_unique<GameplayRelay>();
  CombatFeedback::SetSink(engine::MakeRef<ICombatFeedbackSink>(slot.relay.get()));
}

void CombatFeedbackController::OnWake() {
  // The latest hub to wake becomes the instance, even when another is still registered.
  engine::PerWorld<HubSlot>::Get().instance = this;
  // References set before waking are kept. Empty ones take the instance that exists at this moment
  // and are not looked up again later, so a controller that wakes afterwards has to come in
  // through Configure.
  if (!vfxController) vfxController = CombatVFXController::Instance();
  if (!audioController) audioController = GameAudioController::Instance();
  if (!hapticController) hapticController = HapticFeedbackController::Instance();
  ListenToGameplay();
}

void CombatFeedbackController::OnDestroyed() {
  // Uses the lookup that tolerates a missing world, and clears the entry only if a newer hub has
  // not replaced this one.
  if (HubSlot* slot = FindHubSlot(); slot && slot->instance.Get() == this) slot->instance.Reset();
}

void CombatFeedbackController::Configure(engine::Ref<CombatVFXController> configuredVfx,
                                         engine::Ref<GameAudioController> configuredAudio,
                                         engine::Ref<HapticFeedbackController> configuredHaptics) {
  // All three are replaced together. Passing null turns that channel off for the entry points that
  // play through the hub.
  vfxController = std::move(configuredVfx);
  audioController = std::move(configuredAudio);
  hapticController = std::move(configuredHaptics);
}

OrvelleDuelistVisual* CombatFeedbackController::WizardVisualOf(Entity* participant) {
  return participant ? participant->FindInChildren<OrvelleDuelistVisual>(true) : nullptr;
}

bool CombatFeedbackController::IsLocalHuman(Entity* participant) {
  if (!participant) return false;
  // A host-owned bot is spawned and owned here, yet nobody holds its controls.
  if (participant->Find<SimpleArenaBot>()) return false;
  // For a networked participant ownership alone decides and the input component is not consulted.
  // The bot test has to come first, because a bot owned here would pass this one.
  if (const INetworkedObject* networked = INetworkedObject::Of(*participant)) {
    return networked->IsSpawnedAndOwnedHere();
  }
  return participant->Find<ILocalHumanInput>() != nullptr;
}

bool CombatFeedbackController::ShouldShakeFor(Entity* target) {
  if (!target) return true;
  // Shakes for the local human, for any target that is not networked, such as an offline bot, and
  // for a hit without a target. Remote players and networked bots give no shake.
  return IsLocalHuman(target) || INetworkedObject::Of(*target) == nullptr;
}

Vec3 CombatFeedbackController::ResolveAimedCastOrigin(Entity* caster, const Vec3& fallback) {
  // Starts the effect at the wizard's right hand when the visual has that anchor, else at the
  // position gameplay supplied.
  if (OrvelleDuelistVisual* visual = WizardVisualOf(caster)) {
    if (engine::Entity* anchor = visual->RightHandSpellAnchor()) return anchor->GetTransform().Position();
  }
  return fallback;
}

SpellId CombatFeedbackController::CuePose(CompetitiveSpellCue cue) {
  switch (cue) {
    case CompetitiveSpellCue::ShieldActivated: return SpellId::OrvelleShield;
    case CompetitiveSpellCue::ElectricShockCast: return SpellId::ElectricShock;
    case CompetitiveSpellCue::TimeRewindStarted: return SpellId::TimeRewind;
    case CompetitiveSpellCue::GravityWellPlaced: return SpellId::GravityWell;
    case CompetitiveSpellCue::RiftSwapCompleted: return SpellId::RiftSwap;
    case CompetitiveSpellCue::SplitterSplit: return SpellId::Splitter;
    case CompetitiveSpellCue::MeteorTelegraph: return SpellId::Meteor;
    // Cues without a casting pose, such as ShieldBlocked and TimeRewindCompleted, end here, and
    // the caller takes None as no pose.
    default: return SpellId::None;
  }
}

void CombatFeedbackController::PlayForceOrbCast(const Vec3& position, Entity* caster, bool release) {
  // Guarded: pose, sound. Not guarded: the cast effect.
  PlayParticipantVisual(*this, caster, [](OrvelleDuelistVisual& v) { v.PlayForceOrbCast(); });
  // Resolved once, so the effect and the sound share one point even when the hand replaces the
  // given position.
  const Vec3 origin = ResolveAimedCastOrigin(caster, position);
  // AnticipatedCast passes false and gets the pose and sound without the cast effect; ForceOrbCast
  // passes true and gets all three.
  if (release) {
    if (CombatVFXController* vfx = vfxController.Get()) vfx->PlayCast(origin, CasterForward(caster), SpellId::FireOrb);
  }
  if (GameAudioController* audio = audioController.Get()) {
    Guarded(*this, AudioKind, [&] { audio->PlayForceOrbCast(origin); });
  }
}

void CombatFeedbackController::ForceOrbCast(const Vec3& position, Entity* caster) {
  if (CombatFeedbackController* hub = Instance()) hub->PlayForceOrbCast(position, caster, true);
}

void CombatFeedbackController::AcceptedProjectileCast(SpellId id, const Vec3& position, Entity* caster) {
  // The fire orb takes the hub's path, which includes a sound. Other spells get a pose and a cast
  // effect here, but no sound.
  if (IsFireOrb(id)) {
    ForceOrbCast(position, caster);
    return;
  }
  // Needs no hub; nothing guarded.
  if (OrvelleDuelistVisual* visual = WizardVisualOf(caster)) visual->PlayCast(id);
  if (CombatVFXController* vfx = CombatVFXController::Instance()) {
    vfx->PlayCast(ResolveAimedCastOrigin(caster, position), CasterForward(caster), id);
  }
}

void CombatFeedbackController::AnticipatedCast(SpellId id, const Vec3& position, Entity* caster) {
  CombatFeedbackController* hub = Instance();
  if (!hub) return;
  // Only the owner anticipates its own cast, so the sounds and vibrations need no local test.
  GameAudioController* audio = hub->audioController.Get();
  HapticFeedbackController* haptics = hub->hapticController.Get();
  switch (id) {
    case SpellId::FireOrb:
      // The cast effect is left to the call that passes release as true.
      hub->PlayForceOrbCast(position, caster, false);
      return;
    case SpellId::Repulse:
      PlayParticipantVisual(*hub, caster, [](OrvelleDuelistVisual& v) { v.PlayRepulseCast(); });
      // The clip and numbers match those in Repulse. The vibration below is the light one, where
      // Repulse gives the local caster a medium one.
      if (audio) audio->PlayOneShot(audio->repulseClip, position, 0.45f, 0.85f, 1);
      if (haptics) haptics->LightImpact();
      return;
    case SpellId::Blink:
      // This is the casting pose; the arrival pose belongs to BlinkArrival and Blink.
      if (OrvelleDuelistVisual* visual = WizardVisualOf(caster)) visual->PlayCast(SpellId::Blink);
      if (audio) audio->PlayOneShot(audio->blinkClip, position, 0.4f, 0.7f, 1);
      if (haptics) haptics->LightImpact();
      return;
    case SpellId::GravityWell:
    case SpellId::RicochetOrb:
    case SpellId::RiftSwap:
    case SpellId::Splitter:
    case SpellId::Meteor:
      // These five spells share a pose and a cast effect from the hand, with no sound or vibration
      // at this stage.
      if (OrvelleDuelistVisual* visual = WizardVisualOf(caster)) visual->PlayCast(id);
      if (CombatVFXController* vfx = hub->vfxController.Get()) {
        vfx->PlayCast(ResolveAimedCastOrigin(caster, position), CasterForward(caster), id);
      }
      return;
    default:
      // Any other spell shows nothing in advance.
      return;
  }
}

void CombatFeedbackController::BlinkArrival(const Vec3& destination, Entity* caster) {
  CombatFeedbackController* hub = Instance();
  if (!hub) return;
  // Covers just the arrival, with a pose and an effect. AnticipatedCast is where a blink gets its
  // sound and vibration ahead of time, while Blink plays everything in one call.
  PlayParticipantVisual(*hub, caster, [](OrvelleDuelistVisual& v) { v.PlayBlinkArrival(); });
  if (CombatVFXController* vfx = hub->vfxController.Get()) vfx->PlayBlinkArrival(destination);
}

void CombatFeedbackController::Blink(const Vec3& origin, const Vec3& destination, Entity* caster) {
  CombatFeedbackController* hub = Instance();
  if (!hub) return;
  PlayParticipantVisual(*hub, caster, [](OrvelleDuelistVisual& v) { v.PlayBlinkArrival(); });
  if (CombatVFXController* vfx = hub->vfxController.Get()) {
    Guarded(*hub, VfxKind, [&] { vfx->PlayBlink(origin, destination); });
  }
  if (GameAudioController* audio = hub->audioController.Get()) {
    // Heard from where the blink began, while the effect above is given both ends.
    Guarded(*hub, AudioKind, [&] { audio->PlayOneShot(audio->blinkClip, origin, 0.4f, 0.7f, 1); });
  }
  if (HapticFeedbackController* haptics = hub->hapticController.Get()) {
    Guarded(*hub, HapticKind, [&] {
      // Everyone sees and hears the blink, but the device vibrates just for the human playing on
      // it.
      if (IsLocalHuman(caster)) haptics->LightImpact();
    });
  }
}

void CombatFeedbackController::Repulse(const Vec3& position, float radius, Entity* caster) {
  CombatFeedbackController* hub = Instance();
  if (!hub) return;
  PlayParticipantVisual(*hub, caster, [](OrvelleDuelistVisual& v) { v.PlayRepulseCast(); });
  if (CombatVFXController* vfx = hub->vfxController.Get()) {
    // The radius goes to the effect alone; sound and vibration are the same for every size.
    Guarded(*hub, VfxKind, [&] { vfx->PlayRepulse(position, radius); });
  }
  if (GameAudioController* audio = hub->audioController.Get()) {
    Guarded(*hub, AudioKind, [&] { audio->PlayOneShot(audio->repulseClip, position, 0.45f, 0.85f, 1); });
  }
  if (HapticFeedbackController* haptics = hub->hapticController.Get()) {
    Guarded(*hub, HapticKind, [&] {
      if (IsLocalHuman(caster)) haptics->MediumImpact();
    });
  }
}

void CombatFeedbackController::RepulseHit(Entity* target, const Vec3& position) {
  // Needs no hub; nothing guarded.
  if (CombatVFXController* vfx = CombatVFXController::Instance()) {
    // The same point is given as both ends of the stroke, since this event carries a single
    // position and no direction.
    vfx->PlayStroke(CombatStroke::Push, position, position, PresentationProfile::SpellColor(SpellId::Repulse), 1.0f,
                    0.2f);
  }
  if (target) {
    // The flash needs the feedback component on the target itself; children are not searched.
    if (auto* feedback = target->Find<ParticipantVisualFeedback>()) feedback->Flash({0.6f, 0.85f, 1.0f, 1.0f}, 0.15f);
  }
}

void CombatFeedbackController::ProjectileHit(SpellId spell, const Vec3& position, const Vec3& incomingDirection,
                                             Entity* target, Entity* caster) {
  // Sent on before the hub lookup because ForceOrbHit makes its own. Other spells get the hit
  // effect alone, without the sound and vibration that the fire orb adds.
  if (IsFireOrb(spell)) {
    ForceOrbHit(position, incomingDirection, target, caster);
    return;
  }
  CombatFeedbackController* hub = Instance();
  if (!hub) return;
  if (CombatVFXController* vfx = hub->vfxController.Get()) {
    vfx->PlayProjectileHit(position, incomingDirection, target, ShouldShakeFor(target), spell);
  }
}

void CombatFeedbackController::ForceOrbHit(const Vec3& position, const Vec3& incomingDirection, Entity* target,
                                           Entity* caster) {
  CombatFeedbackController* hub = Instance();
  if (!hub) return;
  if (CombatVFXController* vfx = hub->vfxController.Get()) {
    Guarded(*hub, VfxKind, [&] {
      vfx->PlayProjectileHit(position, incomingDirection, target, ShouldShakeFor(target), SpellId::FireOrb);
    });
  }
  if (GameAudioController* audio = hub->audioController.Get()) {
    Guarded(*hub, AudioKind, [&] { audio->PlayForceOrbHit(position); });
  }
  if (HapticFeedbackController* haptics = hub->hapticController.Get()) {
    Guarded(*hub, HapticKind, [&] {
      // The caster feels a hit on someone else but not on themselves. A missing target counts as
      // not local, so an orb that strikes no participant still vibrates for a local caster.
      if (IsLocalHuman(caster) && !IsLocalHuman(target)) haptics->LightImpact();
    });
  }
}

void CombatFeedbackController::Knockback(Entity* target, const Vec3& position, const Vec3& direction, float magnitude,
                                         float mediumThreshold, float largeThreshold, float extremeThreshold) {
  CombatFeedbackController* hub = Instance();
  if (!hub) return;
  // The hit reaction is not guarded.
  if (OrvelleDuelistVisual* visual = WizardVisualOf(target)) visual->PlayHit(direction, magnitude);
  if (CombatVFXController* vfx = hub->vfxController.Get()) {
    Guarded(*hub, VfxKind, [&] {
      vfx->PlayKnockback(position, direction, magnitude, mediumThreshold, largeThreshold, extremeThreshold,
                         ShouldShakeFor(target));
    });
  }
  if (HapticFeedbackController* haptics = hub->hapticController.Get()) {
    Guarded(*hub, HapticKind, [&] {
      // Written as a negated comparison so that a NaN magnitude is rejected too, which magnitude <
      // mediumThreshold would let through.
      if (!IsLocalHuman(target) || !(magnitude >= mediumThreshold)) return;
      // With thresholds of 4 and 8, a magnitude of 3 gives nothing, 5 a light impact and 8 a
      // medium one. The extreme threshold affects just the effect.
      if (magnitude >= largeThreshold) {
        haptics->MediumImpact();
      } else {
        haptics->LightImpact();
      }
    });
  }
}

void CombatFeedbackController::Elimination(Entity* participant, const Vec3& position) {
  CombatFeedbackController* hub = Instance();
  if (!hub) return;
  // Worked out once and used by both the sound and the vibration below.
  const bool local = IsLocalHuman(participant);
  PlayParticipantVisual(*hub, participant, [](OrvelleDuelistVisual& v) { v.PlayElimination(); });
  if (CombatVFXController* vfx = hub->vfxController.Get()) {
    Guarded(*hub, VfxKind, [&] { vfx->PlayElimination(position, ShouldShakeFor(participant)); });
  }
  if (GameAudioController* audio = hub->audioController.Get()) {
    Guarded(*hub, AudioKind, [&] {
      // Everyone hears the elimination, but two of the numbers differ when the local player is the
      // one eliminated.
      audio->PlayOneShot(audio->eliminationClip, position, local ? 0.2f : 0.35f, local ? 1.0f : 0.82f, 2);
    });
  }
  if (HapticFeedbackController* haptics = hub->hapticController.Get()) {
    Guarded(*hub, HapticKind, [&] {
      if (local) haptics->Elimination();
    });
  }
}

void CombatFeedbackController::VoidTransition(Entity* participant, bool exposed) {
  CombatFeedbackController* hub = Instance();
  // Other participants' transitions are dropped entirely. IsLocalHuman is false for null, so the
  // participant can be used below without another test.
  if (!hub || !IsLocalHuman(participant)) return;
  if (HapticFeedbackController* haptics = hub->hapticController.Get()) haptics->LightImpact();
  // Both directions vibrate, but only leaving exposure adds a sound, which reuses the blink clip
  // at the participant's position.
  if (!exposed) {
    if (GameAudioController* audio = hub->audioController.Get()) {
      audio->PlayOneShot(audio->blinkClip, participant->GetTransform().Position(), 0.4f, 0.7f, 1);
    }
  }
}

void CombatFeedbackController::RoundWin() {
  CombatFeedbackController* hub = Instance();
  if (!hub) return;
  // A round win has a sound and nothing else. It carries no participant, so there is no local
  // test.
  if (GameAudioController* audio = hub->audioController.Get()) Guarded(*hub, AudioKind, [&] { audio->PlayRoundWin(); });
}

void CombatFeedbackController::MatchWin() {
  CombatFeedbackController* hub = Instance();
  if (!hub) return;
  if (GameAudioController* audio = hub->audioController.Get()) Guarded(*hub, AudioKind, [&] { audio->PlayMatchWin(); });
}

void CombatFeedbackController::UpgradeSelected() {
  CombatFeedbackController* hub = Instance();
  if (!hub) return;
  if (GameAudioController* audio = hub->audioController.Get()) {
    Guarded(*hub, AudioKind, [&] { audio->PlayUpgradeSelected(); });
  }
  if (HapticFeedbackController* haptics = hub->hapticController.Get()) {
    // No participant is passed, so the vibration is not limited to the local human here; the
    // caller decides when the event applies.
    Guarded(*hub, HapticKind, [&] { haptics->UpgradeSelected(); });
  }
}

void CombatFeedbackController::RestartSelected() {
  CombatFeedbackController* hub = Instance();
  if (!hub) return;
  // Restarting shares the general confirm sound of the interface.
  if (GameAudioController* audio = hub->audioController.Get()) Guarded(*hub, AudioKind, [&] { audio->PlayUiConfirm(); });
}

void CombatFeedbackController::CompetitiveSpell(CompetitiveSpellCue cue, Entity* participant, const Vec3& origin,
                                                const Vec3& destination) {
  // Observers first; a throwing one does not stop the presentation.
  if (HubSlot* slot = FindHubSlot(); slot && slot->competitiveSpellPresented.Count() > 0) {
    try {
      slot->competitiveSpellPresented.Invoke(cue, participant, origin, destination);
    } catch (const std::exception& e) {
      engine::Log::Warning(std::string("Presentation observer failed safely: ") + e.what());
    } catch (...) {
      engine::Log::Warning("Presentation observer failed safely: unknown exception");
    }
  }
  // Everything from here on needs a world to look controllers up in and a participant to show the
  // cue on.
  if (!engine::World::CurrentOrNull() || !participant) return;

  Vec3 from = origin;
  // These two cues start at the caster's hand; the rest keep the origin they were given.
  if (cue == CompetitiveSpellCue::ElectricShockCast || cue == CompetitiveSpellCue::GravityWellPlaced) {
    from = ResolveAimedCastOrigin(participant, origin);
  }
  // Taken from the world rather than the hub, so the effect and the pose below appear even when no
  // hub exists.
  if (CombatVFXController* vfx = CombatVFXController::Instance()) vfx->PlayCompetitive(cue, from, destination);

  // A block is a reaction of the participant's state display, not a cast, so it is handled before
  // the pose lookup.
  if (cue == CompetitiveSpellCue::ShieldBlocked) {
    if (auto* state = participant->FindInChildren<ParticipantStatePresentation>()) state->Block();
  } else if (const SpellId pose = CuePose(cue); pose != SpellId::None) {
    if (OrvelleDuelistVisual* visual = WizardVisualOf(participant)) visual->PlayCast(pose);
  }

  CombatFeedbackController* hub = Instance();
  if (!hub) return;
  const bool local = IsLocalHuman(participant);
  // The sound is placed at the destination, not at the adjusted start. It plays for every
  // participant, and the controller is told whether this one is local.
  if (GameAudioController* audio = hub->audioController.Get()) audio->PlayCompetitive(cue, destination, local);
  // The start of a rewind has already vibrated, so its completion does not; a local rewind gives
  // one light impact over its two cues.
  if (cue != CompetitiveSpellCue::TimeRewindCompleted && local) {
    if (HapticFeedbackController* haptics = hub->hapticController.Get()) haptics->LightImpact();
  }
}

}  // namespace game
