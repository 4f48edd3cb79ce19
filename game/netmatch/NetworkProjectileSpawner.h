#pragma once
// The online host's projectile spawner (set on the projectile executors when the network scene
// is built), and the two templates every peer registers in the same order: "NetworkProjectile"
// for what a cast fires and "NetworkProjectileShard" for a splitter's shards. Each is a network
// identity with a dynamic body without gravity, a trigger sphere (off until the host starts the
// flight), the projectile and its flight; dressed, it also carries the shared projectile look
// (trail, "FireCore", the spell's styling).
//
// Applies only on a listening host whose manager knows the projectile template; TrySpawn then
// builds, spawns and initialises one networked projectile for the authority's entry, with the
// shard template as its splitter template. It answers false (the executor then releases the
// entry) only when nothing was spawned; once spawned, the projectile owns the entry.
#include "game/spells/INetworkProjectileSpawner.h"

namespace engine {
class Entity;
class Scene;
class Transform;
}  // namespace engine

namespace netcode {
class NetworkManager;
}

namespace game {

struct NetworkProjectileTemplateOptions {
  // The shared projectile look; off for headless peers that draw nothing.
  bool dressed = true;
  float projectileRadius = 0.3f;
  float shardRadius = 0.22f;
  float trailDuration = 0.18f;
  int layer = 0;
};

class NetworkProjectileSpawner final : public INetworkProjectileSpawner {
 public:
  static constexpr const char* ProjectileTemplate = "NetworkProjectile";
  static constexpr const char* ShardTemplate = "NetworkProjectileShard";

  // Registers both templates (false when either could not be, e.g. while listening).
  static bool RegisterTemplates(netcode::NetworkManager& manager, const NetworkProjectileTemplateOptions& options = {});
  static engine::Entity* Build(engine::Scene& scene, engine::Transform* parent, const char* name, float radius,
                               const NetworkProjectileTemplateOptions& options);

  bool Applies() const override;
  bool TrySpawn(const ProjectileSpawnResult& spawn, const SpellCastContext& context) override;
};

}  // namespace game
