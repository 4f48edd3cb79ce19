#pragma once
// The recipe of a local projectile object, set by the scene builder on the projectile executor
// (and carried by every projectile as the template of its splitter shards). Spawn builds
// the object the way a projectile template would be authored: a kinematic rigid body without
// gravity, a trigger sphere and the Projectile component, plus the scene's own dressing.
#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "game/contracts/GameplayRecords.h"
#include "game/spells/SpellEnums.h"

namespace engine {
class Entity;
class Scene;
}  // namespace engine

namespace game {

class Projectile;

struct ProjectileTemplate {
  std::string name = "Projectile";
  int layer = 0;
  // Radius of the trigger sphere; also sets the ricochet sweep (0.8 of it).
  float colliderRadius = 0.3f;
  // The scene's dressing (meshes, trail), run before the object's components wake.
  std::function<void(engine::Entity&)> dress;
  // Presentation styling, run when the flight starts and the spell and kind are known.
  std::function<void(engine::Entity&, SpellId, ProjectileKind)> style;

  // A new projectile object at the pose, woken (its collider still off until Initialize).
  Projectile& Spawn(engine::Scene& scene, const engine::Vec3& position, const engine::Quat& rotation) const;
};

}  // namespace game
