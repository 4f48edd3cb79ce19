/*
 * Generates the built-in meshes in code. Round shapes are described as a profile of rings that
 * Lathe sweeps about the y axis, while the cube and quad are assembled from four-corner faces. All
 * of them pass their triangles through AddTriangle, which settles the winding from the vertex
 * normals, so the builders need correct normals but not a careful corner order.
 */
#include "engine/render/PrimitiveMesh.h"

#include <cmath>
#include <numbers>

namespace engine {
namespace {

// Vertices per ring; Lathe's index arithmetic depends on every ring having exactly this many.
constexpr int Slices = 24;

// One ring of a mesh of revolution about y: radius, height and the (radial, up) normal.
struct ProfileRing {
  float radius;
  float y;
  float normalRadial;
  float normalUp;
  bool joinsNext = true;  // false starts a new hard edge (cap against side)
};

// Adds a triangle so that it winds counter-clockwise around the vertices' normals; triangles
// without area (at the poles) are left out.
void AddTriangle(MeshData& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const MeshVertex& va = mesh.vertices[a];
  const MeshVertex& vb = mesh.vertices[b];
  const MeshVertex& vc = mesh.vertices[c];
  const Vec3 faceNormal = glm::cross(vb.position - va.position, vc.position - va.position);
  // The threshold is on squared length, so it also catches pole triangles that rounding leaves
  // slightly open, where cos(pi/2) is not exactly 0.
  if (SqrMagnitude(faceNormal) < 1e-14f) return;
  const Vec3 outward = va.normal + vb.normal + vc.normal;
  // Swapping two corners reverses the winding when the face normal points against the summed
  // vertex normals.
  if (glm::dot(faceNormal, outward) < 0.0f) std::swap(b, c);
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

MeshData Lathe(const std::vector<ProfileRing>& profile) {
  MeshData mesh;
  for (const ProfileRing& ring : profile) {
    // Profiles may give normals of any non-zero length, as the cone does with (1, 0.5).
    const Vec2 n = SafeNormalize(Vec2(ring.normalRadial, ring.normalUp));
    for (int i = 0; i < Slices; ++i) {
      const float angle = 2.0f * std::numbers::pi_v<float> * float(i) / float(Slices);
      const float c = std::cos(angle);
      const float s = std::sin(angle);
      mesh.vertices.push_back({Vec3(ring.radius * c, ring.y, ring.radius * s), Vec3(n.x * c, n.y, n.x * s)});
    }
  }
  for (std::size_t j = 0; j + 1 < profile.size(); ++j) {
    // No triangles span a hard edge. The two rings there share a position but carry different
    // normals, which keeps the shading sharp.
    if (!profile[j].joinsNext) continue;
    const auto base = static_cast<std::uint32_t>(j * Slices);
    for (std::uint32_t i = 0; i < Slices; ++i) {
      // Wraps the last slice to the first. For ring j = 1 and i = 23, base is 24 and next is 0,
      // giving a = 47, b = 24, c = 71 and d = 48.
      const std::uint32_t next = (i + 1) % Slices;
      const std::uint32_t a = base + i, b = base + next, c = base + Slices + i, d = base + Slices + next;
      AddTriangle(mesh, a, b, c);
      AddTriangle(mesh, b, d, c);
    }
  }
  return mesh;
}

// Rings of a half sphere of radius r centred at height cy, from latitude `from` to `to`.
void AddHemisphere(std::vector<ProfileRing>& profile, float r, float cy, float from, float to, int stacks) {
  // Both ends are included, so this adds stacks + 1 rings; stacks must be above 0. Angles are in
  // radians, with -pi/2 at the bottom pole.
  for (int k = 0; k <= stacks; ++k) {
    const float phi = from + (to - from) * float(k) / float(stacks);
    profile.push_back({r * std::cos(phi), cy + r * std::sin(phi), std::cos(phi), std::sin(phi)});
  }
}

MeshData Sphere() {
  std::vector<ProfileRing> profile;
  const float half = std::numbers::pi_v<float> / 2.0f;
  AddHemisphere(profile, 0.5f, 0.0f, -half, half, 12);
  return Lathe(profile);
}

MeshData Capsule() {
  std::vector<ProfileRing> profile;
  const float half = std::numbers::pi_v<float> / 2.0f;
  AddHemisphere(profile, 0.5f, -0.5f, -half, 0.0f, 6);
  // The lower half ends at y = -0.5 and the upper begins at y = 0.5, both with radius 0.5 and
  // horizontal normals. Lathe joins these two rings like any others, which forms the straight
  // side; the whole capsule spans y from -1 to 1.
  AddHemisphere(profile, 0.5f, 0.5f, 0.0f, half, 6);
  return Lathe(profile);
}

MeshData Cylinder() {
  // The rim positions appear twice, once with the cap's normal and once with the side's. The
  // zero-radius rings are the cap centres.
  return Lathe({{0.0f, -1.0f, 0.0f, -1.0f},
                {0.5f, -1.0f, 0.0f, -1.0f, false},
                {0.5f, -1.0f, 1.0f, 0.0f},
                {0.5f, 1.0f, 1.0f, 0.0f, false},
                {0.5f, 1.0f, 0.0f, 1.0f},
                {0.0f, 1.0f, 0.0f, 1.0f}});
}

MeshData Cone() {
  // Side normal of a cone of radius 0.5 and height 1: (height, radius) in (radial, up).
  return Lathe({{0.0f, -0.5f, 0.0f, -1.0f},
                {0.5f, -0.5f, 0.0f, -1.0f, false},
                {0.5f, -0.5f, 1.0f, 0.5f},
                {0.0f, 0.5f, 1.0f, 0.5f}});
}

// u and v must be unit vectors perpendicular to the normal; the face is then 1 by 1, half a unit
// from the origin. Each face adds its own four vertices, so cube edges stay hard.
void AddFace(MeshData& mesh, const Vec3& normal, const Vec3& u, const Vec3& v) {
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  const Vec3 centre = normal * 0.5f;
  for (const Vec2 corner : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
    mesh.vertices.push_back({centre + (u * corner.x + v * corner.y) * 0.5f, normal});
  }
  AddTriangle(mesh, base, base + 1, base + 2);
  AddTriangle(mesh, base, base + 2, base + 3);
}

MeshData Cube() {
  MeshData mesh;
  const Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  AddFace(mesh, x, y, z);
  // Opposite faces reuse the same u and v, which would wind one of them backwards; AddTriangle
  // flips it.
  AddFace(mesh, -x, y, z);
  AddFace(mesh, y, z, x);
  AddFace(mesh, -y, z, x);
  AddFace(mesh, z, x, y);
  AddFace(mesh, -z, x, y);
  return mesh;
}

MeshData Quad() {
  MeshData mesh;
  const Vec3 normal(0, 0, -1);
  for (const Vec2 corner : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
    mesh.vertices.push_back({Vec3(corner.x * 0.5f, corner.y * 0.5f, 0.0f), normal});
  }
  // These corners run counter-clockwise about +z while the normal is -z, so 0, 1, 2 is stored as
  // 0, 2, 1.
  AddTriangle(mesh, 0, 1, 2);
  AddTriangle(mesh, 0, 2, 3);
  mesh.doubleSided = true;
  return mesh;
}

}  // namespace

MeshData BuildPrimitiveMesh(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere: return Sphere();
    case PrimitiveType::Cube: return Cube();
    case PrimitiveType::Cylinder: return Cylinder();
    case PrimitiveType::Capsule: return Capsule();
    case PrimitiveType::Cone: return Cone();
    case PrimitiveType::Quad: return Quad();
  }
  // Reached only by a value outside the listed types, which gets a cube rather than an empty mesh.
  return Cube();
}

const char* PrimitiveName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Cone: return "Cone";
    case PrimitiveType::Quad: return "Quad";
  }
  return "Unknown";
}

}  // namespace engine
