#include "game/presentation/ProjectileLook.h"

#include <memory>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "game/presentation/FireOrbPresentation.h"
#include "game/presentation/M25ProjectilePresentation.h"

namespace game {
namespace {

// One set of materials per world, shared by every projectile.
struct ProjectileMaterials {
  std::shared_ptr<engine::Material> trail;
  std::shared_ptr<engine::Material> core;
};

ProjectileMaterials& Materials(engine::World& world) {
  ProjectileMaterials& m = world.Slot<ProjectileMaterials>();
  if (!m.trail) m.trail = engine::Material::Unlit("ProjectileTrail");
  // Unlit: the core keeps its full colour over lit stone and the dark Void alike.
  if (!m.core) m.core = engine::Material::Unlit("ProjectileCore", {1.0f, 0.78f, 0.36f, 1.0f});
  return m;
}

}  // namespace

void ProjectileLook::Dress(engine::Entity& projectile) {
  ProjectileMaterials& materials = Materials(projectile.GetScene().GetWorld());
  if (!projectile.Find<engine::TrailRenderer>()) {
    auto& trail = projectile.Add<engine::TrailRenderer>();
    trail.SetMaxPoints(TrailPoints);
    trail.SetSharedMaterial(materials.trail);
  }
  if (!projectile.FindChild(M25ProjectilePresentation::CoreName)) {
    engine::Scene& scene = projectile.GetScene();
    engine::Entity& core = scene.CreateEntity(std::string(M25ProjectilePresentation::CoreName), &projectile.GetTransform());
    core.GetTransform().SetLocalScale({0.6f, 0.6f, 1.3f});
    // The glowing body under the core is larger than the core's own unit, so the spell's
    // proportions keep their ratios and still read from the arena camera.
    engine::Entity& glow = engine::CreatePrimitive(scene, engine::PrimitiveType::Sphere, "CoreGlow", materials.core);
    glow.GetTransform().SetParent(&core.GetTransform(), false);
    glow.GetTransform().SetLocalScale(engine::Vec3(CoreGlowScale));
  }
  projectile.FindOrAdd<FireOrbPresentation>();
}

void ProjectileLook::Style(engine::Entity& projectile, SpellId spell, ProjectileKind kind) {
  M25ProjectilePresentation::Configure(&projectile, spell, kind);
}

}  // namespace game
