/*
 * Turns rectangles and convex polygons into vertices and indices on one draw list, grouped into
 * batches by texture. BeginCanvas or BeginWorld has to come first, since it picks the batch list
 * and the mapping that Vertex applies; until then the drawing calls add nothing. Each drawing call
 * claims its indices through UseTexture before it appends them, so a batch covers one unbroken run
 * of the shared index array.
 */
#include "engine/ui/UiMeshBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderFrame.h"
#include "engine/ui/Canvas.h"

namespace engine {

void ToBytes(const Color& color, float alpha, std::uint8_t out[4]) {
  // NaN would pass through clamp, so non-finite values become 0 first, infinity included. Halves
  // round away from zero: 0.5 gives 127.5, stored as 128.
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
  // World geometry gets its scale from the matrix, so the factor stays 1 there.
  scale_ = world_ ? 1.0f : root.ScaleFactor();
  if (world_) toWorld_ = LocalToWorldMatrix(root.GetTransform());
}

void UiMeshBuilder::BeginWorld(const glm::mat4& toWorld) {
  world_ = true;
  batches_ = &list_.worldBatches;
  scale_ = 1.0f;
  toWorld_ = toWorld;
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
  // Screen and world batches index the same array, so matching the texture is not enough: the last
  // batch must also end where the array ends. If a world batch holds indices 0 to 5 and a screen
  // batch then adds 6 to 11, returning to the world list finds 6 against 12 and starts a new batch
  // at 12.
  if (batches_->empty() || batches_->back().texture != texture ||
      batches_->back().firstIndex + batches_->back().indexCount != list_.indices.size()) {
    batches_->push_back({texture, static_cast<std::uint32_t>(list_.indices.size()), 0});
  }
  // Counted before the indices exist, so the caller must append exactly this many next.
  batches_->back().indexCount += static_cast<std::uint32_t>(indexCount);
}

void UiMeshBuilder::Quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, const Color& color, std::uint32_t texture) {
  // Written as negated comparisons so that NaN corners are refused along with empty or reversed
  // rectangles.
  if (!batches_ || !(max.x > min.x) || !(max.y > min.y)) return;
  std::uint8_t rgba[4];
  ToBytes(color, 1.0f, rgba);
  // Leaving before UseTexture keeps an invisible quad from opening an empty batch.
  if (rgba[3] == 0) return;
  UseTexture(texture, 6);
  const std::size_t base = list_.vertices.size();
  list_.vertices.resize(base + 4);
  UiVertex* v = &list_.vertices[base];
  // uv v runs down the picture (rows from the top), so the top edge takes uvMin.y.
  v[0] = Vertex({min.x, min.y}, {uvMin.x, uvMax.y}, rgba);
  v[1] = Vertex({max.x, min.y}, {uvMax.x, uvMax.y}, rgba);
  v[2] = Vertex({max.x, max.y}, {uvMax.x, uvMin.y}, rgba);
  v[3] = Vertex({min.x, max.y}, {uvMin.x, uvMin.y}, rgba);
  const std::size_t first = list_.indices.size();
  list_.indices.resize(first + 6);
  std::uint32_t* index = &list_.indices[first];
  const auto b = static_cast<std::uint32_t>(base);
  index[0] = b, index[1] = b + 1, index[2] = b + 2, index[3] = b, index[4] = b + 2, index[5] = b + 3;
  ++quads_;
}

void UiMeshBuilder::AppendScreenQuads(const UiVertex* vertices, std::size_t quadCount, std::uint32_t texture) {
  if (!OnScreen() || quadCount == 0) return;
  UseTexture(texture, quadCount * 6);
  const std::size_t base = list_.vertices.size();
  list_.vertices.insert(list_.vertices.end(), vertices, vertices + quadCount * 4);
  const std::size_t first = list_.indices.size();
  list_.indices.resize(first + quadCount * 6);
  std::uint32_t* index = &list_.indices[first];
  for (std::size_t q = 0; q < quadCount; ++q) {
    const auto b = static_cast<std::uint32_t>(base + q * 4);
    // Two triangles share the diagonal from bottom-left to top-right; b moves on by four vertices
    // per quad.
    index[0] = b, index[1] = b + 1, index[2] = b + 2, index[3] = b, index[4] = b + 2, index[5] = b + 3;
    index += 6;
  }
  quads_ += quadCount;
}

void UiMeshBuilder::Fan(const std::vector<Vec2>& points, const std::vector<Vec2>& uvs, const Color& color,
                        std::uint32_t texture) {
  if (!batches_ || points.size() < 3 || uvs.size() != points.size()) return;
  std::uint8_t rgba[4];
  ToBytes(color, 1.0f, rgba);
  if (rgba[3] == 0) return;
  // A fan of n points makes n - 2 triangles: 5 points give 3 triangles and 9 indices, matching the
  // loop below.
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
