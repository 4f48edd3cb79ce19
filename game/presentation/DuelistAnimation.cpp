/*
 * Turns movement, participant status and short timed actions into one animation state per frame.
 * Gameplay events only record an action and its end time; the frame update then smooths the
 * velocity, refreshes victory, picks the state and writes it to the animator. References to the
 * participant and the model are looked up on waking and tried again later if missing. A round
 * reset clears the action, victory and velocity so nothing carries over.
 */
#include "game/presentation/DuelistAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/contracts/IMatchHubQuery.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/PresentationProfile.h"
#include "game/presentation/WizardCharacterBindings.h"
#include "game/spells/ParticipantSpellState.h"

namespace game {

const std::uint32_t DuelistAnimation::StateId = engine::Animator::ParameterId("State");
const std::uint32_t DuelistAnimation::SpeedId = engine::Animator::ParameterId("Speed");
const std::uint32_t DuelistAnimation::CastPoseId = engine::Animator::ParameterId("CastPose");

float DuelistAnimation::GameNow() const { return GetScene().GetWorld().GetTime().GameTime(); }

void DuelistAnimation::OnWake() {
  FindParticipant();
  BindModel();
}

// Fills only the empty references, so ones already assigned stay and repeated calls are harmless.
void DuelistAnimation::FindParticipant() {
  if (!elimination) elimination = engine::RefTo(Owner().FindInParents<PlayerElimination>());
  if (!health) health = engine::RefTo(Owner().FindInParents<ParticipantHealth>());
  if (!spells) spells = engine::RefTo(Owner().FindInParents<ParticipantSpellState>());
  if (!identity) identity = engine::RefTo(Owner().FindInParents<ParticipantIdentity>());
}

void DuelistAnimation::BindModel() {
  if (animator) return;
  engine::Entity* model = Owner().FindChild("CharacterModel");
  if (!model) return;
  // The controller is written for the wizard's parts: a scene's stand-in model (kept when the
  // wizard did not load) gets no animator unless it brings its own.
  if (!model->Find<engine::Animator>() && !model->Find<WizardCharacterBindings>()) return;
  // A model that brings its own controller keeps it.
  engine::Animator& found = model->FindOrAdd<engine::Animator>();
  // Our animator has no root motion and poses whether or not it is seen.
  if (!found.Controller()) found.SetController(ControllerName);
  animator = engine::RefTo(&found);
}

void DuelistAnimation::OnEnabled() { ResetForRound(); }

bool DuelistAnimation::HasAnimator() const {
  const engine::Animator* a = animator.Get();
  return a && a->HasController();
}

// Checks the clock as well as the action because hasAction_ stays set after the time runs out.
bool DuelistAnimation::IsRewinding() const {
  return hasAction_ && action_ == DuelistState::TimeRewind && GameNow() < actionUntil_;
}

// The latest action replaces the running one whatever its kind: a hit 0.1 s into a cast ends the
// cast's state at once.
void DuelistAnimation::StartAction(DuelistState action, float duration) {
  action_ = action;
  hasAction_ = true;
  actionUntil_ = GameNow() + duration;
}

// Spells without a state of their own share Cast, and the pose value tells them apart in the
// animator. The action is started even without an animator, so the state stays right.
void DuelistAnimation::PlayCast(SpellId spell) {
  DuelistState action = DuelistState::Cast;
  switch (spell) {
    case SpellId::Blink: action = DuelistState::Blink; break;
    case SpellId::OrvelleShield: action = DuelistState::Shield; break;
    case SpellId::ElectricShock: action = DuelistState::ElectricShockCast; break;
    case SpellId::TimeRewind: action = DuelistState::TimeRewind; break;
    default: break;
  }
  if (engine::Animator* a = animator.Get()) {
    a->SetFloat(CastPoseId, static_cast<float>(PresentationProfile::Pose(spell)));
  }
  StartAction(action, spell == SpellId::TimeRewind ? RewindActionDuration : CastActionDuration);
  // A teleport must not read as a run across the arena.
  if (spell == SpellId::Blink || spell == SpellId::TimeRewind) previousPosition_ = GetTransform().Position();
}

void DuelistAnimation::PlayHit(bool strong) {
  if (strong) {
    StartAction(DuelistState::Knockback, KnockbackDuration);
  } else {
    StartAction(DuelistState::Hit, HitDuration);
  }
}

void DuelistAnimation::CancelCast() {
  // Hit reactions are not casts and run to their end; every other action, blink and rewind
  // included, is dropped.
  if (!hasAction_ || action_ == DuelistState::Hit || action_ == DuelistState::Knockback) return;
  hasAction_ = false;
  actionUntil_ = 0.0f;
}

void DuelistAnimation::ResetForRound() {
  // Taking the current position as the previous one keeps a move to the spawn point from reading
  // as a run on the next frame.
  previousPosition_ = GetTransform().Position();
  hasAction_ = false;
  actionUntil_ = 0.0f;
  victory_ = false;
  velocity_ = engine::Vec3(0.0f);
  state_ = DuelistState::Idle;
  // Picks up a model that was not there on waking; before waking, the binding is left to OnWake.
  if (!animator && IsAwake()) BindModel();
  if (engine::Animator* a = animator.Get()) {
    a->Rebind();
    a->SetInteger(StateId, 0);
  }
}

DuelistState DuelistAnimation::PickState() const {
  const PlayerElimination* e = elimination.Get();
  if (e && e->IsEliminated()) return DuelistState::Eliminated;
  if (victory_) return DuelistState::Victory;
  // An expired action falls through to the lasting conditions below, so no separate step has to
  // end it.
  if (hasAction_ && GameNow() < actionUntil_) return action_;
  if (const ParticipantHealth* h = health.Get(); h && h->VoidExposed()) return DuelistState::VoidExposed;
  if (const ParticipantSpellState* s = spells.Get(); s && s->ShieldActive()) return DuelistState::Shield;
  if (engine::SqrMagnitude(velocity_) > MoveThresholdSquared) return DuelistState::Move;
  return DuelistState::Idle;
}

void DuelistAnimation::OnFrame() {
  if (!health || !spells) FindParticipant();
  const float dt = GetScene().GetWorld().GetTime().DeltaTime();
  const engine::Vec3 position = GetTransform().Position();
  const engine::Vec3 raw = PresentationProfile::VisualVelocity(position - previousPosition_, dt);
  // A non-finite position is not stored, so the next frame still measures from the last good one.
  if (engine::IsFinite(position)) previousPosition_ = position;
  // Exponential smoothing closes the same share of the gap per second at any frame rate: at 60
  // frames per second each frame covers about 21 percent. A zero dt gives 0 and leaves the
  // velocity alone.
  const float follow = std::clamp(1.0f - std::exp(-14.0f * dt), 0.0f, 1.0f);
  velocity_ += (raw - velocity_) * follow;
  if (!engine::IsFinite(velocity_)) velocity_ = engine::Vec3(0.0f);

  if (const IMatchHubQuery* hub = CurrentMatchHub(); hub && identity) {
    // With a hub and an identity the flag is recomputed each frame, so a PlayVictory call lasts
    // only where either is missing.
    victory_ = hub->Phase() == RoundState::MatchOver && hub->MatchWinner() == identity->Id();
  }
  state_ = PickState();

  if (engine::Animator* a = animator.Get()) {
    a->SetInteger(StateId, static_cast<std::int32_t>(state_));
    // Playback rate follows speed: 4 units per second gives 1.0, anything under 1.2 gives 0.3 and
    // anything over 10 gives 2.5.
    a->SetFloat(SpeedId, std::clamp(engine::Magnitude(velocity_) * 0.25f, 0.3f, 2.5f));
  }
}

}  // namespace game
