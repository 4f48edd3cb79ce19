// Hits, impact, knockback and health.
#include <cfloat>
#include <cmath>

#include "engine/core/Entity.h"
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/contracts/PlanarDirection.h"
#include "game/spells/M26SpellRules.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/SpellLegacyIds.h"

namespace game {
namespace {

// Narrows the computed knockback to a float. NaN, zero and negative values give 0. Values from
// FLT_MAX up, infinity included, give FLT_MAX, because converting a double outside float's range
// is undefined in C++.
float ToForce(double value) {
  if (std::isnan(value) || value <= 0.0) return 0.0f;
  if (value >= static_cast<double>(FLT_MAX)) return FLT_MAX;
  return static_cast<float>(value);
}

}  // namespace

// Builds the result without publishing it, so that callers can first set flags such as Blocked or
// Swapped and then raise spellHitResolved_. The source is a separate argument because a reflected
// hit names the reflector, not the request's source.
SpellHitResult LocalGameplayAuthority::AcceptedHit(const SpellHitRequest& request, ParticipantId source,
                                                   const std::string& spellId, float previousImpact,
                                                   float currentImpact, const engine::Vec3& direction) {
  SpellHitResult result;
  result.Accepted = true;
  result.CastId = request.CastId;
  result.ProjectileId = request.ProjectileId;
  result.SourceParticipantId = source;
  result.TargetParticipantId = request.TargetParticipantId;
  result.SpellId = spellId;
  result.PreviousImpact = previousImpact;
  result.CurrentImpact = currentImpact;
  result.Direction = direction;
  result.HitPosition = request.HitPosition;
  return result;
}

// Keeps two records against repeats, both read by ValidateHit: a count per cast and target, and
// the ids of projectiles that have landed.
void LocalGameplayAuthority::MarkLanded(const SpellHitRequest& request) {
  MarkAcceptedHit(request.CastId, request.TargetParticipantId);
  if (request.ProjectileId > 0) acceptedProjectileIds_.insert(request.ProjectileId);
}

// Scale 1 means full knockback; meteors call ResolveHit directly with a scale based on distance.
SpellHitResult LocalGameplayAuthority::SubmitHit(const SpellHitRequest& request) { return ResolveHit(request, 1.0f); }

// Unlike AcceptedHit, this raises spellHitResolved_ itself, so callers return its result without
// raising the event again.
SpellHitResult LocalGameplayAuthority::RejectHit(const SpellHitRequest& request, GameplayRejectionReason reason) {
  SpellHitResult result;
  result.Accepted = false;
  result.RejectionReason = reason;
  result.CastId = request.CastId;
  result.ProjectileId = request.ProjectileId;
  result.SourceParticipantId = request.SourceParticipantId;
  result.TargetParticipantId = request.TargetParticipantId;
  result.SpellId = request.SpellId;
  result.Direction = request.Direction;
  result.HitPosition = request.HitPosition;
  spellHitResolved_.Invoke(result);
  return result;
}

// Returns the first rule that fails and changes no state. ResolveHit relies on it: after None, the
// cast, the target's entry and its Impact exist, and are used there without null tests.
GameplayRejectionReason LocalGameplayAuthority::ValidateHit(const SpellHitRequest& request) const {
  using R = GameplayRejectionReason;
  if (!HasSimulationAuthority()) return R::InvalidSource;
  if (!GateOpen()) return R::InvalidPhase;
  const CastRecord* cast = FindCast(request.CastId);
  // After a reflection the cast names the new owner, so a hit still claimed by the old one fails
  // here.
  if (!cast || cast->SourceParticipantId != request.SourceParticipantId) return R::InvalidSource;
  if (request.SourceParticipantId == request.TargetParticipantId) return R::InvalidTarget;
  const ParticipantRuntime* target = FindEntry(request.TargetParticipantId);
  if (!target || !target->Impact || !target->Knockback || !IsInRound(*target, request.TargetParticipantId)) {
    return R::InvalidTarget;
  }
  if (!engine::IsFinite(request.Direction) || engine::SqrMagnitude(request.Direction) < PlanarDirectionEpsilon) {
    return R::InvalidAim;
  }
  const ProjectileSpawnResult* projectile = request.ProjectileId > 0 ? FindProjectile(request.ProjectileId) : nullptr;
  // Several shards of one cast may hit the same target, up to the constant. Other hits get one per
  // cast and target.
  const int limit = projectile && projectile->Kind == ProjectileKind::SplitterShard ? M26SpellRules::MaximumShardHitsPerTarget : 1;
  if (auto it = acceptedHits_.find(HitKey{request.CastId, request.TargetParticipantId});
      it != acceptedHits_.end() && it->second >= limit) {
    return R::Duplicate;
  }
  // Hits without a projectile, such as a meteor's, are finished here, as the remaining rules need
  // a projectile record.
  if (request.ProjectileId < 1) return R::None;
  // A projectile lands once, even if the next target has not yet been hit by this cast.
  if (acceptedProjectileIds_.count(request.ProjectileId)) return R::Duplicate;
  if (!projectile || projectile->CastId != request.CastId || projectile->OwnerParticipantId != request.SourceParticipantId ||
      projectile->OwnerParticipantId == request.TargetParticipantId) {
    return R::InvalidSource;
  }
  return R::None;
}

// The stored projectile's direction outranks the one in the request. Without a projectile, the
// positions of source and target are used, or the request's direction when either has no identity.
engine::Vec3 LocalGameplayAuthority::ResolveHitDirection(const SpellHitRequest& request, const CastRecord& cast) const {
  if (request.ProjectileId >= 1) {
    if (const ProjectileSpawnResult* projectile = FindProjectile(request.ProjectileId)) return projectile->Direction;
  }
  const ParticipantRuntime* source = FindEntry(cast.SourceParticipantId);
  const ParticipantRuntime* target = FindEntry(request.TargetParticipantId);
  if (source && source->Identity && target && target->Identity) {
    return OutwardDirection(source->Identity->GetTransform().Position(), target->Identity->GetTransform().Position(),
                            request.Direction);
  }
  return OutwardDirection(engine::Vec3(0.0f), request.Direction, engine::Forward);
}

// operator[] starts a new key at 0, so the first hit stores 1, which already meets the limit for
// hits other than shards.
void LocalGameplayAuthority::MarkAcceptedHit(std::int64_t castId, ParticipantId target) {
  ++acceptedHits_[HitKey{castId, target}];
}

// Common path for submitted hits and meteor impacts: validation, then shield, then rift swap, then
// the ordinary hit. Each way out raises spellHitResolved_ once.
SpellHitResult LocalGameplayAuthority::ResolveHit(const SpellHitRequest& request, float knockbackScale) {
  const GameplayRejectionReason invalid = ValidateHit(request);
  if (invalid != GameplayRejectionReason::None) return RejectHit(request, invalid);

  // A copy, because a reflection rewrites the record and event handlers could remove it.
  const CastRecord cast = *FindCast(request.CastId);
  const engine::Vec3 d = ResolveHitDirection(request, cast);
  ParticipantRuntime& target = *FindEntry(request.TargetParticipantId);
  const ParticipantSpellState* targetEffects = target.SpellState.Get();
  engine::Entity* targetObject = target.Object();

  // Tested before the rift swap, so a shield stops a swap too. Reflection is tried first, and a
  // hit that cannot be reflected is blocked.
  if (targetEffects && targetEffects->ShieldActive()) {
    SpellHitResult reflected;
    if (TryReflectHit(request, cast, d, reflected)) {
      spellHitResolved_.Invoke(reflected);
      return reflected;
    }
    // A block uses up the hit, so the same projectile cannot land again.
    MarkLanded(request);
    const float impact = target.Impact->CurrentImpact();
    SpellHitResult blocked = AcceptedHit(request, cast.SourceParticipantId, cast.SpellId, impact, impact, d);
    blocked.Blocked = true;
    CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::ShieldBlocked, targetObject, request.HitPosition,
                                     request.HitPosition);
    spellHitResolved_.Invoke(blocked);
    return blocked;
  }

  if (SpellIdFromLegacy(cast.SpellId) == SpellId::RiftSwap) return ResolveRiftSwap(request, cast, d);

  // An ordinary hit.
  MarkLanded(request);
  const ProjectileSpawnResult* projectile = request.ProjectileId > 0 ? FindProjectile(request.ProjectileId) : nullptr;
  const bool shard = projectile && projectile->Kind == ProjectileKind::SplitterShard;
  const float impact = shard ? cast.ShardImpact : cast.Impact;
  const float knockback = shard ? cast.ShardKnockback : cast.Knockback;
  const float healthDamage = shard ? cast.ShardHealthDamage : cast.HealthDamage;
  // Stays 0 until the projectile has bounced, whatever bonus it carries.
  const float bonus = projectile && projectile->BounceCount > 0 ? projectile->BouncedKnockbackBonus : 0.0f;

  // Applied before the multiplier is computed, so the knockback of a hit already reflects that
  // hit's own impact.
  const ImpactChangedResult impactChange = ApplyImpact(request.TargetParticipantId, impact);
  if (!impactChange.Accepted) return RejectHit(request, impactChange.RejectionReason);
  // The last argument holds back the death check until the knockback has been given;
  // EvaluateHealthDeath makes it further down.
  const float removed =
      ApplyHealthDamage(request.SourceParticipantId, request.TargetParticipantId, healthDamage, HealthDamageReason::Spell, false);

  const double multiplier = PlayerImpact::CalculateKnockbackMultiplier(impactChange.CurrentImpact);
  const double clampedBonus = std::clamp(static_cast<double>(bonus), 0.0, 0.5);
  // NaN is tested apart because std::clamp would let it through.
  const double scale = std::isnan(knockbackScale) ? 0.0 : std::clamp(static_cast<double>(knockbackScale), 0.0, 1.0);
  // With bonus 0.2, knockback 10, multiplier 1.5 and scale 0.5 the force is 1.2 * 10 * 1.5 * 0.5 =
  // 9.
  const float force = ToForce((1.0 + clampedBonus) * static_cast<double>(knockback) * multiplier * scale);
  // Looked up again: handlers of the health change may have changed the registry.
  if (ParticipantRuntime* hit = FindEntry(request.TargetParticipantId)) {
    if (auto* receiver = hit->Knockback.Get()) receiver->ApplyAuthoritativeKnockback(d, force);
  }
  knockbackApplied_.Invoke(request.TargetParticipantId);

  SpellHitResult result = AcceptedHit(request, request.SourceParticipantId, cast.SpellId, impactChange.PreviousImpact,
                                      impactChange.CurrentImpact, d);
  result.FinalKnockback = force;
  result.HealthDamage = removed;
  // Comes before the event, so a fatal hit submits its elimination before listeners receive the
  // hit result.
  EvaluateHealthDeath(request.TargetParticipantId);
  spellHitResolved_.Invoke(result);
  return result;
}

// Stores the result of CalculateImpact as the new total, not as a difference, and reports the
// values before and after. On refusal both are 0.
ImpactChangedResult LocalGameplayAuthority::ApplyImpact(ParticipantId id, float amount) {
  if (!GateOpen()) return ImpactChangedResult{false, GameplayRejectionReason::InvalidPhase, id, 0.0f, 0.0f};
  ParticipantRuntime* entry = FindEntry(id);
  PlayerImpact* impact = entry ? entry->Impact.Get() : nullptr;
  if (!impact || !IsInRound(*entry, id)) {
    return ImpactChangedResult{false, GameplayRejectionReason::InvalidTarget, id, 0.0f, 0.0f};
  }
  const float previous = impact->CurrentImpact();
  const float current = PlayerImpact::CalculateImpact(previous, amount);
  impact->ApplyAuthoritativeImpact(current);
  return ImpactChangedResult{true, GameplayRejectionReason::None, id, previous, current};
}

// Returns the health really removed, which can be less than amount: 30 health hit for 50 ends at 0
// and returns 30. Outside OrvelleSurvival it changes nothing and returns 0.
float LocalGameplayAuthority::ApplyHealthDamage(ParticipantId source, ParticipantId target, float amount,
                                                HealthDamageReason reason, bool evaluateDeath) {
  if (!HasSimulationAuthority() || rules_->Mode() != GameMode::OrvelleSurvival) return 0.0f;
  // A negative amount would add health, so it is refused along with NaN and infinity. Zero passes.
  if (!std::isfinite(amount) || amount < 0.0f) return 0.0f;
  ParticipantRuntime* entry = FindEntry(target);
  ParticipantHealth* health = entry ? entry->Health.Get() : nullptr;
  if (!health || !CanParticipantAct(*entry)) return 0.0f;
  const float previous = health->CurrentHealth();
  health->SetState(health->Mode(), std::max(0.0f, previous - amount), health->VoidExposed());
  // Read back from the component, so the event and the return value report what was stored.
  const float current = health->CurrentHealth();
  if (current != previous) healthChanged_.Invoke(HealthChangedResult{source, target, previous, current, reason});
  if (evaluateDeath) EvaluateHealthDeath(target);
  return previous - current;
}

// Runs from ApplyHealthDamage when asked for, and from ResolveHit after knockback. Participants
// without Health or Elimination are passed over.
void LocalGameplayAuthority::EvaluateHealthDeath(ParticipantId id) {
  if (rules_->Mode() != GameMode::OrvelleSurvival) return;
  ParticipantRuntime* entry = FindEntry(id);
  if (!entry || !entry->Health || !entry->Elimination) return;
  if (entry->Health->CurrentHealth() > 0.0f) return;
  SubmitElimination(EliminationRequest{id, entry->Elimination->GetTransform().Position()});
}

}  // namespace game
