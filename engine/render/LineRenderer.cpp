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
  if (useWorldSpace_) return positions_;
  std::vector<Vec3> world;
  world.reserve(positions_.size());
  const Transform& transform = Owner().GetTransform();
  for (const Vec3& p : positions_) world.push_back(transform.TransformPoint(p));
  return world;
}

}  // namespace engine
