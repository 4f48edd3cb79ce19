#pragma once
// The built-in meshes, centred on their object's origin:
//   Sphere   diameter 1;
//   Cube     1 × 1 × 1;
//   Cylinder height 2 along y, diameter 1;
//   Capsule  height 2 along y (caps included), diameter 1;
//   Cone     height 1 along y (base at y = −0.5, tip at +0.5), base diameter 1;
//   Quad     1 × 1 in the x–y plane, facing −z (seen from a camera looking along +z).
// Triangles wind counter-clockwise seen from outside: (b − a) × (c − a) points along the
// outward normal. Normals have unit length.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class PrimitiveType : std::uint8_t { Sphere, Cube, Cylinder, Capsule, Cone, Quad };
inline constexpr int PrimitiveTypeCount = 6;

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
  // Open meshes (the quad) are drawn from both sides.
  bool doubleSided = false;
};

MeshData BuildPrimitiveMesh(PrimitiveType type);
const char* PrimitiveName(PrimitiveType type);

}  // namespace engine
