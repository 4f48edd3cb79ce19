/*
 * Turns a cast into a flying projectile in two stages: the authority is asked for a spawn result,
 * then the object is created from that result and not from the request. Creation goes through the
 * network spawner when one is set and applies, otherwise through the local template, so one of the
 * two must be in place for a cast to succeed. When creation fails, the entry already issued is
 * handed back to the authority.
 */
#include "game/spells/ProjectileSpellExecutor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/IGameplayAuthority.h"
#include "game/spells/INetworkProjectileSpawner.h"
#include "game/spells/Projectile.h"
#include "game/spells/ProjectileSpellDefinition.h"
#include "game/spells/ProjectileTemplate.h"
#include "game/spells/RuntimeSpellState.h"
#include "game/spells/SpellLegacyIds.h"

namespace game {

void ProjectileSpellExecutor::Configure(std::shared_ptr<const ProjectileTemplate> localTemplate) {
  projectileTemplate = std::move(localTemplate);
  networkProjectileSpawner.reset();
}

void ProjectileSpellExecutor::Configure(std::shared_ptr<const ProjectileTemplate> localTemplate,
                                        std::shared_ptr<INetworkProjectileSpawner> networkSpawner) {
  projectileTemplate = std::move(localTemplate);
  networkProjectileSpawner = std::move(networkSpawner);
}

bool ProjectileSpellExecutor::Supports(const RuntimeSpellState* spell) const {
  return spell && spell->Definition() && spell->Definition()->As<ProjectileSpellDefinition>();
}

engine::Vec3 ProjectileSpellExecutor::SpawnBase(const SpellCastContext& context) {
  if (context.ProjectileSpawn) return context.ProjectileSpawn->Position();
  const engine::Entity* caster = context.Caster.Get();
  const engine::Vec3 position = caster ? caster->GetTransform().Position() : engine::Vec3(0.0f);
  return position + engine::Up * SpawnHeight;
}

float ProjectileSpellExecutor::EffectiveSpawnOffset(float authored) {
  // NaN needs its own test because std::max keeps its first argument when the comparison is false,
  // so it would return the NaN. An authored 1.0 becomes 1.15, while 2.0 stays 2.0.
  return std::isnan(authored) ? MinimumSpawnOffset : std::max(authored, MinimumSpawnOffset);
}

bool ProjectileSpellExecutor::TryExecute(const RuntimeSpellState& spell, const SpellCastContext& context) {
  const auto* definition = spell.Definition() ? spell.Definition()->As<ProjectileSpellDefinition>() : nullptr;
  IGameplayAuthority* authority = context.Authority.Get();
  // These refusals come before the request, so there is no entry to release yet.
  if (!definition || !authority || !context.CasterParticipantId.IsValid()) return false;

  ProjectileSpawnRequest request;
  request.CastId = context.CastId;
  request.OwnerParticipantId = context.CasterParticipantId;
  request.SpellId = definition->SpellId();
  request.Position = SpawnBase(context) + context.AimDirection * EffectiveSpawnOffset(definition->SpawnOffset());
  request.Direction = context.AimDirection;
  // Speed, impact and knockback are read from the runtime state so that upgrades count; the spawn
  // offset and lifetime are taken as authored.
  request.Speed = spell.ProjectileSpeed();
  request.Lifetime = definition->ProjectileLifetime();
  request.Impact = spell.Impact();
  request.Knockback = spell.Knockback();
  request.MaximumBounces = 0;
  request.BouncedKnockbackBonus = 0.0f;
  request.Kind = ProjectileKind::Standard;

  ProjectileSpawnResult spawn;
  if (!authority->TryCreateProjectileSpawn(request, spawn)) return false;
  if (SpawnPreparedProjectile(spawn, context)) return true;
  // Nothing flies for this entry: it must not count against any limit.
  authority->ReleaseProjectile(spawn.ProjectileId);
  return false;
}

bool ProjectileSpellExecutor::SpawnPreparedProjectile(const ProjectileSpawnResult& spawn,
                                                      const SpellCastContext& context) {
  if (INetworkProjectileSpawner* network = networkProjectileSpawner.get(); network && network->Applies()) {
    // Once the network spawner applies, its answer is final: a failure does not fall back to the
    // local template.
    return network->TrySpawn(spawn, context);
  }
  if (!projectileTemplate) return false;
  engine::Entity* caster = context.Caster.Get();
  Projectile& projectile = projectileTemplate->Spawn(GetScene(), spawn.Position,
                                                           engine::LookRotation(spawn.Direction, engine::Up));
  // The result is true even if Initialize rejects the spawn, because the projectile then releases
  // its own id and the caller must not do so as well.
  projectile.Initialize(spawn, context.Authority, caster, projectileTemplate);
  CombatFeedback::AcceptedProjectileCast(static_cast<std::uint8_t>(SpellIdFromLegacy(spawn.SpellId)), spawn.Position,
                                         caster);
  return true;
}

}  // namespace game
