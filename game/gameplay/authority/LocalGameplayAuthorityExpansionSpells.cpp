// Gravity well, reflection, rift swap, splitter and meteor.
#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/spells/ExpansionSpellDefinition.h"
#include "game/spells/M26SpellRules.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/PlanarAim.h"
#include "game/spells/RuntimeSpellState.h"
#include "game/spells/SpellLegacyIds.h"

namespace game {
namespace {

// Limits for IsLegalSpellPosition, measured from the world origin with edges included: x and z may
// run from -20 to 20, and y from -4 to 8.
constexpr float LegalHalfWidth = 20.0f;
constexpr float LegalMinimumHeight = -4.0f;
constexpr float LegalMaximumHeight = 8.0f;
// Lower bound on a placed centre's height; it wins when the caster's feet are below y 0.48.
constexpr float MinimumPlacedHeight = 0.52f;
constexpr float PlacedHeightAboveFeet = 0.04f;
constexpr float PathProbeLift = 0.15f;
// Counts the meteors of all owners together. TryCreateMeteor keeps one per owner, so the cap is
// met when four owners have one pending.
constexpr int MaximumPendingMeteors = 4;
constexpr float ShardSpawnAhead = 0.16f;
// Shrinks the box tested at a swap destination, so surfaces the mover would merely touch do not
// overlap it. A half width of 0.5 is tested as 0.475.
constexpr float SwapBoxScale = 0.95f;
constexpr float SwapStepAllowance = 0.08f;
constexpr const char* MeteorSpellId = "meteor";

}  // namespace

// Shared gate for placed wells, meteors and both ends of a rift swap. A point outside is refused,
// not pulled back to the edge: x 20 passes and x 20.1 fails.
bool LocalGameplayAuthority::IsLegalSpellPosition(const engine::Vec3& position) {
  return engine::IsFinite(position) && std::fabs(position.x) <= LegalHalfWidth &&
         std::fabs(position.z) <= LegalHalfWidth && position.y >= LegalMinimumHeight && position.y <= LegalMaximumHeight;
}

int LocalGameplayAuthority::ActiveGravityWellCount() const { return static_cast<int>(gravityWells_.size()); }

int LocalGameplayAuthority::ActiveMeteorCount() const { return static_cast<int>(meteors_.size()); }

// Stays true while the meteor is landing, because its entry is erased after the hits have been
// resolved.
bool LocalGameplayAuthority::HasPendingMeteor(std::int64_t castId) const {
  return std::any_of(meteors_.begin(), meteors_.end(), [castId](const MeteorRuntime& m) { return m.CastId == castId; });
}

void LocalGameplayAuthority::ClearSpellEffectState() {
  meteors_.clear();
  splitProjectiles_.clear();
  gravityWells_.clear();
}

// ---- Placing a well or a meteor --------------------------------------------------------------

bool LocalGameplayAuthority::IsGravityPathBlocked(const engine::Vec3& origin, const engine::Vec3& destination) {
  // The displacement is flattened, so a height difference between the two points does not tilt the
  // probe.
  bool saturated = false;
  return !OnlyParticipantsAlong(origin + engine::Up * PathProbeLift, engine::Flatten(destination - origin), saturated);
}

// Shared checks for wells and meteors. It changes no world state and fills placement on success
// alone, so callers can test it before they replace anything. The owner must be able to act, and
// castId must name a cast made by that same owner.
bool LocalGameplayAuthority::TryPlaceSpellPoint(ParticipantId owner, std::int64_t castId, const RuntimeSpellState* spell,
                                                const engine::Vec3& aim, SpellId expected, SpellPlacement& placement) {
  if (!HasSimulationAuthority() || !spell || !spell->Definition()) return false;
  const auto* definition = spell->Definition()->As<ExpansionSpellDefinition>();
  // The expected id keeps a meteor's spell state from placing a gravity well, and the reverse.
  if (!definition || definition->StableId() != expected) return false;
  const ParticipantRuntime* entry = FindEntry(owner);
  if (!entry || !CanParticipantAct(*entry) || !entry->Body || !entry->Collider) return false;
  const CastRecord* cast = FindCast(castId);
  if (!cast || cast->SourceParticipantId != owner) return false;
  engine::Vec3 direction;
  if (!TryNormalizePlanar(aim, direction)) return false;

  const engine::Vec3 origin = entry->Body->Position();
  const float halfHeight = entry->Collider->Bounds().extents.y;
  const float range = spell->CastRange();
  // The aim gives a direction; the distance is the full cast range. From x 0 along +x with range 6
  // the centre is at x 6, while from x 15 it would be at x 21 and be refused below.
  engine::Vec3 center = origin + direction * range;
  // Subtracts the collider's half height from the body height to find the feet. Origin y 3 with
  // half height 1 gives 2.04; origin y 1 gives 0.04, so the minimum of 0.52 applies.
  center.y = std::max(MinimumPlacedHeight, origin.y - halfHeight + PlacedHeightAboveFeet);
  if (!IsLegalSpellPosition(center) || IsGravityPathBlocked(origin, center)) return false;
  placement = SpellPlacement{origin, center, definition};
  return true;
}

// Placement is checked before the old well is removed, so a failed cast leaves the owner's current
// well running.
bool LocalGameplayAuthority::TryCreateGravityWell(ParticipantId owner, std::int64_t castId,
                                                  const RuntimeSpellState* spell, const engine::Vec3& aim) {
  SpellPlacement placement;
  if (!TryPlaceSpellPoint(owner, castId, spell, aim, SpellId::GravityWell, placement)) return false;
  // One well per owner: a new one replaces the old.
  std::erase_if(gravityWells_, [owner](const GravityWellRuntime& well) { return well.Owner == owner; });
  // One end time goes to both the well and the owner's spell state. A duration of 4 placed at
  // clock 100 ends at 104.
  const double expiry = ParticipantSpellState::Clock() + spell->FieldDuration();
  gravityWells_.push_back(GravityWellRuntime{owner, placement.Center, spell->Radius(), spell->PullStrength(), expiry});
  const ParticipantRuntime& entry = *FindEntry(owner);
  if (ParticipantSpellState* effects = entry.SpellState.Get()) effects->SetGravity(placement.Center, spell->Radius(), expiry);
  CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::GravityWellPlaced, entry.Object(), placement.Origin,
                                   placement.Center);
  return true;
}

// Success leaves the meteor pending, and TickMeteors lands it later. A failed placement leaves the
// owner's earlier meteor in place.
bool LocalGameplayAuthority::TryCreateMeteor(ParticipantId owner, std::int64_t castId, const RuntimeSpellState* spell,
                                             const engine::Vec3& aim) {
  SpellPlacement placement;
  if (!TryPlaceSpellPoint(owner, castId, spell, aim, SpellId::Meteor, placement)) return false;
  // One meteor per owner: the earlier one is dropped without landing.
  for (std::size_t i = meteors_.size(); i-- > 0;) {
    // Goes through ClearMeteorAt, not a bare erase, so the dropped meteor's cast is released and
    // the owner's spell state is cleared before the new meteor is set.
    if (meteors_[i].Owner == owner) ClearMeteorAt(i);
  }
  // Checked after the owner's earlier meteor is gone, so replacing one still works when the list
  // was full.
  if (static_cast<int>(meteors_.size()) >= MaximumPendingMeteors) return false;
  const float telegraph = placement.Definition->TelegraphDuration();
  // A negative telegraph becomes 0, and NaN or infinity falls back to the base constant; an
  // infinite delay would put the impact time out of reach.
  const double delay = std::isfinite(telegraph) ? std::max(0.0f, telegraph) : M26SpellRules::BaseMeteorTelegraphSeconds;
  const double impactAt = ParticipantSpellState::Clock() + delay;
  meteors_.push_back(MeteorRuntime{owner, castId, placement.Center, spell->Radius(), impactAt});
  const ParticipantRuntime& entry = *FindEntry(owner);
  if (ParticipantSpellState* effects = entry.SpellState.Get()) effects->SetMeteor(placement.Center, spell->Radius(), impactAt);
  CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::MeteorTelegraph, entry.Object(), placement.Origin,
                                   placement.Center);
  return true;
}

// ---- The gravity step ------------------------------------------------------------------------

void LocalGameplayAuthority::TickGravityWells() {
  engine::ProfilerMarker::Sample sample(gravityTickMarker_);
  const double now = ParticipantSpellState::Clock();
  // Runs from the back, because erasing index i shifts just the entries after it, which have been
  // handled already.
  for (std::size_t i = gravityWells_.size(); i-- > 0;) {
    const GravityWellRuntime& well = gravityWells_[i];
    // An expired well gives no last pull. If its owner has left the registry there is no spell
    // state to clear, but the well is still erased.
    if (well.Expired(now)) {
      if (ParticipantRuntime* owner = FindEntry(well.Owner)) {
        if (ParticipantSpellState* effects = owner->SpellState.Get()) effects->ClearGravity();
      }
      gravityWells_.erase(gravityWells_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ApplyWellPull(well);
  }
}

// Pulls acting participants other than the well's owner. Wells are applied one after another, so
// overlapping wells add up on a body that has no Movement.
void LocalGameplayAuthority::ApplyWellPull(const GravityWellRuntime& well) {
  const float step = GetScene().GetWorld().GetTime().FixedDeltaTime();
  for (auto& [id, entry] : participants_) {
    engine::Rigidbody* body = entry.Body.Get();
    if (id == well.Owner || !body || !CanParticipantAct(entry)) continue;
    const engine::Vec3 pull = well.Acceleration(body->Position());
    // Compares the squared length, so accelerations of 0.01 or less are dropped.
    if (engine::SqrMagnitude(pull) <= 0.0001f) continue;
    if (PlayerMovement* movement = entry.Movement.Get()) {
      // Movement is handed the acceleration itself, not multiplied by the step.
      movement->QueueAuthoritativeAttraction(pull);
    } else {
      // Acceleration times step is the gain in velocity: a pull of 10 over a step of 0.02 adds
      // 0.2.
      body->SetLinearVelocity(body->LinearVelocity() + pull * step);
    }
  }
}

// ---- The meteor step -------------------------------------------------------------------------

void LocalGameplayAuthority::TickMeteors() {
  engine::ProfilerMarker::Sample sample(meteorTickMarker_);
  const double now = ParticipantSpellState::Clock();
  for (std::size_t i = meteors_.size(); i-- > 0;) {
    if (i >= meteors_.size()) continue;  // a landing's handlers may have dropped later entries
    // Copied because LandMeteor runs hit handlers that may change meteors_, which could leave a
    // reference dangling.
    const MeteorRuntime meteor = meteors_[i];
    // With the owner gone or the gate closed, the meteor is dropped without impact, even if it is
    // due.
    if (!FindEntry(meteor.Owner) || !GateOpen()) {
      ClearMeteorAt(i);
      continue;
    }
    if (!meteor.Due(now)) continue;
    // The meteor stays listed while it lands. Clearing it first would release the cast, which
    // ValidateHit looks up for each target.
    LandMeteor(meteor);
    // The hits may have changed the list; drop this meteor wherever it now is.
    for (std::size_t j = meteors_.size(); j-- > 0;) {
      if (meteors_[j].CastId == meteor.CastId && meteors_[j].Owner == meteor.Owner) {
        ClearMeteorAt(j);
        break;
      }
    }
  }
}

// Sends one request through ResolveHit for each eligible participant within the radius, so
// shields, duplicate checks and events work as for other hits. The impact cue is sent even when
// nobody is in range.
void LocalGameplayAuthority::LandMeteor(const MeteorRuntime& meteor) {
  const ParticipantRuntime* owner = FindEntry(meteor.Owner);
  engine::Entity* ownerObject = owner ? owner->Object() : nullptr;
  CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::MeteorImpact, ownerObject, meteor.Center, meteor.Center);
  const engine::Vec3 facing =
      owner && owner->Identity ? owner->Identity->GetTransform().Forward() : engine::Forward;
  // A snapshot of the roster: an elimination's handlers may change the registry.
  for (ParticipantId id : RegisteredIds()) {
    const ParticipantRuntime* target = FindEntry(id);
    if (!target || id == meteor.Owner || !target->Identity || !target->Body || !IsInRound(*target, id)) continue;
    const engine::Vec3 position = target->Body->Position();
    // Height is ignored: a target 3 across and 4 up is at distance 3, not 5.
    const float distance = engine::Magnitude(engine::Flatten(position - meteor.Center));
    // Written as a negated <= so that a NaN distance is skipped too. A target exactly on the
    // radius is hit.
    if (!(distance <= meteor.Radius)) continue;
    SpellHitRequest request;
    request.CastId = meteor.CastId;
    // With id 0 ValidateHit skips the projectile checks and TryReflectHit refuses, so a shield can
    // block a meteor but not reflect it.
    request.ProjectileId = 0;
    request.SourceParticipantId = meteor.Owner;
    request.TargetParticipantId = id;
    request.SpellId = MeteorSpellId;
    // The zeros here do not weaken the hit: ResolveHit takes impact and knockback from the cast
    // record.
    request.Impact = 0.0f;
    request.BaseKnockback = 0.0f;
    request.Direction = M26SpellRules::MeteorDirection(meteor.Center, position, facing);
    request.HitPosition = position;
    // The scale affects knockback alone; impact and health damage do not depend on the distance.
    ResolveHit(request, M26SpellRules::MeteorKnockbackScale(distance, meteor.Radius));
  }
}

// An index past the end is ignored. The entry is copied first because its cast id is still needed
// after the erase.
void LocalGameplayAuthority::ClearMeteorAt(std::size_t index) {
  if (index >= meteors_.size()) return;
  const MeteorRuntime meteor = meteors_[index];
  if (ParticipantRuntime* owner = FindEntry(meteor.Owner)) {
    if (ParticipantSpellState* effects = owner->SpellState.Get()) effects->ClearMeteor();
  }
  meteors_.erase(meteors_.begin() + static_cast<std::ptrdiff_t>(index));
  ReleaseCast(meteor.CastId);
}

// ---- Splitter ----------------------------------------------------------------------------------

bool LocalGameplayAuthority::TryCreateSplitterShards(std::int64_t parentProjectileId, const engine::Vec3& position,
                                                     const engine::Vec3& forward,
                                                     std::span<ProjectileSpawnResult> results, int& created) {
  // Set ahead of the checks, so created is 0 whenever the result is false.
  created = 0;
  if (!results.data() || !HasSimulationAuthority()) return false;
  const ProjectileSpawnResult* parent = FindProjectile(parentProjectileId);
  if (!parent || parent->Kind != ProjectileKind::SplitterMain) return false;
  // A main projectile splits once, even when this split then makes nothing.
  if (!splitProjectiles_.insert(parentProjectileId).second) return false;
  const CastRecord* cast = FindCast(parent->CastId);
  if (!cast) return false;

  // Copied because spawning shards adds projectiles, which could leave parent dangling.
  const ProjectileSpawnResult main = *parent;
  const int live = CountProjectiles(ProjectileKind::SplitterShard);
  // The smallest of three limits: the cast's shard count, the caller's slots, and the room under
  // the cap shared by live shards of all casts. With 5 wanted, 4 slots and room for 2, count is 2.
  // With no room it is 0 or less and the loop is skipped.
  const int count = std::min({cast->ShardCount, static_cast<int>(results.size()),
                              M26SpellRules::MaximumShardProjectiles - live});
  const float spread = cast->ShardSpreadDegrees;
  const std::string spellId = cast->SpellId;  // the record may move while shards are made
  for (int i = 0; i < count; ++i) {
    const engine::Vec3 direction = M26SpellRules::ShardDirection(forward, i, count, spread);
    ProjectileSpawnRequest request;
    request.CastId = main.CastId;
    request.OwnerParticipantId = main.OwnerParticipantId;
    request.SpellId = spellId;
    request.Position = position + direction * ShardSpawnAhead;
    request.Direction = direction;
    request.Kind = ProjectileKind::SplitterShard;
    // created is also the next free slot, so a failed spawn leaves no gap: if the second of three
    // shards fails, the first and third fill slots 0 and 1.
    if (TryCreateProjectileSpawn(request, results[static_cast<std::size_t>(created)])) ++created;
  }
  if (created == 0) return false;
  const ParticipantRuntime* owner = FindEntry(main.OwnerParticipantId);
  CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::SplitterSplit, owner ? owner->Object() : nullptr, position,
                                   position + forward);
  return true;
}

// ---- Perfect reflection ----------------------------------------------------------------------

bool LocalGameplayAuthority::IsReflectable(std::int64_t projectileId, const CastRecord& cast) const {
  // Spells not listed, meteor and rift swap among them, cannot be reflected; ResolveHit then
  // treats the shielded hit as blocked.
  switch (SpellIdFromLegacy(cast.SpellId)) {
    case SpellId::FireOrb:
    case SpellId::RicochetOrb:
      return true;
    case SpellId::Splitter: {
      const ProjectileSpawnResult* projectile = FindProjectile(projectileId);
      if (!projectile) return false;
      return projectile->Kind == ProjectileKind::SplitterMain ? cast.MainReflectable : cast.ShardsReflectable;
    }
    default:
      return false;
  }
}

// Finds both records before changing either, so a failure leaves owner and direction as they were.
// Cast and projectile must change owner together, because ValidateHit compares the request's
// source with both and would reject the reflected projectile's hits if one lagged behind.
bool LocalGameplayAuthority::TryTransferProjectile(std::int64_t projectileId, ParticipantId newOwner,
                                                   const engine::Vec3& direction, engine::Vec3& reflectedDirection) {
  reflectedDirection = engine::Vec3(0.0f);
  const engine::Vec3 turned = NormalizePlanarOrZero(direction);
  if (!newOwner.IsValid() || engine::SqrMagnitude(turned) < 0.0001f) return false;
  auto projectile = projectiles_.find(projectileId);
  if (projectile == projectiles_.end()) return false;
  auto cast = casts_.find(projectile->second.CastId);
  if (cast == casts_.end()) return false;
  // The whole cast now belongs to the reflector.
  cast->second = cast->second.WithOwner(newOwner);
  projectile->second = projectile->second.WithTrajectory(newOwner, turned, false);
  reflectedDirection = turned;
  return true;
}

// Called by ResolveHit while the target's shield is up. It does not call MarkLanded, so the same
// projectile can still land under its new owner.
bool LocalGameplayAuthority::TryReflectHit(const SpellHitRequest& request, const CastRecord& cast,
                                           const engine::Vec3& direction, SpellHitResult& reflected) {
  if (request.ProjectileId <= 0) return false;
  const ParticipantRuntime* reflector = FindEntry(request.TargetParticipantId);
  const ParticipantSpellState* effects = reflector ? reflector->SpellState.Get() : nullptr;
  if (!effects || !effects->ReflectionActive() || !IsReflectable(request.ProjectileId, cast)) return false;
  engine::Vec3 turned;
  // The incoming direction is negated: a projectile moving along +x leaves along -x.
  if (!TryTransferProjectile(request.ProjectileId, request.TargetParticipantId, -direction, turned)) return false;

  const float impact = reflector->Impact ? reflector->Impact->CurrentImpact() : 0.0f;
  // Impact is passed twice because a reflection leaves it unchanged. The reflector is named as
  // source; cast is ResolveHit's own copy, so the transfer above has not altered it.
  reflected = AcceptedHit(request, request.TargetParticipantId, cast.SpellId, impact, impact, turned);
  reflected.Reflected = true;
  CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::PerfectReflection, reflector->Object(), request.HitPosition,
                                   request.HitPosition + turned);
  return true;
}

// ---- Rift swap -------------------------------------------------------------------------------

bool LocalGameplayAuthority::IsSwapPositionValid(const engine::Vec3& position, const ParticipantRuntime& mover,
                                                 const ParticipantRuntime& other) {
  if (!IsLegalSpellPosition(position) || !mover.Collider || !other.Collider || !mover.Body) return false;
  const engine::Bounds bounds = mover.Collider->Bounds();
  // Keeps the collider's offset from its body. With the body at y 1 and the bounds centre at y
  // 1.5, a destination at y 3 is tested around y 3.5.
  const engine::Vec3 center = position + (bounds.center - mover.Body->Position());
  const float bottom = center.y - bounds.extents.y;
  // Both owners are passed because, at the time of the test, each participant still stands where
  // the other is to go.
  return IsSpaceClear(center, bounds.extents * SwapBoxScale, bottom, SwapStepAllowance, mover.Collider->Owner(),
                      &other.Collider->Owner());
}

// Exchanges two positions instead of applying impact, damage or knockback. Both destinations are
// tested before anything moves, so one participant cannot be moved without the other.
SpellHitResult LocalGameplayAuthority::ResolveRiftSwap(const SpellHitRequest& request, const CastRecord& cast,
                                                       const engine::Vec3& direction) {
  ParticipantRuntime* source = FindEntry(cast.SourceParticipantId);
  ParticipantRuntime* target = FindEntry(request.TargetParticipantId);
  if (!source || !CanParticipantAct(*source) || !source->Body || !target || !target->Body) {
    return RejectHit(request, GameplayRejectionReason::InvalidSource);
  }
  engine::Rigidbody& sourceBody = *source->Body;
  engine::Rigidbody& targetBody = *target->Body;
  const engine::Vec3 s = sourceBody.Position();
  const engine::Vec3 t = targetBody.Position();
  // Rejection comes before MarkLanded, so a refused swap does not use up the hit.
  if (!IsSwapPositionValid(t, *source, *target) || !IsSwapPositionValid(s, *target, *source)) {
    return RejectHit(request, GameplayRejectionReason::InvalidTarget);
  }

  MarkLanded(request);
  // Speed from the old positions would otherwise carry over to the new ones.
  sourceBody.SetLinearVelocity(engine::Vec3(0.0f));
  targetBody.SetLinearVelocity(engine::Vec3(0.0f));
  // Uses the saved s and t; reading the source's position after this move would send the target
  // back to its own place.
  sourceBody.SetPosition(t);
  targetBody.SetPosition(s);
  RefreshRecovery(cast.SourceParticipantId);
  RefreshRecovery(request.TargetParticipantId);

  const float sourceImpact = source->Impact ? source->Impact->CurrentImpact() : 0.0f;
  const float targetImpact = target->Impact ? target->Impact->CurrentImpact() : 0.0f;
  // For a swap the two impact values are not before and after: the first is the source's impact,
  // the second the target's.
  SpellHitResult result =
      AcceptedHit(request, cast.SourceParticipantId, cast.SpellId, sourceImpact, targetImpact, direction);
  result.Swapped = true;
  // Both fields hold positions from before the swap, so the source now stands at TargetPosition.
  result.SourcePosition = s;
  result.TargetPosition = t;
  CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::RiftSwapCompleted, target->Object(), s, t);
  spellHitResolved_.Invoke(result);
  return result;
}

}  // namespace game
