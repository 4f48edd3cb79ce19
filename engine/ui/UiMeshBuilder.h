#pragma once
// Appends user-interface geometry to a draw list. Callers give positions in the canvas units of
// the root canvas they draw on; the builder maps them to the list's space (screen pixels for a
// screen canvas, world units through the canvas's transform for a world-space canvas) and
// starts a new batch whenever the texture changes.
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/UiDrawList.h"

namespace engine {

class Canvas;

class UiMeshBuilder {
 public:
  explicit UiMeshBuilder(UiDrawList& list) : list_(list) {}

  // Geometry from now on belongs to this root canvas.
  void BeginCanvas(const Canvas& root);
  // Geometry from now on is in an object's units, mapped to the world by `toWorld`.
  void BeginWorld(const glm::mat4& toWorld);

  void Quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, const Color& color, std::uint32_t texture);
  // A triangle fan around points[0] (a convex polygon), texture coordinates per point.
  void Fan(const std::vector<Vec2>& points, const std::vector<Vec2>& uvs, const Color& color, std::uint32_t texture);

  // Quads already in screen pixels (four vertices each, counter-clockwise from bottom-left),
  // appended as they are; only on a screen canvas.
  void AppendScreenQuads(const UiVertex* vertices, std::size_t quadCount, std::uint32_t texture);
  bool OnScreen() const { return batches_ && !world_; }

  std::size_t QuadCount() const { return quads_; }

 private:
  UiVertex Vertex(Vec2 p, Vec2 uv, const std::uint8_t rgba[4]) const;
  void UseTexture(std::uint32_t texture, std::size_t indexCount);

  UiDrawList& list_;
  std::vector<UiBatch>* batches_ = nullptr;
  bool world_ = false;
  float scale_ = 1.0f;
  glm::mat4 toWorld_{1.0f};
  std::size_t quads_ = 0;
};

// 0..1 float channels to bytes, alpha multiplied by `alpha`.
void ToBytes(const Color& color, float alpha, std::uint8_t out[4]);

}  // namespace engine
