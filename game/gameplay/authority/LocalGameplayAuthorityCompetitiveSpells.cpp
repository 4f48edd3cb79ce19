// Shield, electric shock and time rewind.
#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantColliders.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/authority/RewindHistory.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/spells/CompetitiveSpellDefinition.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/RuntimeSpellState.h"
#include "game/spells/SpellLoadout.h"

namespace game {
namespace {

// Carries out the shield, shock and rewind casts for a participant and keeps the timed state they
// rely on. ExecuteCompetitiveSpell checks the caster, the cast record and the loadout, then
// branches to one of the three. Shock gathers ids from an overlap query first and resolves hits
// afterwards, while rewind looks up an earlier sample and moves the body there.
// TickCompetitiveEffects supplies those samples and ends expired shields, using the same clock as
// the casts. The queries share the member buffers spellOverlaps_ and shockRays_, so results must
// be used up before the next query writes over them.
constexpr double PerfectReflectionSeconds = 0.2;
// The cone's edge counts as inside: positions are floats, so a target placed exactly on the
// edge must not fall out through rounding.
constexpr double ShockConeTolerance = 0.000001;
// Half the side of the square, centred on the origin, that bounds a rewind when there is no
// dynamic arena: x and z may each run from -9 to 9.
constexpr float RewindFallbackExtent = 9.0f;
constexpr float RewindArenaClearance = 1.0f;
// The ground ray starts this far above the collider's underside, so that it begins outside a floor
// the participant stands on. With a length of 0.4 it reaches 0.25 below the underside.
constexpr float GroundProbeLift = 0.15f;
constexpr float GroundProbeLength = 0.4f;
// A surface counts as ground if its normal leans less than about 26 degrees from vertical, as the
// cosine of 25.8 degrees is 0.9.
constexpr float GroundNormalMinimumY = 0.9f;
// Shrinks the tested box a little, so that a wall the participant merely touches does not block
// the rewind. A half extent of 0.5 becomes 0.49.
constexpr float RewindBoxScale = 0.98f;
constexpr float RewindStepAllowance = 0.05f;
constexpr const char* ShockSaturationWarning =
    "Electric Shock visibility buffer saturated; rejecting the target safely.";

// Falls back to the world origin when the entry has no elimination component.
engine::Vec3 ObjectPosition(const ParticipantRuntime& entry) {
  return entry.Elimination ? entry.Elimination->GetTransform().Position() : engine::Vec3(0.0f);
}

}  // namespace

// Null means that the participant has no loadout or does not carry the spell; FindSlot reports the
// latter with a negative slot.
const RuntimeSpellState* LocalGameplayAuthority::FindLoadoutSpell(const ParticipantRuntime& entry, SpellId spell) const {
  const SpellLoadout* loadout = entry.Loadout.Get();
  if (!loadout) return nullptr;
  const int slot = loadout->FindSlot(spell);
  return slot < 0 ? nullptr : loadout->GetRuntimeSpellState(slot);
}

bool LocalGameplayAuthority::ExecuteCompetitiveSpell(ParticipantId id, std::int64_t castId,
                                                     const RuntimeSpellState* spell, const engine::Vec3& aim) {
  if (!HasSimulationAuthority() || !spell || !spell->Definition()) return false;
  ParticipantRuntime* entry = FindEntry(id);
  if (!entry || !CanParticipantAct(*entry)) return false;
  const SpellDefinition& definition = *spell->Definition();
  const CastRecord* cast = FindCast(castId);
  // The cast must be in the ledger and match both participant and spell, so an id from another
  // cast cannot be used to run this one.
  if (!cast || cast->SourceParticipantId != id || cast->SpellId != definition.SpellId()) return false;
  const auto* competitive = definition.As<CompetitiveSpellDefinition>();
  // Compares the state's address, not just the spell's id: the state passed in must be the very
  // one held in the participant's loadout now.
  if (!competitive || FindLoadoutSpell(*entry, definition.StableId()) != spell) return false;
  switch (definition.StableId()) {
    case SpellId::OrvelleShield:
      return RaiseShield(*entry, *spell);
    case SpellId::ElectricShock:
      return ExecuteShock(id, castId, *spell, *competitive, aim);
    case SpellId::TimeRewind:
      return TryRewind(id, *spell);
    default:
      return false;
  }
}

bool LocalGameplayAuthority::RaiseShield(ParticipantRuntime& entry, const RuntimeSpellState& spell) {
  ParticipantSpellState* effects = entry.SpellState.Get();
  if (!effects) return false;
  // Both end times come from one reading of the clock. At 10.0 with a duration of 3 seconds the
  // shield ends at 13.0 and perfect reflection, if unlocked, at 10.2; without the unlock its end
  // time is 0.
  const double now = ParticipantSpellState::Clock();
  const double expiry = now + spell.ShieldDuration();
  const double reflection = spell.PerfectReflectionUnlocked() ? now + PerfectReflectionSeconds : 0.0;
  effects->SetShieldWithReflection(expiry, reflection);
  const engine::Vec3 position = ObjectPosition(entry);
  CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::ShieldActivated, entry.Object(), position, position);
  return true;
}

// ---- Electric shock --------------------------------------------------------------------------

bool LocalGameplayAuthority::ExecuteShock(ParticipantId casterId, std::int64_t castId, const RuntimeSpellState& spell,
                                          const CompetitiveSpellDefinition& definition, const engine::Vec3& aim) {
  // Hits each participant in the cone that passes IsShockTarget. The cast succeeds even if nobody
  // is hit.
  const ParticipantRuntime* caster = FindEntry(casterId);
  const engine::Rigidbody* body = caster ? caster->Body.Get() : nullptr;
  // Without a body there is nowhere to fire from: the cast fails and keeps its cooldown.
  if (!body) return false;
  engine::Entity* casterObject = caster->Object();
  const engine::Vec3 origin = body->Position();
  const float range = spell.ShockRange();
  // The half angle becomes a cosine once, so each target needs just a dot product. For a half
  // angle of 30 degrees a target is inside from about 0.866 upwards.
  const double minimumDot = std::cos(static_cast<double>(definition.ShockHalfAngle()) * engine::Deg2Rad);

  shockTargets_.clear();
  {
    engine::ProfilerMarker::Sample sample(shockQueryMarker_);
    CollectShockCandidates(origin, range, casterId);
  }
  // Candidates are resolved only now: a hit's handlers may run queries of their own.
  for (std::size_t i = 0; i < shockCandidates_.size(); ++i) {
    const ParticipantId targetId = shockCandidates_[i];
    engine::Vec3 targetPosition;
    // Tested one at a time between hits, so a candidate who can no longer act after an earlier hit
    // is passed over.
    if (!IsShockTarget(targetId, origin, range, aim, minimumDot, targetPosition)) continue;
    shockTargets_.push_back(targetId);
    SpellHitRequest request;
    request.CastId = castId;
    // A shock has no projectile, so the hit refers to the ledger by its cast id alone.
    request.ProjectileId = 0;
    request.SourceParticipantId = casterId;
    request.TargetParticipantId = targetId;
    request.SpellId = definition.SpellId();
    request.Impact = spell.Impact();
    request.BaseKnockback = spell.Knockback();
    request.Direction = aim;
    request.HitPosition = targetPosition;
    const SpellHitResult result = ResolveHit(request, 1.0f);
    // A blocked hit can still be accepted, and it plays no hit cue.
    if (result.Accepted && !result.Blocked) {
      CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::ElectricShockHit, casterObject, origin, targetPosition);
    }
  }
  shockCandidates_.clear();
  CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::ElectricShockCast, casterObject, origin, origin + aim * range);
  return true;
}

// Copies participant ids out of the overlap buffer, so that later queries may overwrite it. A
// participant with several colliders in the sphere is listed once, and the caster is left out.
void LocalGameplayAuthority::CollectShockCandidates(const engine::Vec3& origin, float range, ParticipantId casterId) {
  shockCandidates_.clear();
  const int count = CollectSpellOverlaps(origin, range);
  for (int i = 0; i < count; ++i) {
    // Taking the pointer out leaves null behind, so the long-lived buffer holds on to no collider
    // that may be destroyed later.
    engine::Collider* collider = std::exchange(spellOverlaps_[static_cast<std::size_t>(i)], nullptr);
    const ParticipantIdentity* identity = collider ? FindParticipantIdentity(*collider) : nullptr;
    if (!identity || identity->Id() == casterId) continue;
    if (std::find(shockCandidates_.begin(), shockCandidates_.end(), identity->Id()) != shockCandidates_.end()) continue;
    shockCandidates_.push_back(identity->Id());
  }
}

// The tests run from cheap to costly, with the ray query last. Range is measured in three
// dimensions, but the cone is judged on the ground plane, so a height difference does not narrow
// it. The aim must have unit length on that plane for the dot product to be a cosine.
bool LocalGameplayAuthority::IsShockTarget(ParticipantId id, const engine::Vec3& origin, float range,
                                           const engine::Vec3& aim, double minimumDot, engine::Vec3& targetPosition) {
  const ParticipantRuntime* target = FindEntry(id);
  if (!target || !CanParticipantAct(*target) || !target->Body) return false;
  if (std::find(shockTargets_.begin(), shockTargets_.end(), id) != shockTargets_.end()) return false;
  const engine::Vec3 delta = target->Body->Position() - origin;
  // The overlap query reports colliders that reach into the sphere; this asks for the body's
  // position itself. With a range of 5, a body at 5.3 whose collider reaches in to 4.8 is a
  // candidate but no target.
  if (engine::SqrMagnitude(delta) > range * range) return false;
  engine::Vec3 flat = engine::Flatten(delta);
  // Closer than 0.01 on the ground plane there is no usable direction to compare with the aim, so
  // the target is refused.
  if (engine::SqrMagnitude(flat) < 0.0001f) return false;
  flat = engine::SafeNormalize(flat);
  const double dot = static_cast<double>(aim.x) * flat.x + static_cast<double>(aim.z) * flat.z;
  if (dot < minimumDot - ShockConeTolerance) return false;
  if (!ShockVisible(origin, delta)) return false;
  targetPosition = ObjectPosition(*target);
  return true;
}

// Fills spellOverlaps_ from the front and returns how many entries are valid. The buffer keeps its
// larger size for later calls.
int LocalGameplayAuthority::CollectSpellOverlaps(const engine::Vec3& center, float radius) {
  constexpr auto triggers = engine::QueryTriggerInteraction::Ignore;
  int count = 0;
  while (true) {
    count = engine::Physics::SphereOverlaps(center, radius, std::span<engine::Collider*>(spellOverlaps_),
                                           engine::AllLayers, triggers);
    const auto size = static_cast<int>(spellOverlaps_.size());
    // A full buffer may have cut the results short, so a count is trusted only when at least one
    // slot stayed free. Otherwise the buffer doubles, up to the cached maximum, and the query runs
    // again.
    if (count < size) return count;
    if (size >= MaximumCachedSpellOverlaps) break;
    spellOverlaps_.resize(static_cast<std::size_t>(std::min(2 * count, MaximumCachedSpellOverlaps)), nullptr);
  }
  // More than the cached buffer holds: one allocating query, and a buffer that fits it.
  std::vector<engine::Collider*> all = engine::Physics::SphereOverlaps(center, radius, engine::AllLayers, triggers);
  // The extra one leaves a free slot, so the same crowd passes the test above next time. For 256
  // colliders the size becomes 512, for 300 also 512.
  if (all.size() > spellOverlaps_.size()) spellOverlaps_.resize(std::bit_ceil(all.size() + 1), nullptr);
  std::copy(all.begin(), all.end(), spellOverlaps_.begin());
  return static_cast<int>(all.size());
}

// True when nothing but participants lies on the segment. Participants do not shield one another,
// and any other collider blocks, as does a hit without a collider.
bool LocalGameplayAuthority::OnlyParticipantsAlong(const engine::Vec3& origin, const engine::Vec3& delta,
                                                   bool& saturated) {
  const float distance = engine::Magnitude(delta);
  const engine::Vec3 direction = distance > 0.00001f ? delta / distance : engine::Vec3(0.0f);
  const int count = engine::Physics::RayHits(origin, direction, distance, std::span<engine::RayHit>(shockRays_),
                                                engine::AllLayers, engine::QueryTriggerInteraction::Ignore);
  // A full buffer may hide a wall that was not reported, so it counts as blocked.
  saturated = count >= static_cast<int>(shockRays_.size());
  bool clear = !saturated;
  // The loop goes on after a blocker is found, because it also empties the buffer of collider
  // pointers.
  for (int i = 0; i < count; ++i) {
    const engine::Collider* collider = std::exchange(shockRays_[static_cast<std::size_t>(i)].collider, nullptr);
    if (!collider || !BelongsToParticipant(*collider)) clear = false;
  }
  return clear;
}

bool LocalGameplayAuthority::ShockVisible(const engine::Vec3& origin, const engine::Vec3& delta) {
  bool saturated = false;
  const bool clear = OnlyParticipantsAlong(origin, delta, saturated);
  // The flag keeps the warning from being repeated for each target and cast while the condition
  // lasts.
  if (saturated && !reportedShockRaySaturation_) {
    reportedShockRaySaturation_ = true;
    engine::Log::Warning(ShockSaturationWarning, this);
  }
  return clear;
}

// ---- Time rewind -----------------------------------------------------------------------------

bool LocalGameplayAuthority::TryFindRewind(const ParticipantRuntime& entry, double seconds,
                                           RewindHistory::Sample& sample) const {
  // Shared by the cast and by HasValidRewind, so both pick a sample by the same clock and the same
  // safety rule.
  if (!entry.History) return false;
  return entry.History->TryFind(ParticipantSpellState::Clock(), seconds, entry.RewindSafety, sample);
}

bool LocalGameplayAuthority::TryRewind(ParticipantId id, const RuntimeSpellState& spell) {
  ParticipantRuntime* entry = FindEntry(id);
  RewindHistory::Sample sample;
  // The sample and the body are both secured before anything changes, so a failed rewind leaves
  // position and health as they were.
  if (!entry || !TryFindRewind(*entry, spell.RewindSeconds(), sample)) return false;
  engine::Rigidbody* body = entry->Body.Get();
  if (!body) return false;
  // Must be read before the teleport, since the stored origin and both cues need the place the
  // participant left.
  const engine::Vec3 from = body->Position();
  if (ParticipantSpellState* effects = entry->SpellState.Get()) effects->SetLastRewindOrigin(from);
  // The body sits on the participant object: the teleport moves both, velocity untouched.
  body->SetPosition(sample.Position);
  RestoreRewoundHealth(id, *entry, sample.Health);
  RefreshRecovery(id);
  engine::Entity* object = entry->Object();
  CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::TimeRewindStarted, object, from, sample.Position);
  CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::TimeRewindCompleted, object, from, sample.Position);
  return true;
}

// Puts back the sampled health in the survival mode and does nothing in others. The sample can be
// lower than the present value, so a rewind may also cost health.
void LocalGameplayAuthority::RestoreRewoundHealth(ParticipantId id, ParticipantRuntime& entry, float health) {
  ParticipantHealth* component = entry.Health.Get();
  if (!component || rules_->Mode() != GameMode::OrvelleSurvival) return;
  const float previous = component->CurrentHealth();
  component->SetState(component->Mode(), std::clamp(health, 0.0f, ParticipantHealth::MaxHealth), false);
  const float current = component->CurrentHealth();
  // Announced only if the stored value really changed. Going from 40 back to a sample of 70
  // reports 40 and 70; a sample of 40 reports nothing.
  if (current != previous) healthChanged_.Invoke(HealthChangedResult{id, id, previous, current, HealthDamageReason::Rewind});
}

// Runs the same search as the cast without moving anyone. It speaks for the destination alone: a
// cooldown is not looked at here.
bool LocalGameplayAuthority::HasValidRewind(ParticipantId id) {
  if (!HasSimulationAuthority()) return false;
  const ParticipantRuntime* entry = FindEntry(id);
  if (!entry || !CanParticipantAct(*entry)) return false;
  const RuntimeSpellState* spell = FindLoadoutSpell(*entry, SpellId::TimeRewind);
  RewindHistory::Sample sample;
  return spell && TryFindRewind(*entry, spell->RewindSeconds(), sample);
}

// The history stays owned by the entry; the caller just borrows the pointer.
const RewindHistory* LocalGameplayAuthority::FindRewindHistory(ParticipantId id) const {
  const ParticipantRuntime* entry = FindEntry(id);
  return entry ? entry->History.get() : nullptr;
}

// Decides whether the participant's collider would fit at the destination: inside the arena, on
// ground, and clear of obstacles. If the entry, body or collider is missing, the answer is no.
bool LocalGameplayAuthority::IsRewindDestinationSafe(ParticipantId id, const engine::Vec3& destination) {
  if (!engine::IsFinite(destination)) return false;
  // A dynamic arena decides by its present shape, with a margin of 1. The fixed square applies
  // only when no such arena exists.
  if (const OrvelleCollapseController* arena = arena_.Get(); arena && arena->IsDynamic()) {
    if (!arena->Contains(destination, RewindArenaClearance)) return false;
  } else if (std::fabs(destination.x) > RewindFallbackExtent || std::fabs(destination.z) > RewindFallbackExtent) {
    return false;
  }
  const ParticipantRuntime* entry = FindEntry(id);
  const engine::Rigidbody* body = entry ? entry->Body.Get() : nullptr;
  const engine::Collider* collider = entry ? entry->Collider.Get() : nullptr;
  if (!body || !collider) return false;
  const engine::Bounds bounds = collider->Bounds();
  // The destination is a body position, while the tests need the collider's centre, so the present
  // offset between the two is carried over. With the body at height 0, the bounds centre at 1 and
  // a half height of 1, a destination at height 3 gives a centre at 4 and an underside at 3.
  const engine::Vec3 center = destination + (bounds.center - body->Position());
  const float bottom = center.y - bounds.extents.y;
  return HasRewindGround(center, bottom) &&
         IsSpaceClear(center, bounds.extents * RewindBoxScale, bottom, RewindStepAllowance, body->Owner(), nullptr);
}

// Casts one ray down through the centre of the collider. A participant below does not count as
// ground, so nobody is put down on another's head.
bool LocalGameplayAuthority::HasRewindGround(const engine::Vec3& center, float bottom) {
  const engine::Vec3 probe(center.x, bottom + GroundProbeLift, center.z);
  const int count = engine::Physics::RayHits(probe, -engine::Up, GroundProbeLength,
                                                std::span<engine::RayHit>(shockRays_), engine::AllLayers,
                                                engine::QueryTriggerInteraction::Ignore);
  const bool saturated = count >= static_cast<int>(shockRays_.size());
  bool ground = false;
  for (int i = 0; i < count; ++i) {
    engine::RayHit& hit = shockRays_[static_cast<std::size_t>(i)];
    const engine::Collider* collider = std::exchange(hit.collider, nullptr);
    if (collider && hit.normal.y > GroundNormalMinimumY && !BelongsToParticipant(*collider)) ground = true;
  }
  // Ground seen in a full buffer is not accepted, because the list of hits may be incomplete.
  return ground && !saturated;
}

// Looks for obstacles in an unrotated box, leaving out the colliders of self and, if given, of
// other. Unlike CollectSpellOverlaps it does not grow the buffer: a full one means not clear.
bool LocalGameplayAuthority::IsSpaceClear(const engine::Vec3& center, const engine::Vec3& halfExtents, float bottom,
                                          float stepAllowance, const engine::Entity& self,
                                          const engine::Entity* other) {
  const int count = engine::Physics::BoxOverlaps(center, halfExtents, engine::IdentityRotation(),
                                                std::span<engine::Collider*>(spellOverlaps_), engine::AllLayers,
                                                engine::QueryTriggerInteraction::Ignore);
  bool clear = count < static_cast<int>(spellOverlaps_.size());
  for (int i = 0; i < count; ++i) {
    const engine::Collider* collider = std::exchange(spellOverlaps_[static_cast<std::size_t>(i)], nullptr);
    if (!collider || IsPartOf(collider->Owner(), self) || (other && IsPartOf(collider->Owner(), *other))) continue;
    // Low things are stepped over, which also keeps the floor from blocking. With the underside at
    // 0 and an allowance of 0.05, a floor at 0 or a ledge at 0.04 passes and a crate with its top
    // at 0.3 blocks.
    if (BoundsTop(*collider) > bottom + stepAllowance) clear = false;
  }
  return clear;
}

// ---- The competitive step --------------------------------------------------------------------

void LocalGameplayAuthority::TickCompetitiveEffects() {
  // While the gate is closed no shield is cleared and no history is recorded.
  if (!HasSimulationAuthority() || !GateOpen()) return;
  engine::ProfilerMarker::Sample sample(competitiveTickMarker_);
  const double now = ParticipantSpellState::Clock();
  for (auto& [id, entry] : participants_) {
    if (!CanParticipantAct(entry)) continue;
    if (ParticipantSpellState* effects = entry.SpellState.Get()) {
      const double expiry = effects->ShieldExpiresAt();
      // An expiry of 0 stands for no shield, so it is skipped here and written back once the time
      // is up.
      if (expiry > 0.0 && now >= expiry) effects->SetShield(0.0);
    }
    const engine::Rigidbody* body = entry.Body.Get();
    // History is kept just for those who carry the rewind spell now, so a participant who gains it
    // later starts without samples from before.
    if (!body || !entry.History || !FindLoadoutSpell(entry, SpellId::TimeRewind)) continue;
    const ParticipantHealth* health = entry.Health.Get();
    // Without a health component the sample holds full health, and RestoreRewoundHealth likewise
    // does nothing for such an entry.
    entry.History->Record(now, body->Position(), health ? health->CurrentHealth() : ParticipantHealth::MaxHealth);
  }
}

}  // namespace game
