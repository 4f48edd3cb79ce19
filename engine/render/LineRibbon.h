#pragma once
// Turns a polyline into a flat ribbon of triangles that faces a viewpoint: each point gets two
// vertices, half the width to each side, across both the line and the direction to the eye.
// Width and colour are interpolated by the fraction of the line's length travelled (by point
// index when the line has no length). A loop repeats the first point at the end.
// Non-finite points or widths produce nothing; negative widths count as 0.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color.h"

namespace engine {

struct LineVertex {
  Vec3 position;
  Color color;
};

struct LineStyle {
  float startWidth = 1.0f;
  float endWidth = 1.0f;
  Color startColor = Color::White();
  Color endColor = Color::White();
  bool loop = false;
};

// Working buffers of the ribbon builder; one kept across frames makes building allocation-free
// once its buffers have grown to the longest line.
struct LineRibbonScratch {
  std::vector<Vec3> points;  // a caller's place for a line's world positions
  std::vector<Vec3> path;
  std::vector<float> along;
  std::vector<Vec3> segments;
  std::vector<Vec3> tangents;
};

// Appends the ribbon's vertices and triangle indices (three per triangle, offset by the
// vertices already present). Returns the number of vertices added.
std::size_t AppendLineRibbon(const std::vector<Vec3>& points, const LineStyle& style, const Vec3& eye,
                             std::vector<LineVertex>& vertices, std::vector<std::uint32_t>& indices);
std::size_t AppendLineRibbon(const std::vector<Vec3>& points, const LineStyle& style, const Vec3& eye,
                             std::vector<LineVertex>& vertices, std::vector<std::uint32_t>& indices,
                             LineRibbonScratch& scratch);

}  // namespace engine
