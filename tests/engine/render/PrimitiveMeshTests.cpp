/*
 * Builds each primitive listed in a table and checks its geometry against known sizes and volumes.
 * One loop takes a shape through unit normals, bounding box, triangle winding and enclosed volume,
 * with the open quad handled separately at the end. Emptiness and index count are asserted first
 * because the later steps read triangles in groups of three.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/render/PrimitiveMesh.h"

namespace {

using engine::MeshData;
using engine::PrimitiveType;
using engine::Vec3;

struct PrimitiveCase {
  PrimitiveType type;
  Vec3 extent;    // half size of the bounding box
  float volume;   // 0 for the open quad
};

constexpr float Pi = std::numbers::pi_v<float>;

// Signed volume by the divergence theorem: positive only when every triangle winds outward.
float SignedVolume(const MeshData& mesh) {
  double volume = 0.0;
  // Each triangle forms a tetrahedron with the origin, and the signed parts outside the shape
  // cancel out.
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const Vec3& a = mesh.vertices[mesh.indices[i]].position;
    const Vec3& b = mesh.vertices[mesh.indices[i + 1]].position;
    const Vec3& c = mesh.vertices[mesh.indices[i + 2]].position;
    volume += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return static_cast<float>(volume);
}

TEST(PrimitiveMesh, EveryMeshIsWellFormedSizedAndWoundOutward) {
  // The capsule's volume is a cylinder of height 1 (0.785) plus a sphere of radius 0.5 (0.524),
  // about 1.309 in all.
  const PrimitiveCase cases[] = {
      {PrimitiveType::Sphere, {0.5f, 0.5f, 0.5f}, Pi / 6.0f},
      {PrimitiveType::Cube, {0.5f, 0.5f, 0.5f}, 1.0f},
      {PrimitiveType::Cylinder, {0.5f, 1.0f, 0.5f}, Pi * 0.25f * 2.0f},
      {PrimitiveType::Capsule, {0.5f, 1.0f, 0.5f}, Pi * 0.25f + 4.0f / 3.0f * Pi * 0.125f},
      {PrimitiveType::Cone, {0.5f, 0.5f, 0.5f}, Pi * 0.25f / 3.0f},
      {PrimitiveType::Quad, {0.5f, 0.5f, 0.0f}, 0.0f},
  };
  for (const PrimitiveCase& c : cases) {
    SCOPED_TRACE(engine::PrimitiveName(c.type));
    const MeshData mesh = engine::BuildPrimitiveMesh(c.type);
    ASSERT_FALSE(mesh.indices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    // The box starts inside out, so the first vertex replaces both corners.
    Vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : mesh.vertices) {
      EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(hi[axis], c.extent[axis], 1e-4f) << "axis " << axis;
      EXPECT_NEAR(lo[axis], -c.extent[axis], 1e-4f) << "axis " << axis;
    }
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
      ASSERT_LT(mesh.indices[i + 2], mesh.vertices.size());
      const auto& a = mesh.vertices[mesh.indices[i]];
      const auto& b = mesh.vertices[mesh.indices[i + 1]];
      const auto& cc = mesh.vertices[mesh.indices[i + 2]];
      const Vec3 face = glm::cross(b.position - a.position, cc.position - a.position);
      // The strict comparison also rejects triangles with no area, whose cross product is zero.
      EXPECT_GT(glm::dot(face, a.normal + b.normal + cc.normal), 0.0f) << "triangle " << i / 3;
    }
    if (c.volume > 0.0f) {
      EXPECT_FALSE(mesh.doubleSided);
      // Flat facets only approximate a round surface, so the volume may differ by 3 percent.
      EXPECT_NEAR(SignedVolume(mesh), c.volume, c.volume * 0.03f);
    } else {
      EXPECT_TRUE(mesh.doubleSided);
      EXPECT_NEAR(mesh.vertices[0].normal.z, -1.0f, 1e-6f) << "the quad faces −z";
    }
  }
}

}  // namespace
