/*
 * Builds projectile and shard entities from one component recipe and registers it as two network
 * templates. For a cast, TrySpawn instantiates the projectile template, spawns it on the network
 * and only then initialises its flight. The class keeps no state: Applies and TrySpawn look up the
 * current manager on each call.
 */
#include "game/netmatch/NetworkProjectileSpawner.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/TrailRenderer.h"
#include "game/netmatch/NetworkProjectile.h"
#include "game/netmatch/NetworkProjectileFlight.h"
#include "game/presentation/ProjectileLook.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {

engine::Entity* NetworkProjectileSpawner::Build(engine::Scene& scene, engine::Transform* parent, const char* name,
                                                float radius, const NetworkProjectileTemplateOptions& options) {
  engine::Entity& go = scene.CreateEntity(name, parent);
  go.SetLayer(options.layer);
  go.Add<netcode::NetworkObject>();
  auto& body = go.Add<engine::Rigidbody>();
  body.useGravity = false;
  body.mass = NetworkProjectile::BodyMass;
  body.interpolate = true;
  auto& sphere = go.Add<engine::SphereCollider>();
  // A zero or negative radius falls back to 0.3, so the trigger has a volume.
  sphere.radius = radius > 0.0f ? radius : 0.3f;
  sphere.isTrigger = true;
  if (options.dressed) ProjectileLook::Dress(go);
  auto& projectile = go.Add<NetworkProjectile>();
  go.Add<NetworkProjectileFlight>();
  // The trail is looked up after dressing because it comes with the look; an undressed build has
  // none to find.
  projectile.ConfigureVisuals(go.Find<engine::TrailRenderer>(), options.trailDuration);
  return &go;
}

bool NetworkProjectileSpawner::RegisterTemplates(netcode::NetworkManager& manager,
                                                 const NetworkProjectileTemplateOptions& options) {
  // The options are captured by value because the factory can run after this call's reference is
  // gone. Both registrations run before the results are combined, so a failed first one does not
  // skip the second.
  const bool projectile = manager.RegisterTemplate(
      ProjectileTemplate, [options](engine::Scene& scene, engine::Transform* parent) {
        return Build(scene, parent, ProjectileTemplate, options.projectileRadius, options);
      });
  const bool shard = manager.RegisterTemplate(ShardTemplate, [options](engine::Scene& scene, engine::Transform* parent) {
    return Build(scene, parent, ShardTemplate, options.shardRadius, options);
  });
  return projectile && shard;
}

bool NetworkProjectileSpawner::Applies() const {
  const netcode::NetworkManager* manager = netcode::NetworkManager::Current();
  return manager && manager->IsServer() && manager->HasTemplate(ProjectileTemplate);
}

bool NetworkProjectileSpawner::TrySpawn(const ProjectileSpawnResult& spawn, const SpellCastContext& context) {
  netcode::NetworkManager* manager = netcode::NetworkManager::Current();
  if (!manager || !manager->IsServer()) return false;
  engine::Entity* object =
      manager->Instantiate(ProjectileTemplate, spawn.Position, engine::LookRotation(spawn.Direction, engine::Up));
  if (!object) return false;
  auto* network = object->Find<netcode::NetworkObject>();
  auto* projectile = object->Find<NetworkProjectile>();
  // Spawn is tried only when both components exist; after a failure the local object is destroyed,
  // so a false answer leaves nothing behind.
  if (!network || !projectile || !network->Spawn(true)) {
    object->GetScene().Destroy(*object);
    return false;
  }
  projectile->ServerInitialize(spawn, context.Authority, context.Caster.Get(), ShardTemplate);
  return true;
}

}  // namespace game
