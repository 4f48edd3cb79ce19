/*
 * Tests and reshapes boxes through the corners given by Min and Max, with FromMinMax turning
 * corners back into centre and half size.
 */
#include "engine/physics/Bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

Bounds Bounds::FromMinMax(const Vec3& min, const Vec3& max) {
  return Bounds{(min + max) * 0.5f, (max - min) * 0.5f};
}

bool Bounds::Contains(const Vec3& point) const {
  const Vec3 lo = Min();
  const Vec3 hi = Max();
  return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y && point.z >= lo.z &&
         point.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& other) const {
  const Vec3 a0 = Min(), a1 = Max(), b0 = other.Min(), b1 = other.Max();
  return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

void Bounds::Expand(float amount) { extents += Vec3(amount * 0.5f); }

// A default box is the point at the origin and counts as content: adding (2, 0, 0) gives centre
// (1, 0, 0).
void Bounds::Encapsulate(const Vec3& point) { *this = FromMinMax(glm::min(Min(), point), glm::max(Max(), point)); }

Vec3 Bounds::ClosestPoint(const Vec3& point) const { return glm::clamp(point, Min(), Max()); }

// Narrows the range [tMin, tMax] to the part of the ray between each pair of faces. For a box from
// -1 to 1, origin (-3, 0, 0) and direction (1, 0, 0) give 2 to 4, so distance is 2. On a miss,
// distance is left unwritten.
bool Bounds::IntersectRay(const Vec3& origin, const Vec3& direction, float& distance) const {
  float tMin = 0.0f;
  float tMax = std::numeric_limits<float>::infinity();
  const Vec3 lo = Min();
  const Vec3 hi = Max();
  for (int axis = 0; axis < 3; ++axis) {
    // A ray parallel to these faces cannot cross them, and dividing by zero could produce NaN.
    if (std::fabs(direction[axis]) < 1e-12f) {
      if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return false;
      continue;
    }
    const float inv = 1.0f / direction[axis];
    float t0 = (lo[axis] - origin[axis]) * inv;
    float t1 = (hi[axis] - origin[axis]) * inv;
    if (t0 > t1) std::swap(t0, t1);
    tMin = std::max(tMin, t0);
    tMax = std::min(tMax, t1);
    if (tMin > tMax) return false;
  }
  distance = tMin;
  return true;
}

}  // namespace engine
