#pragma once
// Flies the projectile kind ("Fire Orb"): asks the authority for a ledger entry built from the
// cast record and spawns the projectile object from it. Also spawns the expansion projectiles
// for the expansion executor (SpawnPreparedProjectile).
//
// Spawning: on the online host with a network spawner set, the networked projectile; otherwise a
// local Projectile from `projectileTemplate`. Without either the cast fails (ExecutionFailed),
// and the ledger entry it was given is released again so it never lingers.
#include <memory>

#include "engine/core/Component.h"
#include "game/spells/ISpellExecutor.h"

namespace game {

class INetworkProjectileSpawner;
struct ProjectileTemplate;

class ProjectileSpellExecutor : public engine::Component, public ISpellExecutor {
 public:
  // Projectiles never start closer than this ahead of the spawn point.
  static constexpr float MinimumSpawnOffset = 1.15f;
  // Without a spawn point, projectiles start this far above the caster's position.
  static constexpr float SpawnHeight = 0.5f;

  // Set when the scene is built.
  std::shared_ptr<const ProjectileTemplate> projectileTemplate;
  std::shared_ptr<INetworkProjectileSpawner> networkProjectileSpawner;

  // The local template only (the networked one is cleared), or both.
  void Configure(std::shared_ptr<const ProjectileTemplate> localTemplate);
  void Configure(std::shared_ptr<const ProjectileTemplate> localTemplate,
                 std::shared_ptr<INetworkProjectileSpawner> networkSpawner);

  bool Supports(const RuntimeSpellState* spell) const override;
  bool TryExecute(const RuntimeSpellState& spell, const SpellCastContext& context) override;
  // Creates the projectile object for an entry the authority issued; false when nothing could
  // be spawned.
  bool SpawnPreparedProjectile(const ProjectileSpawnResult& spawn, const SpellCastContext& context);

  // The spawn point's position, else the caster's raised by SpawnHeight.
  static engine::Vec3 SpawnBase(const SpellCastContext& context);
  // max(authored, 1.15); NaN counts as 1.15.
  static float EffectiveSpawnOffset(float authored);
};

}  // namespace game
