/*
 * Turns the box plan into scene colliders and keeps them in step with the safe-region mask.
 * Rebuild creates one child entity per planned box and remembers each collider with its region;
 * Apply later switches those same colliders without building anything. Motion prediction reads the
 * live colliders, so it follows whatever Apply last enabled.
 */
#include "game/arena/ArenaGeometry.h"

#include "engine/core/Scene.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/ArenaGeometryPlan.h"
#include "game/arena/ArenaSnapshot.h"

namespace game {

void ArenaGeometry::Rebuild(engine::Transform& parent, const ArenaDefinition& arena, const ArenaSnapshot& state) {
  Clear();
  engine::Scene& scene = parent.Owner().GetScene();
  engine::Entity& root = scene.CreateEntity("ArenaGameplayGeometry");
  root.GetTransform().SetParent(&parent, false);
  root_ = &root;
  for (const ArenaBox& box : ArenaGeometryPlan::Build(arena, state)) {
    engine::Entity& part = scene.CreateEntity(box.Name);
    part.GetTransform().SetParent(&root.GetTransform(), false);
    auto& collider = part.AddWith<engine::BoxCollider>([&](engine::BoxCollider& c) {
      c.center = box.Center;
      c.size = box.Size;
    });
    colliders_.emplace_back(&collider, box.Region);
  }
  Apply(state);
}

void ArenaGeometry::Apply(const ArenaSnapshot& state) {
  for (auto& [collider, region] : colliders_) {
    if (collider) collider->SetEnabled(ArenaGeometryPlan::IsEnabled(region, state.SafeRegionMask));
  }
}

void ArenaGeometry::Clear() {
  if (engine::Entity* root = root_.Get()) {
    // Destruction waits for the end of the frame, so the old boxes are switched off now; otherwise
    // they would overlap those Rebuild creates right after.
    root->SetActive(false);
    root->GetScene().Destroy(*root);
  }
  root_.Reset();
  colliders_.clear();
}

engine::Vec3 ArenaGeometry::ConstrainPredictedMotion(const engine::Vec3& origin, const engine::Vec3& destination) const {
  std::vector<ArenaBounds> obstacles;
  for (const auto& [collider, region] : colliders_) {
    // Pillars of a collapsed region are disabled and must not block predicted movement.
    if (!collider || !collider->IsActiveAndEnabled()) continue;
    const engine::Bounds b = collider->Bounds();
    obstacles.push_back(ArenaBounds{b.center, b.extents});
  }
  return ArenaGeometryPlan::ConstrainMotion(origin, destination, obstacles);
}

}  // namespace game
