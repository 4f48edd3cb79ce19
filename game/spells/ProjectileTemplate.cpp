/*
 * Assembles a projectile object from a kinematic body, a trigger sphere, the Projectile component
 * and optional dressing, inside a build scope that holds back waking until all of them are
 * configured.
 */
#include "game/spells/ProjectileTemplate.h"

#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/spells/Projectile.h"

namespace game {

Projectile& ProjectileTemplate::Spawn(engine::Scene& scene, const engine::Vec3& position,
                                            const engine::Quat& rotation) const {
  Projectile* projectile = nullptr;
  {
    // Everything is set before anything wakes, as a stored template would be.
    engine::Scene::BuildScope build(scene);
    engine::Entity& go = scene.CreateEntity(name);
    go.SetLayer(layer);
    go.GetTransform().SetPositionAndRotation(position, rotation);
    auto& body = go.Add<engine::Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    body.mass = Projectile::BodyMass;
    body.interpolate = true;
    auto& sphere = go.Add<engine::SphereCollider>();
    // Only a radius above zero is used; zero, a negative value or NaN fails the comparison and
    // gives 0.3.
    sphere.radius = colliderRadius > 0.0f ? colliderRadius : 0.3f;
    sphere.isTrigger = true;
    projectile = &go.Add<Projectile>();
    if (dress) dress(go);
  }
  return *projectile;
}

}  // namespace game
