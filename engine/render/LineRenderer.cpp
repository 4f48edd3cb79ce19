/*
 * Stores a polyline's points behind index-checked access and resolves them to world space on
 * request. Points are kept exactly as given, so changing the world-space flag or moving the owner
 * alters only what WorldPositions yields.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>

#include "engine/core/Entity.h"

namespace engine {

void LineRenderer::SetPositionCount(int count) { positions_.resize(static_cast<std::size_t>(std::max(count, 0)), Vec3(0.0f)); }

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= PositionCount()) return Vec3(0.0f);
  return positions_[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPosition(int index, const Vec3& position) {
  if (index < 0 || index >= PositionCount()) return;
  positions_[static_cast<std::size_t>(index)] = position;
}

std::vector<Vec3> LineRenderer::WorldPositions() const {
  std::vector<Vec3> world;
  WorldPositions(world);
  return world;
}

void LineRenderer::WorldPositions(std::vector<Vec3>& out) const {
  out.assign(positions_.begin(), positions_.end());
  // World-space points are final after the copy; the owner's transform is needed only for local
  // ones.
  if (useWorldSpace_) return;
  const Transform& transform = Owner().GetTransform();
  for (Vec3& p : out) p = transform.TransformPoint(p);
}

}  // namespace engine
