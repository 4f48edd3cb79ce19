#include "engine/ui/UiMeshBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderFrame.h"
#include "engine/ui/Canvas.h"

namespace engine {

void ToBytes(const Color& color, float alpha, std::uint8_t out[4]) {
  auto byte = [](float v) {
    if (!std::isfinite(v)) return std::uint8_t(0);
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  out[0] = byte(color.r);
  out[1] = byte(color.g);
  out[2] = byte(color.b);
  out[3] = byte(color.a * alpha);
}

void UiMeshBuilder::BeginCanvas(const Canvas& root) {
  world_ = root.Mode() == CanvasMode::WorldSpace;
  batches_ = world_ ? &list_.worldBatches : &list_.screenBatches;
  scale_ = world_ ? 1.0f : root.ScaleFactor();
  if (world_) toWorld_ = LocalToWorldMatrix(root.GetTransform());
}

UiVertex UiMeshBuilder::Vertex(Vec2 p, Vec2 uv, const std::uint8_t rgba[4]) const {
  UiVertex v;
  if (world_) {
    const glm::vec4 w = toWorld_ * glm::vec4(p.x, p.y, 0.0f, 1.0f);
    v.x = w.x;
    v.y = w.y;
    v.z = w.z;
  } else {
    v.x = p.x * scale_;
    v.y = p.y * scale_;
  }
  v.u = uv.x;
  v.v = uv.y;
  v.r = rgba[0];
  v.g = rgba[1];
  v.b = rgba[2];
  v.a = rgba[3];
  return v;
}

void UiMeshBuilder::UseTexture(std::uint32_t texture, std::size_t indexCount) {
  if (batches_->empty() || batches_->back().texture != texture ||
      batches_->back().firstIndex + batches_->back().indexCount != list_.indices.size()) {
    batches_->push_back({texture, static_cast<std::uint32_t>(list_.indices.size()), 0});
  }
  batches_->back().indexCount += static_cast<std::uint32_t>(indexCount);
}

void UiMeshBuilder::Quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, const Color& color, std::uint32_t texture) {
  if (!batches_ || !(max.x > min.x) || !(max.y > min.y)) return;
  std::uint8_t rgba[4];
  ToBytes(color, 1.0f, rgba);
  if (rgba[3] == 0) return;
  UseTexture(texture, 6);
  const auto base = static_cast<std::uint32_t>(list_.vertices.size());
  // uv v runs down the picture (rows from the top), so the top edge takes uvMin.y.
  list_.vertices.push_back(Vertex({min.x, min.y}, {uvMin.x, uvMax.y}, rgba));
  list_.vertices.push_back(Vertex({max.x, min.y}, {uvMax.x, uvMax.y}, rgba));
  list_.vertices.push_back(Vertex({max.x, max.y}, {uvMax.x, uvMin.y}, rgba));
  list_.vertices.push_back(Vertex({min.x, max.y}, {uvMin.x, uvMin.y}, rgba));
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list_.indices.push_back(base + i);
  ++quads_;
}

void UiMeshBuilder::Fan(const std::vector<Vec2>& points, const std::vector<Vec2>& uvs, const Color& color,
                        std::uint32_t texture) {
  if (!batches_ || points.size() < 3 || uvs.size() != points.size()) return;
  std::uint8_t rgba[4];
  ToBytes(color, 1.0f, rgba);
  if (rgba[3] == 0) return;
  UseTexture(texture, (points.size() - 2) * 3);
  const auto base = static_cast<std::uint32_t>(list_.vertices.size());
  for (std::size_t i = 0; i < points.size(); ++i) list_.vertices.push_back(Vertex(points[i], uvs[i], rgba));
  for (std::uint32_t i = 1; i + 1 < points.size(); ++i) {
    list_.indices.push_back(base);
    list_.indices.push_back(base + i);
    list_.indices.push_back(base + i + 1);
  }
}

}  // namespace engine
