// Casts, the cast ledger and the projectile ledger.
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/spells/ExpansionSpellDefinition.h"
#include "game/spells/M26SpellRules.h"
#include "game/spells/PlanarAim.h"
#include "game/spells/ProjectileSpellDefinition.h"
#include "game/spells/ProjectileSpellExecutor.h"
#include "game/spells/RuntimeSpellState.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellLegacyIds.h"

namespace game {
namespace {

// Turns cast commands into entries of the cast and projectile ledgers and takes them out again
// when they are spent. SubmitCast stores a frozen record under a new cast id before the caster
// executes, because projectile creation during that execution looks the record up by id. A spawned
// projectile copies its flight and hit values from the record and keeps its cast id. Releasing the
// last projectile of a cast, with no meteor pending, releases the record and its accepted hit
// counts as well. A failed execution discards the record together with whatever projectiles it had
// already made.
bool IsUsableFlightValue(float value) { return std::isfinite(value) && value >= 0.0f; }

// The spell's values frozen at the moment of casting.
CastRecord BuildCastRecord(ParticipantId source, const RuntimeSpellState& spell, GameMode mode) {
  // The definition must be set, since it is dereferenced without a check. At most one of the two
  // casts below is expected to match; the projectile definition is asked first for the lifetime,
  // and a spell that is neither gets 0.
  const SpellDefinition& definition = *spell.Definition();
  const auto* projectile = definition.As<ProjectileSpellDefinition>();
  const auto* expansion = definition.As<ExpansionSpellDefinition>();
  const bool survival = mode == GameMode::OrvelleSurvival;
  CastRecord record;
  record.SourceParticipantId = source;
  record.SpellId = definition.SpellId();
  // Health damage is kept in the survival mode alone. In another mode the record carries 0, while
  // impact and knockback stay as the spell gives them.
  record.HealthDamage = survival ? spell.HealthDamage() : 0.0f;
  record.Impact = spell.Impact();
  record.Knockback = spell.Knockback();
  record.ProjectileSpeed = spell.ProjectileSpeed();
  record.ProjectileLifetime = projectile ? projectile->ProjectileLifetime()
                              : expansion ? expansion->ProjectileLifetime()
                                          : 0.0f;
  record.MaximumBounces = spell.MaximumBounces();
  record.BouncedKnockbackBonus = spell.BouncedKnockbackBonus();
  record.ShardCount = spell.ShardCount();
  // For a spell without an expansion definition the shard and reflection fields keep the defaults
  // of CastRecord.
  if (expansion) {
    record.ShardSpreadDegrees = expansion->ShardSpreadDegrees();
    record.ShardSpeed = expansion->ShardSpeed();
    record.ShardLifetime = expansion->ShardLifetime();
    record.ShardImpact = expansion->ShardImpact();
    record.ShardKnockback = expansion->ShardKnockback();
    record.ShardHealthDamage = survival ? expansion->ShardHealthDamage() : 0.0f;
    record.MainReflectable = expansion->MainReflectable();
    record.ShardsReflectable = expansion->ShardsReflectable();
  }
  return record;
}

// Only casts that leave projectiles or a pending meteor behind keep their record.
bool CastOutlivesExecution(const SpellDefinition& definition) {
  // A false result makes SubmitCast release the record as soon as the cast is announced. A
  // projectile spell, or an expansion spell other than GravityWell, keeps it until its last
  // projectile goes.
  if (definition.As<ProjectileSpellDefinition>()) return true;
  return definition.As<ExpansionSpellDefinition>() && definition.StableId() != SpellId::GravityWell;
}

}  // namespace

// Answers a refused command and announces it through the same event as an accepted cast. Slot, aim
// and sequence number are echoed from the command so that the sender can match the answer; cast id
// 0 stands for no cast.
SpellCastResult LocalGameplayAuthority::RejectCast(const CastSpellCommand& command, GameplayRejectionReason reason) {
  SpellCastResult result;
  result.Accepted = false;
  result.RejectionReason = reason;
  result.ParticipantId = command.ParticipantId;
  result.CastId = 0;
  result.SpellSlot = command.SpellSlot;
  result.AimDirection = command.AimDirection;
  result.SequenceNumber = command.SequenceNumber;
  spellCastResolved_.Invoke(result);
  return result;
}

SpellCastResult LocalGameplayAuthority::SubmitCast(const CastSpellCommand& command) {
  using R = GameplayRejectionReason;
  // The checks run from the general to the particular, and the first that fails names the reason.
  // The entry is looked up before the round check, which dereferences it.
  if (!HasSimulationAuthority()) return RejectCast(command, R::InvalidSource);
  ParticipantRuntime* entry = FindEntry(command.ParticipantId);
  SpellCaster* caster = entry ? entry->SpellCaster.Get() : nullptr;
  if (!caster) return RejectCast(command, R::UnknownParticipant);
  if (!GateOpen()) return RejectCast(command, R::InvalidPhase);
  if (!IsInRound(*entry, command.ParticipantId)) return RejectCast(command, R::ParticipantEliminated);

  const RuntimeSpellState* spell = nullptr;
  engine::Vec3 aim;
  // Validation hands back the spell state and the aim. Both are read further down only after the
  // reason has come back as None.
  const R reason = caster->ValidateAuthorizedCast(command.SpellSlot, command.AimDirection, spell, aim);
  if (reason != R::None) return RejectCast(command, reason);

  // Refusals above this line use up no id. From here on an id is spent even if the execution
  // fails, so ids of accepted casts can have gaps.
  const std::int64_t castId = nextCastId_++;
  casts_[castId] = BuildCastRecord(command.ParticipantId, *spell, rules_->Mode());
  // The definition outlives the execution even if the loadout changes during it.
  const std::shared_ptr<const SpellDefinition> definition = spell->SharedDefinition();
  if (!caster->TryExecuteAuthorizedCast(command.SpellSlot, command.AimDirection, command.ParticipantId,
                                        engine::MakeRef<IGameplayAuthority>(this), castId)) {
    // Execution may have spawned projectiles before it failed, so they are removed along with the
    // record before the rejection goes out.
    DiscardCast(castId);
    return RejectCast(command, R::ExecutionFailed);
  }

  SpellCastResult result;
  result.Accepted = true;
  result.RejectionReason = R::None;
  result.ParticipantId = command.ParticipantId;
  result.CastId = castId;
  result.SpellSlot = command.SpellSlot;
  result.SpellId = definition->SpellId();
  result.AimDirection = aim;
  result.SequenceNumber = command.SequenceNumber;
  // The record is still held while listeners run, unless the cast's last projectile has already
  // been released. For a spell that leaves nothing behind it goes right after this call.
  spellCastResolved_.Invoke(result);
  if (!CastOutlivesExecution(*definition)) ReleaseCast(castId);
  return result;
}

bool LocalGameplayAuthority::TryCreateProjectileSpawn(const ProjectileSpawnRequest& request,
                                                      ProjectileSpawnResult& result) {
  // Cleared first, so that a refused request leaves a default result and not values from an
  // earlier call.
  result = ProjectileSpawnResult{};
  const CastRecord* cast = FindCast(request.CastId);
  // The cast must still be in the ledger and belong to the requesting owner, so one participant
  // cannot spawn from another's cast.
  if (!cast || cast->SourceParticipantId != request.OwnerParticipantId) return false;
  engine::Vec3 direction;
  if (!engine::IsFinite(request.Position) || !TryNormalizePlanar(request.Direction, direction)) return false;
  // The main values are tested even when a shard is asked for. Zero passes; a negative, infinite
  // or NaN value refuses the spawn.
  if (!IsUsableFlightValue(cast->ProjectileSpeed) || !IsUsableFlightValue(cast->ProjectileLifetime)) return false;

  // The requested kind counts for Splitter alone. If another spell asks for SplitterShard, it gets
  // a Standard projectile with the main speed, lifetime, impact and knockback.
  const bool splitter = SpellIdFromLegacy(cast->SpellId) == SpellId::Splitter;
  const ProjectileKind kind = splitter ? request.Kind : ProjectileKind::Standard;
  const bool shard = kind == ProjectileKind::SplitterShard;
  const float speed = shard ? cast->ShardSpeed : cast->ProjectileSpeed;
  const float lifetime = shard ? cast->ShardLifetime : cast->ProjectileLifetime;
  if (!IsUsableFlightValue(speed) || !IsUsableFlightValue(lifetime)) return false;

  ProjectileSpawnResult spawn;
  spawn.ProjectileId = nextProjectileId_++;
  spawn.CastId = request.CastId;
  spawn.OwnerParticipantId = request.OwnerParticipantId;
  spawn.SpellId = cast->SpellId;
  spawn.Position = request.Position;
  spawn.Direction = direction;
  spawn.Speed = speed;
  spawn.Lifetime = lifetime;
  spawn.Impact = shard ? cast->ShardImpact : cast->Impact;
  spawn.Knockback = shard ? cast->ShardKnockback : cast->Knockback;
  spawn.MaximumBounces = cast->MaximumBounces;
  spawn.BouncedKnockbackBonus = cast->BouncedKnockbackBonus;
  spawn.BounceCount = 0;
  spawn.Kind = kind;
  // The ledger entry and the caller's result are both written before the event, so a listener can
  // already find the projectile by its id. The event gets the local copy, which stays valid even
  // if a listener releases the entry.
  projectiles_[spawn.ProjectileId] = spawn;
  result = spawn;
  projectileSpawned_.Invoke(spawn);
  return true;
}

// Works out where an expansion spell's projectile starts and passes a request to
// TryCreateProjectileSpawn, which checks that the cast belongs to the owner and makes the entry.
// All refusals leave the result cleared.
bool LocalGameplayAuthority::TryCreateExpansionProjectile(ParticipantId owner, std::int64_t castId,
                                                          const RuntimeSpellState* spell, const engine::Vec3& aim,
                                                          const engine::Transform* projectileSpawn,
                                                          ProjectileSpawnResult& result) {
  result = ProjectileSpawnResult{};
  if (!HasSimulationAuthority() || !spell || !spell->Definition()) return false;
  const auto* definition = spell->Definition()->As<ExpansionSpellDefinition>();
  if (!definition) return false;
  const SpellId id = definition->StableId();
  // These two spells launch no projectile by this route.
  if (id == SpellId::GravityWell || id == SpellId::Meteor) return false;
  const ParticipantRuntime* entry = FindEntry(owner);
  if (!entry || !CanParticipantAct(*entry) || !FindCast(castId)) return false;
  engine::Vec3 direction;
  if (!TryNormalizePlanar(aim, direction)) return false;

  engine::Vec3 origin;
  // A given spawn transform is used as it is. Without one, the start is the body's position, or
  // failing that the participant's transform, raised by SpawnHeight.
  if (projectileSpawn) {
    origin = projectileSpawn->Position();
  } else if (const engine::Rigidbody* body = entry->Body.Get()) {
    origin = body->Position() + engine::Up * ProjectileSpellExecutor::SpawnHeight;
  } else {
    origin = entry->Elimination->GetTransform().Position() + engine::Up * ProjectileSpellExecutor::SpawnHeight;
  }
  // The count covers main projectiles of all owners, not just this one. At the maximum the new one
  // is refused; nothing older is removed to make room.
  if (id == SpellId::Splitter && CountProjectiles(ProjectileKind::SplitterMain) >= M26SpellRules::MaximumMainProjectiles) {
    return false;
  }

  ProjectileSpawnRequest request;
  request.CastId = castId;
  request.OwnerParticipantId = owner;
  request.SpellId = definition->SpellId();
  // The offset runs along the flattened direction, so it moves the start sideways and leaves the
  // height chosen above.
  request.Position = origin + direction * ProjectileSpellExecutor::EffectiveSpawnOffset(definition->SpawnOffset());
  request.Direction = direction;
  request.Kind = id == SpellId::Splitter ? ProjectileKind::SplitterMain : ProjectileKind::Standard;
  return TryCreateProjectileSpawn(request, result);
}

// Redirects a projectile in the ledger for its current owner; another owner is refused and the
// entry stays unchanged.
bool LocalGameplayAuthority::UpdateProjectileTrajectory(std::int64_t projectileId, ParticipantId owner,
                                                        const engine::Vec3& direction, bool addBounce,
                                                        ProjectileSpawnResult& updated) {
  updated = ProjectileSpawnResult{};
  engine::Vec3 d;
  if (!HasSimulationAuthority() || !owner.IsValid() || !TryNormalizePlanar(direction, d)) return false;
  auto it = projectiles_.find(projectileId);
  if (it == projectiles_.end() || it->second.OwnerParticipantId != owner) return false;
  // The limit holds for bounces alone. With MaximumBounces 2 and BounceCount 2 a further bounce is
  // refused, but a redirect with addBounce false still goes through.
  if (addBounce && it->second.BounceCount >= it->second.MaximumBounces) return false;
  it->second = it->second.WithTrajectory(owner, d, addBounce);
  updated = it->second;
  return true;
}

// Removes one projectile and, if it was the last of its cast, the cast too. Of three shards left
// from one cast, the first two releases find a sibling and stop; the third reaches ReleaseCast,
// unless a meteor is still pending.
void LocalGameplayAuthority::ReleaseProjectile(std::int64_t projectileId) {
  if (projectileId <= 0) return;
  acceptedProjectileIds_.erase(projectileId);
  auto it = projectiles_.find(projectileId);
  if (it == projectiles_.end()) return;
  // Read before the erase, which invalidates the iterator.
  const std::int64_t castId = it->second.CastId;
  projectiles_.erase(it);
  for (const auto& [id, entry] : projectiles_) {
    if (entry.CastId == castId) return;
  }
  if (!HasPendingMeteor(castId)) ReleaseCast(castId);
}

void LocalGameplayAuthority::ReleaseProjectileOfGeneration(std::int64_t projectileId, std::uint64_t generation) {
  // A release that carries another generation of the ledger is ignored, so a late one cannot
  // remove an entry of the present generation.
  if (generation != projectiles_.Generation()) return;
  ReleaseProjectile(projectileId);
}

// Repeating this for the same id is harmless: the second call finds nothing to erase.
void LocalGameplayAuthority::ReleaseCast(std::int64_t castId) {
  if (castId <= 0) return;
  casts_.erase(castId);
  // Every count of the cast goes, also those of targets that have left the registry since.
  for (auto it = acceptedHits_.begin(); it != acceptedHits_.end();) {
    it = it->first.CastId == castId ? acceptedHits_.erase(it) : std::next(it);
  }
}

// Removes the cast's projectiles in one pass and the record last. Calling ReleaseProjectile from
// this loop would erase entries under the iterator.
void LocalGameplayAuthority::DiscardCast(std::int64_t castId) {
  for (auto it = projectiles_.begin(); it != projectiles_.end();) {
    if (it->second.CastId == castId) {
      acceptedProjectileIds_.erase(it->first);
      it = projectiles_.erase(it);
    } else {
      ++it;
    }
  }
  ReleaseCast(castId);
}

int LocalGameplayAuthority::CountProjectiles(ProjectileKind kind) const {
  int count = 0;
  for (const auto& [id, entry] : projectiles_) {
    if (entry.Kind == kind) ++count;
  }
  return count;
}

// The pointer leads into the ledger and dies with the entry, so it must not be kept across
// ReleaseCast or DiscardCast.
const CastRecord* LocalGameplayAuthority::FindCast(std::int64_t castId) const {
  auto it = casts_.find(castId);
  return it == casts_.end() ? nullptr : &it->second;
}

const ProjectileSpawnResult* LocalGameplayAuthority::FindProjectile(std::int64_t projectileId) const {
  auto it = projectiles_.find(projectileId);
  return it == projectiles_.end() ? nullptr : &it->second;
}

engine::Entity* LocalGameplayAuthority::FindParticipantObject(ParticipantId id) const {
  const ParticipantRuntime* entry = FindEntry(id);
  return entry ? entry->Object() : nullptr;
}

}  // namespace game
