/*
 * Runs a bot on timers that hold absolute game times and are compared with Now(). Waking binds the
 * sibling components and repairs the tuning, starting sets the timers, and each frame passes
 * through MayAct to Stop, to a repeated move or to Decide. Decide settles currentTarget_ first,
 * because the steering and the casts that follow are aimed at it. The geometry and the cast
 * conditions come from BotSteering and BotCastRules; the code here gathers their inputs from the
 * arena, the loadout and both fighters' health.
 */
#include "game/gameplay/bots/SimpleArenaBot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/IArenaSource.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/contracts/ISimulatingAuthority.h"
#include "game/gameplay/bots/BotCastRules.h"
#include "game/gameplay/bots/IOnlineRoundDriver.h"
#include "game/gameplay/participant/IRoundParticipation.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/spells/RuntimeSpellState.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellDefinition.h"
#include "game/spells/SpellLoadout.h"

namespace game {
namespace {

// Slot 0 is the primary, which CastPrimary submits on its own timer.
constexpr int FirstSecondarySlot = 1;
constexpr int LastSecondarySlot = 3;

engine::Vec3 PlanarOffset(const engine::Vec3& from, const engine::Vec3& to) { return engine::Flatten(to - from); }

// Zero is kept as a valid setting; NaN, infinities and negative numbers become the fallback.
float SanitizedNonNegative(float value, float fallback) {
  return std::isfinite(value) && value >= 0.0f ? value : fallback;
}

}  // namespace

// A binding made before waking is kept. The elimination's manager is consulted only when neither
// driver is set, and if it is not a RoundManager the cast gives null and MayAct keeps the bot idle
// until Configure is called.
void SimpleArenaBot::OnWake() {
  FindSiblings();
  if (!roundManager && !networkRoundManager) {
    if (auto* elimination = playerElimination_.Get()) {
      roundManager = dynamic_cast<RoundManager*>(elimination->Manager());
    }
  }
  if (!networkParticipant) networkParticipant = FindRef<IRoundParticipation>();
  Sanitize();
  // Copied after Sanitize, so that SafeExtentInUse reports a repaired value even before the first
  // edge push.
  safeExtentInUse_ = safeArenaExtent;
}

void SimpleArenaBot::FindSiblings() {
  if (!commandSource_) commandSource_ = Find<ParticipantCommandSource>();
  if (!playerElimination_) playerElimination_ = Find<PlayerElimination>();
  if (!spellLoadout_) spellLoadout_ = Find<SpellLoadout>();
  if (!spellCaster_) spellCaster_ = Find<SpellCaster>();
  if (!participantHealth_) participantHealth_ = Find<ParticipantHealth>();
}

// Order matters: each upper value is raised to a lower one that is already repaired. Too close 6,
// preferred minimum 5 and maximum 4 become 6, 6 and 6. In the same way edgeDangerDistance is
// capped by safeArenaExtent, which must be repaired before it.
void SimpleArenaBot::Sanitize() {
  decisionInterval = SanitizedNonNegative(decisionInterval, 0.2f);
  targetRefreshInterval = SanitizedNonNegative(targetRefreshInterval, 0.75f);
  minimumCastInterval = SanitizedNonNegative(minimumCastInterval, 1.4f);
  maximumCastInterval = std::max(minimumCastInterval, SanitizedNonNegative(maximumCastInterval, 2.5f));
  tooCloseDistance = SanitizedNonNegative(tooCloseDistance, 3.0f);
  preferredDistanceMinimum = std::max(tooCloseDistance, SanitizedNonNegative(preferredDistanceMinimum, 5.0f));
  preferredDistanceMaximum = std::max(preferredDistanceMinimum, SanitizedNonNegative(preferredDistanceMaximum, 8.0f));
  minimumStrafeDuration = SanitizedNonNegative(minimumStrafeDuration, 1.2f);
  maximumStrafeDuration = std::max(minimumStrafeDuration, SanitizedNonNegative(maximumStrafeDuration, 2.5f));
  if (!engine::IsFinite(arenaCenter)) arenaCenter = engine::Vec3(0.0f);
  safeArenaExtent = SanitizedNonNegative(safeArenaExtent, 9.0f);
  edgeDangerDistance = std::min(SanitizedNonNegative(edgeDangerDistance, 1.5f), safeArenaExtent);
  edgeAvoidanceStrength = SanitizedNonNegative(edgeAvoidanceStrength, 3.0f);
  aimErrorDegrees = SanitizedNonNegative(aimErrorDegrees, 5.0f);
}

void SimpleArenaBot::OnStart() {
  const float now = Now();
  // A random first delay within one interval keeps bots that start together from all deciding on
  // the same frame.
  const float offset = Draw(0.0f, decisionInterval);
  nextDecisionTime_ = now + offset;
  nextTargetRefreshTime_ = now + offset;
  nextCastTime_ = now + Draw(minimumCastInterval, maximumCastInterval);
  ChooseStrafeDirection(now);
}

// Each overload clears the other binding. MayAct and FindNearestOpponent ask the offline manager
// first, so one left in place would override the online driver.
void SimpleArenaBot::Configure(engine::Ref<RoundManager> manager) {
  roundManager = manager;
  networkRoundManager.Reset();
}

void SimpleArenaBot::Configure(engine::Ref<IOnlineRoundDriver> manager) {
  networkRoundManager = manager;
  roundManager.Reset();
}

float SimpleArenaBot::Now() const { return GetScene().GetWorld().GetTime().GameTime(); }

// Uses the world's shared random source, so adding, dropping or reordering draws shifts the values
// every later draw gets. A reversed range collapses to its minimum: (2, 1) is drawn as (2, 2).
float SimpleArenaBot::Draw(float minimum, float maximum) const {
  return GetScene().GetWorld().GetRandom().Float(minimum, std::max(minimum, maximum));
}

void SimpleArenaBot::ChooseStrafeDirection(float now) {
  strafeDirection_ = Draw(0.0f, 1.0f) < 0.5f ? -1.0f : 1.0f;
  nextStrafeChangeTime_ = now + Draw(minimumStrafeDuration, maximumStrafeDuration);
}

// With an offline manager set, its state alone decides and the online binding is not consulted.
// Online, a bot without a participation component counts as taking part. With neither driver the
// answer is false.
bool SimpleArenaBot::MayAct() const {
  const PlayerElimination* elimination = playerElimination_.Get();
  if (!elimination || elimination->IsEliminated()) return false;
  if (const RoundManager* manager = roundManager.Get()) return manager->State() == RoundState::Playing;
  if (const IOnlineRoundDriver* online = networkRoundManager.Get()) {
    const IRoundParticipation* participation = networkParticipant.Get();
    return online->State() == RoundState::Playing && (!participation || participation->TakesPartInCurrentRound());
  }
  return false;
}

void SimpleArenaBot::OnFrame() {
  if (!MayAct()) {
    Stop();
    return;
  }
  // Rearms Stop, so that the next time the bot may not act it submits one idle move again.
  commandsStopped_ = false;
  const float now = Now();
  if (now < nextDecisionTime_) {
    if (repeatMoveEveryFrame && hasCurrentMove_) {
      if (auto* source = commandSource_.Get()) source->SubmitMove(currentMove_, currentAim_, currentAiming_);
    }
    return;
  }
  // Counted from the current time, not from the time that was due, so a long frame costs decisions
  // instead of causing a burst. With an interval of 0.2, a decision due at 1.0 but made at 1.07
  // puts the next at 1.27.
  nextDecisionTime_ = now + decisionInterval;
  Decide(now);
}

void SimpleArenaBot::OnDisabled() { Stop(); }

void SimpleArenaBot::Stop() {
  if (commandsStopped_) return;
  // SubmitIdle goes through SubmitCurrentMove, which sets hasCurrentMove_, so the flag has to be
  // cleared after it.
  SubmitIdle();
  hasCurrentMove_ = false;
  currentTarget_.Reset();
  commandsStopped_ = true;
}

void SimpleArenaBot::SubmitIdle() { SubmitCurrentMove(engine::Vec2(0.0f), engine::ForwardOf(GetTransform().Rotation()), false); }

// Remembers what it submits, so that OnFrame can repeat it between decisions. Without a command
// source nothing is recorded either.
void SimpleArenaBot::SubmitCurrentMove(const engine::Vec2& movement, const engine::Vec3& aim, bool aiming) {
  auto* source = commandSource_.Get();
  if (!source) return;
  currentMove_ = movement;
  currentAim_ = aim;
  currentAiming_ = aiming;
  hasCurrentMove_ = true;
  source->SubmitMove(movement, aim, aiming);
}

void SimpleArenaBot::Decide(float now) {
  const PlayerElimination* target = currentTarget_.Get();
  // A target that is gone or eliminated is replaced at once; otherwise it is kept until the
  // refresh time, even if another opponent has come nearer in the meantime.
  if (!target || target->IsEliminated() || now >= nextTargetRefreshTime_) {
    currentTarget_ = FindNearestOpponent();
    nextTargetRefreshTime_ = now + targetRefreshInterval;
    target = currentTarget_.Get();
  }
  ParticipantCommandSource* source = commandSource_.Get();
  const engine::Vec3 offset =
      target ? PlanarOffset(GetTransform().Position(), target->GetTransform().Position()) : engine::Vec3(0.0f);
  // The limit applies to the squared length, so 0.0001 means 0.01 units. It protects the division
  // by d below; a bot standing on its target idles and casts nothing in this decision.
  if (!target || !source || engine::SqrMagnitude(offset) < NoDirection) {
    SubmitIdle();
    return;
  }
  const float d = engine::Magnitude(offset);
  const engine::Vec3 t = offset / d;
  if (now >= nextStrafeChangeTime_) ChooseStrafeDirection(now);
  const engine::Vec3 move = Steer(target->GetTransform().Position());
  SubmitCurrentMove(engine::Vec2(move.x, move.z), t, true);
  CastSecondaries(t, d);
  CastPrimary(t, now);
}

BotSteering::Distances SimpleArenaBot::Distances() const {
  return BotSteering::Distances{tooCloseDistance, preferredDistanceMinimum, preferredDistanceMaximum};
}

engine::Vec3 SimpleArenaBot::Steer(const engine::Vec3& targetPosition) {
  const engine::Vec3 offset = PlanarOffset(GetTransform().Position(), targetPosition);
  if (engine::SqrMagnitude(offset) < NoDirection) return engine::Vec3(0.0f);
  const float d = engine::Magnitude(offset);
  const engine::Vec3 t = offset / d;
  const engine::Vec3 circling = BotSteering::CirclingVector(t, strafeDirection_);
  const engine::Vec3 walking = BotSteering::WalkingDirection(d, t, circling, Distances());
  // The two pushes may be evaluated in either order: the edge push writes safeExtentInUse_, which
  // the pillar push does not read.
  return BotSteering::Combine(walking, CurrentEdgePush(), CurrentPillarPush(circling));
}

// Looked up through the command source's authority on each call, so no arena pointer is held
// between decisions. Null when there is no source or its authority is not an IArenaSource.
OrvelleCollapseController* SimpleArenaBot::Arena() const {
  const ParticipantCommandSource* source = commandSource_.Get();
  const auto* authority = source ? dynamic_cast<const IArenaSource*>(source->Authority()) : nullptr;
  return authority ? authority->Arena() : nullptr;
}

bool SimpleArenaBot::ArenaInUse(const OrvelleCollapseController* arena) const {
  return arena && arena->IsDynamic() && arena->Definition();
}

engine::Vec3 SimpleArenaBot::CurrentEdgePush() {
  const OrvelleCollapseController* arena = Arena();
  // Reset first, so that an extent from a collapsing arena does not linger once that arena is no
  // longer in use.
  safeExtentInUse_ = safeArenaExtent;
  if (ArenaInUse(arena)) {
    const ArenaSnapshot& snapshot = arena->Snapshot();
    // With no safe region left there is no ground to be pushed toward.
    if (snapshot.SafeRegionMask == 0) return engine::Vec3(0.0f);
    // The extent of the region one index below the warned one: warning region 2 gives Extent(1).
    // Region 0 has none below it, so 0 is used.
    const float inner = snapshot.WarningRegion > 0 ? arena->Definition()->Extent(snapshot.WarningRegion - 1) : 0.0f;
    safeExtentInUse_ = BotSteering::CollapsingSafeExtent(snapshot.WarningRegion, inner, arena->SafeExtent());
  }
  return BotSteering::EdgePush(GetTransform().Position(), arenaCenter, safeExtentInUse_, edgeDangerDistance,
                               edgeAvoidanceStrength);
}

// Rebuilds the pillar positions from the snapshot's layout, rotation and mirroring on each call,
// keeping only those on regions that are still safe. Without a dynamic arena or a resolved layout
// there is no push.
engine::Vec3 SimpleArenaBot::CurrentPillarPush(const engine::Vec3& circling) {
  const OrvelleCollapseController* arena = Arena();
  if (!ArenaInUse(arena)) return engine::Vec3(0.0f);
  const ArenaDefinition& definition = *arena->Definition();
  const ArenaSnapshot& snapshot = arena->Snapshot();
  const ArenaLayout* layout = definition.ResolveLayout(snapshot.LayoutId);
  if (!layout) return engine::Vec3(0.0f);
  pillars_.clear();
  for (int i = 0; i < layout->Count(); ++i) {
    const std::optional<engine::Vec2> socket = definition.ResolveSocket(*layout, i, snapshot.Rotation, snapshot.Mirror);
    if (!socket) continue;
    const int region = definition.RegionAt(*socket);
    // Bit n of the mask stands for region n: mask 7 keeps pillars in regions 0 to 2 and drops one
    // in region 3. The range check comes first because shifting by a negative count is undefined,
    // and it keeps the shift clear of the sign bit.
    if (region < 0 || region >= 31 || (snapshot.SafeRegionMask & (1 << region)) == 0) continue;
    pillars_.push_back(*socket);
  }
  return BotSteering::PillarPush(GetTransform().Position(), pillars_, circling);
}

PlayerElimination* SimpleArenaBot::FindNearestOpponent() const {
  PlayerElimination* self = playerElimination_.Get();
  if (const RoundManager* manager = roundManager.Get()) return manager->GetNearestActiveOpponent(self);
  if (networkRoundManager) return FindNearestOnlineOpponent();
  return nullptr;
}

// Compares squared distances, which gives the same order without a square root. Height counts
// here, unlike in the steering, and on a tie the first one found stays.
PlayerElimination* SimpleArenaBot::FindNearestOnlineOpponent() const {
  const PlayerElimination* self = playerElimination_.Get();
  const engine::Vec3 here = GetTransform().Position();
  PlayerElimination* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  // Disabled ones count: on a client every copy's elimination component is off (the host decides).
  for (PlayerElimination* other : GetScene().FindAll<PlayerElimination>(true)) {
    if (other == self || other->IsEliminated() || !other->Owner().ActiveInHierarchy()) continue;
    // An opponent without a participation component is still eligible, as in MayAct.
    const auto* participation = other->Owner().Find<IRoundParticipation>();
    if (participation && !participation->TakesPartInCurrentRound()) continue;
    const float distance = engine::SqrMagnitude(other->GetTransform().Position() - here);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = other;
    }
  }
  return best;
}

// Judges each slot on its own, so one decision can submit several casts, in slot order. Slots that
// are not ready or hold no spell are passed over.
void SimpleArenaBot::CastSecondaries(const engine::Vec3& t, float d) {
  SpellLoadout* loadout = spellLoadout_.Get();
  SpellCaster* caster = spellCaster_.Get();
  ParticipantCommandSource* source = commandSource_.Get();
  if (!loadout || !caster || !source) return;
  const ParticipantHealth* health = participantHealth_.Get();
  const PlayerElimination* target = currentTarget_.Get();
  const ParticipantHealth* targetHealth = target ? target->Find<ParticipantHealth>() : nullptr;
  for (int slot = FirstSecondarySlot; slot <= LastSecondarySlot; ++slot) {
    if (!caster->IsSlotReady(slot)) continue;
    const RuntimeSpellState* spell = loadout->GetRuntimeSpellState(slot);
    if (!spell || !spell->Definition()) continue;
    const SpellId id = spell->Definition()->StableId();
    BotCastRules::Situation situation;
    situation.distance = d;
    situation.shockRange = spell->ShockRange();
    situation.castRange = spell->CastRange();
    situation.radius = spell->Radius();
    // The shield's chance is drawn only when the target is near enough for it to matter.
    situation.chance = id == SpellId::OrvelleShield && d < BotCastRules::ShieldDistance ? Draw(0.0f, 1.0f) : 1.0f;
    situation.selfHasHealth = health != nullptr;
    situation.selfVoidExposed = health && health->VoidExposed();
    // Without a health component the bot counts as being at full health; selfHasHealth tells the
    // rules that the number is not a real reading.
    situation.selfHealth = health ? health->CurrentHealth() : ParticipantHealth::MaxHealth;
    situation.targetHasHealth = targetHealth != nullptr;
    situation.targetVoidExposed = targetHealth && targetHealth->VoidExposed();
    // The authority is asked only when the slot really holds the rewind spell.
    situation.rewindValid = id == SpellId::TimeRewind && RewindValid();
    if (!BotCastRules::ShouldCast(id, situation)) continue;
    source->SubmitCast(slot, SecondaryAim(*spell, t));
  }
}

// Every spell but the meteor is aimed straight at the target. For a target 6 units away moving
// sideways at 4 units per second, the lead is 4 * 0.35 = 1.4 units, which turns the aim by about
// 13 degrees.
engine::Vec3 SimpleArenaBot::SecondaryAim(const RuntimeSpellState& spell, const engine::Vec3& t) const {
  if (spell.Definition()->StableId() != SpellId::Meteor) return t;
  const PlayerElimination* target = currentTarget_.Get();
  const auto* body = target ? target->Find<engine::Rigidbody>() : nullptr;
  if (!body) return t;
  // Lead a moving target a little so the meteor lands where it is going.
  const engine::Vec3 aimPoint = target->GetTransform().Position() + body->LinearVelocity() * MeteorLeadSeconds;
  const engine::Vec3 offset = PlanarOffset(GetTransform().Position(), aimPoint);
  // A lead point that falls on the bot itself has no direction, so the plain aim is used.
  return engine::SqrMagnitude(offset) > NoDirection ? engine::SafeNormalize(offset) : t;
}

// False when there is no source or its authority does not simulate, so the bot then never sees its
// rewind as valid.
bool SimpleArenaBot::RewindValid() const {
  const ParticipantCommandSource* source = commandSource_.Get();
  auto* authority = source ? dynamic_cast<ISimulatingAuthority*>(source->Authority()) : nullptr;
  return authority && authority->HasValidRewind(source->GetParticipantId());
}

// The error is drawn afresh for each cast, evenly to both sides: a setting of 5 gives an angle
// from -5 to 5 degrees. The next time is set whether or not a source took the cast, so a failed
// one is not retried on the following decision.
void SimpleArenaBot::CastPrimary(const engine::Vec3& t, float now) {
  if (now < nextCastTime_) return;
  const engine::Vec3 aim = BotSteering::TurnAboutUp(t, Draw(-aimErrorDegrees, aimErrorDegrees));
  if (auto* source = commandSource_.Get()) source->SubmitCast(0, aim);
  nextCastTime_ = now + Draw(minimumCastInterval, maximumCastInterval);
}

}  // namespace game
