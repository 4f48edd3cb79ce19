#pragma once
// The gameplay colliders of the collapsing arena: one solid box per region part and per pillar
// (ArenaGeometryPlan), under a root object "ArenaGameplayGeometry". A box is enabled exactly
// while its region is safe, so a collapsed region's ground and its pillars vanish together.
#include <utility>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/BoxCollider.h"

namespace game {

class ArenaDefinition;
struct ArenaSnapshot;

class ArenaGeometry {
 public:
  using ColliderEntry = std::pair<engine::Ref<engine::BoxCollider>, int>;  // (collider, region)

  // Clears, then builds the boxes of `state` under a new root parented to `parent` in local
  // coordinates, and applies the mask.
  void Rebuild(engine::Transform& parent, const ArenaDefinition& arena, const ArenaSnapshot& state);
  // Switches the colliders by the safe-region mask.
  void Apply(const ArenaSnapshot& state);
  // Deactivates and destroys the root (at the end of the frame) and forgets the colliders.
  void Clear();
  // The move cut short before any enabled pillar (see ArenaGeometryPlan::ConstrainMotion).
  engine::Vec3 ConstrainPredictedMotion(const engine::Vec3& origin, const engine::Vec3& destination) const;

  const std::vector<ColliderEntry>& Colliders() const { return colliders_; }
  engine::Entity* Root() const { return root_.Get(); }

 private:
  std::vector<ColliderEntry> colliders_;
  engine::Ref<engine::Entity> root_;
};

}  // namespace game
