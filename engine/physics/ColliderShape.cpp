/*
 * Builds world-space boxes, spheres and capsules and answers bounds, closest-point, containment
 * and ray queries on them in closed form. The factories force half extents and radii positive, and
 * the queries rely on that. Box queries carry the input into the box's local frame and the answer
 * back out. Spheres and capsules are both treated as a core segment with a radius around it; a
 * sphere's segment has shrunk to its centre.
 */
#include "engine/physics/ColliderShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

constexpr float kParallel = 1e-12f;

// Closest point to p on the segment a–b.
Vec3 ClosestOnSegment(const Vec3& a, const Vec3& b, const Vec3& p) {
  const Vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  // A segment shrunk to a point, as a sphere's is, would divide by zero below.
  if (len2 <= kParallel) return a;
  // Held to 0..1 so that points beyond an end map to that end: on a segment from x = 0 to 4, p at
  // x = 6 gives 1.5, clamped to 1.
  const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

// Entry distance of a ray into a sphere, for an origin outside it.
bool RaySphere(const Vec3& origin, const Vec3& dir, const Vec3& center, float radius, float& t) {
  // With a unit dir the hit solves t² + 2bt + c = 0. Head-on from 5 away at radius 1: b = -5, c =
  // 24, disc = 1, so t = 5 - 1 = 4.
  const Vec3 m = origin - center;
  const float b = glm::dot(m, dir);
  const float c = glm::dot(m, m) - radius * radius;
  if (c > 0.0f && b > 0.0f) return false;
  const float disc = b * b - c;
  if (disc < 0.0f) return false;
  t = std::max(0.0f, -b - std::sqrt(disc));
  return true;
}

// Slab test in the box's own frame: each axis narrows the interval in which the ray lies between
// its two faces, and the axis that last raised tMin gives the face hit. From o = (-5, 0, 0) along
// +x with h = (1, 1, 1), t is 4 and the normal (-1, 0, 0).
bool RayBoxLocal(const Vec3& o, const Vec3& d, const Vec3& h, float& t, Vec3& normal) {
  float tMin = -std::numeric_limits<float>::infinity();
  float tMax = std::numeric_limits<float>::infinity();
  int enterAxis = -1;
  float enterSign = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    // Parallel to this pair of faces, the ray is between them for its whole length or not at all.
    if (std::fabs(d[axis]) < kParallel) {
      if (o[axis] < -h[axis] || o[axis] > h[axis]) return false;
      continue;
    }
    const float inv = 1.0f / d[axis];
    float t0 = (-h[axis] - o[axis]) * inv;
    float t1 = (h[axis] - o[axis]) * inv;
    // Entering through the face that faces the ray.
    float sign = d[axis] > 0.0f ? -1.0f : 1.0f;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > tMin) {
      tMin = t0;
      enterAxis = axis;
      enterSign = sign;
    }
    tMax = std::min(tMax, t1);
    if (tMin > tMax) return false;
  }
  if (enterAxis < 0 || tMin < 0.0f) return false;  // starts inside (or parallel inside)
  t = tMin;
  normal = Vec3(0.0f);
  normal[enterAxis] = enterSign;
  return true;
}

}  // namespace

ColliderShape ColliderShape::Box(const Vec3& center, const Quat& rotation, const Vec3& halfExtents) {
  ColliderShape s;
  s.kind = Kind::Box;
  s.center = center;
  s.rotation = rotation;
  // ClosestPoint clamps to ±halfExtents, which needs them non-negative.
  s.halfExtents = glm::max(glm::abs(halfExtents), Vec3(MinimumSize));
  return s;
}

ColliderShape ColliderShape::Sphere(const Vec3& center, float radius) {
  ColliderShape s;
  s.kind = Kind::Sphere;
  s.center = center;
  s.radius = std::max(std::fabs(radius), MinimumSize);
  return s;
}

ColliderShape ColliderShape::Capsule(const Vec3& point1, const Vec3& point2, float radius) {
  ColliderShape s;
  s.kind = Kind::Capsule;
  s.center = (point1 + point2) * 0.5f;
  s.radius = std::max(std::fabs(radius), MinimumSize);
  const Vec3 axis = point2 - point1;
  const float length = Magnitude(axis);
  s.halfSegment = length * 0.5f;
  if (length > 1e-6f) {
    // Shortest rotation taking local y onto the axis.
    const Vec3 to = axis / length;
    const float c = glm::dot(Up, to);
    // For an axis pointing straight down, 1 + c and the cross product both vanish and could not be
    // normalized, so a half turn about Right is used.
    if (c < -0.999999f) {
      s.rotation = glm::angleAxis(3.14159265f, Right);
    } else {
      const Vec3 cross = glm::cross(Up, to);
      // (1 + c, cross) points the same way as the half-angle quaternion, so normalizing it is
      // enough and no trigonometry is needed.
      s.rotation = glm::normalize(Quat(1.0f + c, cross.x, cross.y, cross.z));
    }
  }
  return s;
}

Vec3 ColliderShape::SegmentStart() const {
  return kind == Kind::Capsule ? center - rotation * Vec3(0.0f, halfSegment, 0.0f) : center;
}

Vec3 ColliderShape::SegmentEnd() const {
  return kind == Kind::Capsule ? center + rotation * Vec3(0.0f, halfSegment, 0.0f) : center;
}

Bounds ColliderShape::WorldBounds() const {
  switch (kind) {
    case Kind::Box: {
      const glm::mat3 r = glm::mat3_cast(rotation);
      Vec3 e(0.0f);
      // Each rotated axis adds its absolute reach: a cube of half extent 1 turned 45° about y
      // reaches about 1.414 along x and z.
      for (int axis = 0; axis < 3; ++axis) e += glm::abs(r[axis]) * halfExtents[axis];
      return Bounds{center, e};
    }
    case Kind::Sphere:
      return Bounds{center, Vec3(radius)};
    case Kind::Capsule: {
      const Vec3 axis = glm::abs(rotation * Vec3(0.0f, halfSegment, 0.0f));
      return Bounds{center, axis + Vec3(radius)};
    }
  }
  return Bounds{center, Vec3(0.0f)};
}

Vec3 ColliderShape::ClosestPoint(const Vec3& point) const {
  switch (kind) {
    case Kind::Box: {
      const Quat inv = glm::inverse(rotation);
      const Vec3 local = glm::clamp(inv * (point - center), -halfExtents, halfExtents);
      return center + rotation * local;
    }
    case Kind::Sphere:
    case Kind::Capsule: {
      const Vec3 core = ClosestOnSegment(SegmentStart(), SegmentEnd(), point);
      const Vec3 offset = point - core;
      const float d = Magnitude(offset);
      // Past this test d exceeds the radius and so cannot be zero in the division.
      if (d <= radius) return point;
      return core + offset * (radius / d);
    }
  }
  return center;
}

bool ColliderShape::Contains(const Vec3& point) const {
  switch (kind) {
    case Kind::Box: {
      const Vec3 local = glm::abs(glm::inverse(rotation) * (point - center));
      return local.x <= halfExtents.x && local.y <= halfExtents.y && local.z <= halfExtents.z;
    }
    case Kind::Sphere:
    case Kind::Capsule: {
      const Vec3 core = ClosestOnSegment(SegmentStart(), SegmentEnd(), point);
      return SqrMagnitude(point - core) <= radius * radius;
    }
  }
  return false;
}

bool ColliderShape::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, float& distance,
                            Vec3& normal) const {
  float t = 0.0f;
  switch (kind) {
    case Kind::Box: {
      const Quat inv = glm::inverse(rotation);
      Vec3 localNormal;
      if (!RayBoxLocal(inv * (origin - center), inv * direction, halfExtents, t, localNormal)) return false;
      normal = rotation * localNormal;
      break;
    }
    case Kind::Sphere: {
      if (SqrMagnitude(origin - center) < radius * radius) return false;
      if (!RaySphere(origin, direction, center, radius, t)) return false;
      normal = SafeNormalize(origin + direction * t - center);
      break;
    }
    case Kind::Capsule: {
      const Vec3 a = SegmentStart();
      const Vec3 b = SegmentEnd();
      // Distance to the core segment settles inside or outside for the whole capsule; RaySphere
      // counts on an outside origin.
      if (SqrMagnitude(origin - ClosestOnSegment(a, b, origin)) < radius * radius) return false;
      // The nearest of the side cylinder and the two end spheres.
      float best = std::numeric_limits<float>::infinity();
      float ts = 0.0f;
      if (RaySphere(origin, direction, a, radius, ts)) best = std::min(best, ts);
      if (RaySphere(origin, direction, b, radius, ts)) best = std::min(best, ts);
      const Vec3 axis = b - a;
      const float axisLen2 = glm::dot(axis, axis);
      if (axisLen2 > kParallel) {
        const Vec3 n = axis / std::sqrt(axisLen2);
        const Vec3 m = origin - a;
        // Removing the part along the axis turns the side into a circle test: qa t² + 2 qb t + qc
        // = 0.
        const Vec3 dPerp = direction - n * glm::dot(direction, n);
        const Vec3 mPerp = m - n * glm::dot(m, n);
        const float qa = glm::dot(dPerp, dPerp);
        // A ray parallel to the axis can enter only through an end sphere.
        if (qa > kParallel) {
          const float qb = glm::dot(mPerp, dPerp);
          const float qc = glm::dot(mPerp, mPerp) - radius * radius;
          const float disc = qb * qb - qa * qc;
          if (disc >= 0.0f) {
            const float tc = (-qb - std::sqrt(disc)) / qa;
            const float along = glm::dot(m + direction * tc, n);
            // Side hits count between the two sphere centres; beyond them the end spheres take
            // over. The sign of along is tested separately because squaring hides it.
            if (tc >= 0.0f && along >= 0.0f && along * along <= axisLen2) best = std::min(best, tc);
          }
        }
      }
      if (!std::isfinite(best)) return false;
      t = best;
      const Vec3 p = origin + direction * t;
      normal = SafeNormalize(p - ClosestOnSegment(a, b, p));
      break;
    }
  }
  // distance is written only on a hit, whereas normal may already have changed when the range
  // rejects one.
  if (t > maxDistance) return false;
  distance = t;
  return true;
}

}  // namespace engine
