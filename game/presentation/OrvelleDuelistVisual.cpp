/*
 * Poses a wizard from rest values plus procedural offsets. Waking installs the model and caches
 * its rest pose, which later steps offset or scale and RestoreBasePresentation puts back. The Play
 * methods mostly record start times or hit data, and OnAfterFrame turns these into motion on the
 * following frames. Model position and scale are rebuilt from the cached values, while lean,
 * stride phase and orb spin carry over from frame to frame. ResetForRound clears the timers, so no
 * effect leaks into the next round.
 */
#include "game/presentation/OrvelleDuelistVisual.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/presentation/BillboardLabel.h"
#include "game/presentation/DuelistAnimation.h"
#include "game/presentation/NetworkParticipantPresentation.h"
#include "game/presentation/ParticipantStatePresentation.h"
#include "game/presentation/ParticipantVisualFeedback.h"
#include "game/presentation/WizardCharacterBindings.h"

namespace game {
namespace {

using engine::Quat;
using engine::Vec3;

// Anything non-finite becomes 0, infinity included, so a division by a zero setting such as
// fullLeanSpeed yields no effect rather than a full one.
float Clamp01(float v) { return std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f); }

// Factor of an exponential approach over `dt` at `rate` per second.
float Approach(float rate, float dt) { return Clamp01(1.0f - std::exp(-rate * dt)); }

engine::Transform* TransformOf(const engine::Ref<engine::Entity>& part) {
  engine::Entity* e = part.Get();
  return e ? &e->GetTransform() : nullptr;
}

}  // namespace

float OrvelleDuelistVisual::Now() const { return GetScene().GetWorld().GetTime().UnscaledTime(); }
float OrvelleDuelistVisual::GameNow() const { return GetScene().GetWorld().GetTime().GameTime(); }

void OrvelleDuelistVisual::OnWake() {
  InstallWizard();
  DuelistAnimation& animation = Owner().FindOrAdd<DuelistAnimation>();
  animationView_ = engine::RefTo(&animation);
  if (!Find<ParticipantStatePresentation>()) Owner().Add<ParticipantStatePresentation>();
  elimination_ = engine::RefTo(Owner().FindInParents<PlayerElimination>());
  // InstallWizard caches the pose itself through ConfigureHierarchy, but it can return early; this
  // call covers the scene's own model, which would otherwise be restored to default values.
  CacheBasePose();
}

void OrvelleDuelistVisual::InstallWizard() {
  engine::Entity* model = characterModel.Get();
  if (!model) return;
  const engine::Entity* sceneCrest = playerCrest.Get();
  // Read before the install, because ConfigureHierarchy replaces playerCrest. The scene's crest
  // being active marks the local player, and OnStart applies that to the new parts.
  localIdentity_ = sceneCrest && sceneCrest->ActiveSelf();

  WizardCharacterBindings* bindings = model->Find<WizardCharacterBindings>();
  // A model that already carries bindings is used directly. Otherwise a replacement is built, and
  // the scene's model is retired only once the new one is known to have bindings, so a failed
  // build leaves the old parts in place.
  if (!bindings) {
    engine::Entity* built = engine::BuildFromTemplate(GetScene(), WizardTemplate, &GetTransform());
    if (!built) return;
    bindings = built->Find<WizardCharacterBindings>();
    if (!bindings) {
      engine::Log::Error(std::string("Wizard template \"") + WizardTemplate +
                             "\" has no WizardCharacterBindings on its root; the scene's model is kept",
                         this);
      GetScene().Destroy(*built);
      return;
    }
    built->SetName("CharacterModel");
    // Renamed and switched off before destruction, so the old model neither shows nor answers to
    // the name "CharacterModel" for as long as it still exists.
    model->SetName("RetiredCharacterModel");
    model->SetActive(false);
    GetScene().Destroy(*model);
    model = built;
  }
  wizard_ = engine::RefTo(bindings);
  // The installed wizard has no focus orb, so MoveOrb does nothing for it.
  ConfigureHierarchy(engine::RefTo(model), bindings->LeftArm, bindings->RightArm, nullptr, bindings->OrvelleCore,
                     bindings->LeftShoulder, bindings->RightShoulder, bindings->PlayerCrest, bindings->Renderers);
  EnsureAnchors();
  idleBobHeight = InstalledIdleBobHeight;
}

engine::Entity& OrvelleDuelistVisual::Anchor(const char* name, const Vec3& at) {
  // An existing child keeps its own position; the given one applies only to a newly made anchor.
  if (engine::Entity* existing = Owner().FindChild(name)) return *existing;
  engine::Entity& made = GetScene().CreateEntity(name, &GetTransform());
  made.GetTransform().SetLocalPosition(at);
  return made;
}

void OrvelleDuelistVisual::EnsureAnchors() {
  centerAnchor_ = engine::RefTo(&Anchor("CenterSpellAnchor", Vec3(0.0f)));
  feetAnchor_ = engine::RefTo(&Anchor("FeetSpellAnchor", Vec3(0.0f, -0.95f, 0.0f)));
  statusAnchor_ = engine::RefTo(&Anchor("StatusAnchor", Vec3(0.0f, 1.9f, 0.0f)));
}

void OrvelleDuelistVisual::ConfigureHierarchy(engine::Ref<engine::Entity> model, engine::Ref<engine::Entity> left,
                                              engine::Ref<engine::Entity> right, engine::Ref<engine::Entity> orb,
                                              engine::Ref<engine::Entity> core,
                                              engine::Ref<engine::Entity> leftShoulderPart,
                                              engine::Ref<engine::Entity> rightShoulderPart,
                                              engine::Ref<engine::Entity> crest,
                                              std::vector<engine::Ref<engine::Renderer>> renderers) {
  characterModel = model;
  leftArm = left;
  rightArm = right;
  focusOrb = orb;
  orvelleCore = core;
  leftShoulder = leftShoulderPart;
  rightShoulder = rightShoulderPart;
  playerCrest = crest;
  presentationRenderers = std::move(renderers);
  CacheBasePose();
}

// Call this only while the parts are at rest, since whatever offset or scale they carry becomes
// the new base. Caching shoulders already enlarged by 1.16, for example, would make the next
// ConfigureIdentity scale them to about 1.35. Missing parts keep their earlier cached values.
void OrvelleDuelistVisual::CacheBasePose() {
  if (engine::Transform* t = TransformOf(characterModel)) {
    modelBasePosition_ = t->LocalPosition();
    modelBaseScale_ = t->LocalScale();
  }
  if (engine::Transform* t = TransformOf(focusOrb)) orbBasePosition_ = t->LocalPosition();
  if (engine::Transform* t = TransformOf(orvelleCore)) coreBaseScale_ = t->LocalScale();
  if (engine::Transform* t = TransformOf(leftShoulder)) leftShoulderBaseScale_ = t->LocalScale();
  if (engine::Transform* t = TransformOf(rightShoulder)) rightShoulderBaseScale_ = t->LocalScale();
  if (engine::Transform* t = TransformOf(leftArm)) leftArmBaseRotation_ = t->LocalRotation();
  if (engine::Transform* t = TransformOf(rightArm)) rightArmBaseRotation_ = t->LocalRotation();
}

void OrvelleDuelistVisual::OnEnabled() { ResetForRound(); }

void OrvelleDuelistVisual::OnStart() {
  // A nameplate assigned earlier, in the scene or through ConfigureIdentity, takes precedence over
  // the lookup by name.
  if (!nameplate) nameplate = engine::RefTo(Owner().FindChild("ParticipantLabel"));
  ConfigureIdentity(localIdentity_, nameplate);
  if (auto* feedback = Owner().FindInParents<ParticipantVisualFeedback>()) {
    // The renderers must be handed over before the colour, because SetIdentityColor walks the
    // configured list.
    feedback->Configure(presentationRenderers);
    const auto* identity = Owner().FindInParents<ParticipantIdentity>();
    if (identity && identity->Id().IsValid()) {
      feedback->SetIdentityColor(NetworkParticipantPresentation::AccentColor(identity->Id().Value));
    }
  }
}

engine::Entity* OrvelleDuelistVisual::RightHandSpellAnchor() const {
  const WizardCharacterBindings* w = wizard_.Get();
  return w ? w->RightHandSpellAnchor.Get() : nullptr;
}
engine::Entity* OrvelleDuelistVisual::LeftHandSpellAnchor() const {
  const WizardCharacterBindings* w = wizard_.Get();
  return w ? w->LeftHandSpellAnchor.Get() : nullptr;
}
engine::Entity* OrvelleDuelistVisual::ChestSpellAnchor() const {
  const WizardCharacterBindings* w = wizard_.Get();
  return w ? w->ChestSpellAnchor.Get() : nullptr;
}

void OrvelleDuelistVisual::PlayCast(SpellId spell) {
  if (DuelistAnimation* animation = animationView_.Get()) animation->PlayCast(spell);
}

// Plays the cast animation and stamps the start of the pulse that pushes the orb, swings the right
// arm and swells the core. The stamp uses the same unscaled clock that OnAfterFrame passes to
// Pulse.
void OrvelleDuelistVisual::PlayForceOrbCast() {
  PlayCast(SpellId::FireOrb);
  forceOrbCastStarted_ = Now();
}

void OrvelleDuelistVisual::PlayRepulseCast() {
  PlayCast(SpellId::Repulse);
  repulseCastStarted_ = Now();
}

void OrvelleDuelistVisual::PlayBlinkArrival() {
  PlayCast(SpellId::Blink);
  blinkStarted_ = Now();
}

// Stores the hit direction in local space so that MoveModel can tilt the model along it. Strength
// is magnitude / 30 held within 0.2 to 1: 15 gives 0.5, 3 gives the minimum 0.2, and 30 or more
// gives 1. Non-finite input counts as zero, which still leaves the minimum strength but no
// direction to tilt in. Magnitudes from 12 up pass true to the animation's PlayHit.
void OrvelleDuelistVisual::PlayHit(const Vec3& direction, float magnitude) {
  const Vec3 world = engine::IsFinite(direction) ? direction : Vec3(0.0f);
  reactionDirection_ = GetTransform().InverseTransformDirection(world);
  if (!engine::IsFinite(reactionDirection_)) reactionDirection_ = Vec3(0.0f);
  const float m = std::isfinite(magnitude) ? magnitude : 0.0f;
  reactionStrength_ = std::clamp(m / 30.0f, 0.2f, 1.0f);
  reactionUntil_ = GameNow() + HitTiltSeconds;
  if (DuelistAnimation* animation = animationView_.Get()) animation->PlayHit(m >= 12.0f);
}

void OrvelleDuelistVisual::PlayElimination() {
  // Repeated calls keep the first start time; otherwise the shrink would begin again each time.
  if (eliminationWasActive_) return;
  eliminationWasActive_ = true;
  eliminatedStarted_ = Now();
}

void OrvelleDuelistVisual::ResetForRound() {
  if (DuelistAnimation* animation = animationView_.Get()) animation->ResetForRound();
  reactionUntil_ = 0.0f;
  eliminationWasActive_ = false;
  // Never is minus infinity, so the elapsed time is infinite and Pulse and the blink squash both
  // treat the effect as long finished. Zero would look like a cast made at time 0.
  forceOrbCastStarted_ = Never;
  repulseCastStarted_ = Never;
  blinkStarted_ = Never;
  eliminatedStarted_ = Never;
  if (!Owner().ActiveSelf()) Owner().SetActive(true);
  RestoreBasePresentation();
}

void OrvelleDuelistVisual::ConfigureIdentity(bool isHumanPlayer, engine::Ref<engine::Entity> configuredNameplate) {
  nameplate = configuredNameplate;
  localIdentity_ = isHumanPlayer;
  engine::Entity* plate = nameplate.Get();
  const engine::Entity* status = statusAnchor_.Get();
  if (wizard_ && plate && status) {
    // With a wizard installed, the label's height follows the status anchor, replacing the one set
    // when the nameplate was created.
    if (auto* label = plate->Find<BillboardLabel>()) label->Configure(status->GetTransform().LocalPosition().y);
  }
  if (engine::Entity* crest = playerCrest.Get()) crest->SetActive(isHumanPlayer);
  const float shoulder = isHumanPlayer ? LocalShoulderScale : 1.0f;
  // Scaling the cached base rather than the current value lets this run repeatedly without the
  // shoulders growing.
  if (engine::Transform* t = TransformOf(leftShoulder)) t->SetLocalScale(leftShoulderBaseScale_ * shoulder);
  if (engine::Transform* t = TransformOf(rightShoulder)) t->SetLocalScale(rightShoulderBaseScale_ * shoulder);
}

void OrvelleDuelistVisual::SetNameplateShown(bool shown) {
  engine::Entity* plate = nameplate.Get();
  // Only a real change reaches SetActive, because Shrink asks for the nameplate every frame.
  if (plate && plate->ActiveSelf() != shown) plate->SetActive(shown);
}

void OrvelleDuelistVisual::RestoreBasePresentation() {
  stridePhase_ = 0.0f;
  currentLean_ = engine::IdentityRotation();
  const WizardCharacterBindings* w = wizard_.Get();
  if (w && w->LeftLeg && w->RightLeg) {
    w->LeftLeg->GetTransform().SetLocalRotation(engine::IdentityRotation());
    w->RightLeg->GetTransform().SetLocalRotation(engine::IdentityRotation());
  }
  if (engine::Transform* t = TransformOf(characterModel)) {
    t->SetLocalPosition(modelBasePosition_);
    t->SetLocalRotation(engine::IdentityRotation());
    t->SetLocalScale(modelBaseScale_);
  }
  if (engine::Transform* t = TransformOf(orvelleCore)) t->SetLocalScale(coreBaseScale_);
  SetNameplateShown(true);
}

bool OrvelleDuelistVisual::Eliminated() const {
  const PlayerElimination* e = elimination_.Get();
  return e && e->IsEliminated();
}

// Half a sine wave over the duration, 0 at both ends and 1 in the middle: with 0.18 s, 0.09 s
// after the start gives sin(pi / 2) = 1. The negated range test also turns NaN into 0, and the
// 0.01 floor avoids dividing by zero.
float OrvelleDuelistVisual::Pulse(float started, float duration, float t) const {
  const float u = (t - started) / std::max(duration, 0.01f);
  if (!(u >= 0.0f && u <= 1.0f)) return 0.0f;
  return std::sin(std::numbers::pi_v<float> * u);
}

void OrvelleDuelistVisual::OnAfterFrame() {
  const float t = Now();
  const float dt = GetScene().GetWorld().GetTime().UnscaledDeltaTime();
  const bool eliminated = Eliminated();
  // Acts on changes of the elimination state only, so the start time is stamped once and the base
  // pose is restored once when the participant returns.
  if (eliminated && !eliminationWasActive_) {
    PlayElimination();
  } else if (!eliminated && eliminationWasActive_) {
    eliminationWasActive_ = false;
    eliminatedStarted_ = Never;
    RestoreBasePresentation();
  }
  MoveModel(t, dt, eliminated);
  const float a = Pulse(forceOrbCastStarted_, forceOrbCastDuration, t);
  const float b = Pulse(repulseCastStarted_, repulseCastDuration, t);
  MoveOrb(t, dt, a);
  // PoseCast has to run before Shrink: both write the model's scale, and PoseCast steps aside
  // while an elimination is active.
  PoseCast(t, a, b);
  Shrink(t, eliminated);
}

void OrvelleDuelistVisual::MoveModel(float t, float dt, bool eliminated) {
  engine::Transform* model = TransformOf(characterModel);
  if (!model) return;
  const float bob = eliminated ? 0.0f : idleBobHeight * std::sin(idleBobSpeed * t);
  model->SetLocalPosition(modelBasePosition_ + engine::Up * bob);

  Vec3 v(0.0f);
  const DuelistAnimation* animation = animationView_.Get();
  if (animation && !eliminated) v = engine::Flatten(GetTransform().InverseTransformDirection(animation->Velocity()));
  if (!engine::IsFinite(v)) v = Vec3(0.0f);
  const float speed = engine::Magnitude(v);
  const float g = Clamp01(speed / fullLeanSpeed);
  // The threshold equals a speed of 0.01, which prevents a division by zero and keeps tiny
  // velocities from setting a direction.
  const Vec3 n = engine::SqrMagnitude(v) > 0.0001f ? v / speed : Vec3(0.0f);
  // Lean grows with speed up to the maximum: at speed 3 of 6, g is 0.5, so moving along local z
  // pitches the model 3.5 of 7 degrees. Sideways travel rolls it instead.
  const Quat targetLean =
      engine::EulerToRotation(Vec3(g * n.z * maximumLeanDegrees, 0.0f, -g * n.x * maximumLeanDegrees));
  currentLean_ = glm::normalize(glm::slerp(currentLean_, targetLean, Approach(leanResponse, dt)));

  // The tilt fades linearly from its peak over HitTiltSeconds. A hit of magnitude 15 with half the
  // time left gives 0.5 * 0.5 * 18 = 4.5 degrees.
  const float m = Clamp01((reactionUntil_ - GameNow()) / HitTiltSeconds);
  const float tilt = m * reactionStrength_ * 18.0f;
  const Quat hitTilt = engine::EulerToRotation(Vec3(tilt * reactionDirection_.z, 0.0f, -tilt * reactionDirection_.x));
  model->SetLocalRotation(glm::normalize(currentLean_ * hitTilt));

  const bool moving = animation && animation->State() == DuelistState::Move && !eliminated;
  Stride(n, moving ? g : 0.0f, dt);
}

void OrvelleDuelistVisual::Stride(const Vec3& n, float speed01, float dt) {
  const WizardCharacterBindings* w = wizard_.Get();
  if (!w || !w->LeftLeg || !w->RightLeg) return;
  constexpr float TwoPi = 2.0f * std::numbers::pi_v<float>;
  // Steps quicken with speed, from 5 to 11 radians per second, so a full cycle takes about 0.57 s
  // at full speed. Wrapping at two pi keeps the phase small and the sine precise.
  stridePhase_ = std::fmod(stridePhase_ + dt * (5.0f + 6.0f * speed01), TwoPi);
  if (stridePhase_ < 0.0f || !std::isfinite(stridePhase_)) stridePhase_ = 0.0f;
  const float swing = speed01 * std::sin(stridePhase_) * 18.0f;
  const Quat wSwing = engine::EulerToRotation(Vec3(n.z * swing, 0.0f, -n.x * swing));
  const float follow = Approach(18.0f, dt);
  engine::Transform& left = w->LeftLeg->GetTransform();
  engine::Transform& right = w->RightLeg->GetTransform();
  left.SetLocalRotation(glm::normalize(glm::slerp(left.LocalRotation(), wSwing, follow)));
  // The inverse rotation swings the right leg opposite to the left. At zero speed both targets are
  // the identity, so the legs ease back to rest instead of stopping mid-stride.
  right.SetLocalRotation(glm::normalize(glm::slerp(right.LocalRotation(), glm::inverse(wSwing), follow)));
}

void OrvelleDuelistVisual::MoveOrb(float t, float dt, float fireOrbPulse) {
  engine::Transform* orb = TransformOf(focusOrb);
  if (!orb) return;
  orb->SetLocalPosition(orbBasePosition_ + engine::Up * (orbHoverHeight * std::sin(orbHoverSpeed * t)) +
                        engine::Forward * (0.22f * fireOrbPulse));
  // The spin builds on the current rotation, 40 degrees per second, and normalizing stops rounding
  // errors from piling up in the quaternion.
  orb->SetLocalRotation(glm::normalize(orb->LocalRotation() * glm::angleAxis(40.0f * engine::Deg2Rad * dt, engine::Up)));
}

void OrvelleDuelistVisual::PoseCast(float t, float a, float b) {
  const DuelistAnimation* animation = animationView_.Get();
  // The arms are posed here only when no animator is available; otherwise these writes would
  // overwrite its cast poses.
  if (!animation || !animation->HasAnimator()) {
    if (engine::Transform* left = TransformOf(leftArm)) {
      left->SetLocalRotation(leftArmBaseRotation_ * engine::EulerToRotation(Vec3(-42.0f * b, 0.0f, 28.0f * b)));
    }
    if (engine::Transform* right = TransformOf(rightArm)) {
      right->SetLocalRotation(rightArmBaseRotation_ *
                              engine::EulerToRotation(Vec3(-48.0f * a - 42.0f * b, 0.0f, -28.0f * b)));
    }
  }
  if (engine::Transform* core = TransformOf(orvelleCore)) core->SetLocalScale(coreBaseScale_ * (1.0f + 0.32f * a + 0.55f * b));
  if (eliminationWasActive_) return;
  engine::Transform* model = TransformOf(characterModel);
  if (!model) return;
  const float s = t - blinkStarted_;
  float squash = 1.0f;
  if (s < blinkArrivalDuration) {
    // The scale starts at 0.62 and eases out to 1: halfway through, k is 0.5 and squash is 0.62 +
    // 0.38 * 0.875 = 0.9525. Cubing k makes most of the recovery happen early.
    const float k = 1.0f - Clamp01(s / blinkArrivalDuration);
    squash = 0.62f + 0.38f * (1.0f - k * k * k);
  }
  model->SetLocalScale(modelBaseScale_ * ((1.0f + 0.045f * b) * squash));
}

void OrvelleDuelistVisual::Shrink(float t, bool eliminated) {
  if (!eliminated) {
    SetNameplateShown(true);
    return;
  }
  engine::Transform* model = TransformOf(characterModel);
  if (!model) return;
  // The model shrinks linearly to nothing. With the default 0.28 s, the nameplate disappears at
  // 35% of the way, about 0.1 s in, before the model is gone.
  const float fraction = Clamp01((t - eliminatedStarted_) / eliminationDuration);
  model->SetLocalScale(modelBaseScale_ * (1.0f - fraction));
  if (fraction >= NameplateHiddenFrom) SetNameplateShown(false);
}

}  // namespace game
