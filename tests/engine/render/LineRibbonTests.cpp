/*
 * Checks how a list of points becomes a strip of triangles that faces the eye, covering widths,
 * colours, orientation, closing, appending and bad input. A test passes points, a style and an eye
 * position through Build and then reads the vertex and index buffers that come back. The checks
 * rely on vertices arriving in pairs, so point i owns vertices 2i and 2i + 1, and on six indices
 * for each segment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/render/LineRibbon.h"

namespace {

using engine::Color;
using engine::LineStyle;
using engine::LineVertex;
using engine::Vec3;

struct Ribbon {
  std::vector<LineVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::size_t added = 0;
};

Ribbon Build(const std::vector<Vec3>& points, const LineStyle& style, const Vec3& eye) {
  Ribbon r;
  r.added = engine::AppendLineRibbon(points, style, eye, r.vertices, r.indices);
  return r;
}

// Measures across one pair of side vertices. There is no range check, so tests confirm the vertex
// count before calling it.
float Width(const Ribbon& r, std::size_t point) {
  return glm::length(r.vertices[2 * point + 1].position - r.vertices[2 * point].position);
}

TEST(LineRibbon, WidthsAreWorldUnitsAndColoursBlendAlongTheLength) {
  LineStyle style{.startWidth = 0.4f, .endWidth = 0.1f, .startColor = {1, 0, 0, 1}, .endColor = {0, 0, 1, 0}};
  // Three points, the middle one a quarter of the way along.
  const Ribbon r = Build({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}}, style, {2, 10, 0});
  ASSERT_EQ(r.added, 6u);
  EXPECT_EQ(r.indices.size(), 12u);
  EXPECT_NEAR(Width(r, 0), 0.4f, 1e-5f);
  // The middle point is 1 unit along a total of 4, so the width is 0.4 - 0.3 * 0.25 = 0.325.
  // Blending by point number would give 0.25.
  EXPECT_NEAR(Width(r, 1), 0.4f - 0.3f * 0.25f, 1e-5f);
  EXPECT_NEAR(Width(r, 2), 0.1f, 1e-5f);
  EXPECT_EQ(r.vertices[0].color, Color(1, 0, 0, 1));
  EXPECT_EQ(r.vertices[5].color, Color(0, 0, 1, 0));
  EXPECT_NEAR(r.vertices[2].color.r, 0.75f, 1e-5f);
}

TEST(LineRibbon, RibbonFacesTheEye) {
  const std::vector<Vec3> points = {{0, 0, 0}, {0, 0, 5}};
  for (const Vec3 eye : {Vec3(0, 10, 2), Vec3(8, 0, 2), Vec3(-3, 4, -6)}) {
    const Ribbon r = Build(points, {.startWidth = 1, .endWidth = 1}, eye);
    ASSERT_EQ(r.added, 4u);
    const Vec3 side = glm::normalize(r.vertices[1].position - r.vertices[0].position);
    EXPECT_NEAR(glm::dot(side, Vec3(0, 0, 1)), 0.0f, 1e-5f) << "across the line";
    // The view direction is taken from points[0] because side is measured at the first pair.
    EXPECT_NEAR(glm::dot(side, glm::normalize(eye - points[0])), 0.0f, 1e-5f) << "across the view";
  }
}

TEST(LineRibbon, LoopClosesBackToTheFirstPoint) {
  const std::vector<Vec3> square = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  const Ribbon open = Build(square, {}, {0.5f, 5, 0.5f});
  const Ribbon loop = Build(square, {.loop = true}, {0.5f, 5, 0.5f});
  // Four points give four pairs. The loop repeats the first point as a fifth pair, which adds a
  // fourth segment.
  EXPECT_EQ(open.added, 8u);
  EXPECT_EQ(loop.added, 10u);
  EXPECT_EQ(loop.indices.size(), 4u * 6u);
  // The closing pair sits on the first point with the same side offsets.
  EXPECT_NEAR(glm::length(loop.vertices[8].position - loop.vertices[0].position), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(loop.vertices[9].position - loop.vertices[1].position), 0.0f, 1e-5f);
}

TEST(LineRibbon, AppendsAfterExistingVertices) {
  Ribbon r = Build({{0, 0, 0}, {1, 0, 0}}, {}, {0, 5, 0});
  engine::AppendLineRibbon({{0, 0, 2}, {1, 0, 2}}, {}, {0, 5, 0}, r.vertices, r.indices);
  ASSERT_EQ(r.vertices.size(), 8u);
  // The first ribbon fills vertices 0 to 3 and indices 0 to 5, so the second must start its
  // indices at 4.
  EXPECT_EQ(r.indices[6], 4u);
}

TEST(LineRibbon, BadInputDrawsNothingOrStaysFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Vec3 eye(0, 5, 0);
  EXPECT_EQ(Build({}, {}, eye).added, 0u);
  EXPECT_EQ(Build({{1, 2, 3}}, {}, eye).added, 0u);
  EXPECT_EQ(Build({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {}, eye).added, 0u);
  EXPECT_EQ(Build({{0, 0, 0}, {nan, 0, 0}}, {}, eye).added, 0u);
  EXPECT_EQ(Build({{0, 0, 0}, {1, 0, 0}}, {.startWidth = nan}, eye).added, 0u);
  // Repeated points, a reversal, a segment pointing at the eye and a negative width.
  const Ribbon r = Build({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 5, 0}}, {.startWidth = -1.0f}, eye);
  // Repeated points still get their own pair: five points, ten vertices.
  EXPECT_EQ(r.added, 10u);
  for (const LineVertex& v : r.vertices) EXPECT_TRUE(engine::IsFinite(v.position));
  // A negative width collapses to zero and does not flip the ribbon.
  EXPECT_NEAR(Width(r, 0), 0.0f, 1e-6f);
}

}  // namespace
