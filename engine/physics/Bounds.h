#pragma once
// An axis-aligned box in world space, given by its centre and half size (extents).
#include "engine/core/Math.h"

namespace engine {

struct Bounds {
  Vec3 center{0.0f};
  Vec3 extents{0.0f};

  static Bounds FromMinMax(const Vec3& min, const Vec3& max);

  Vec3 Size() const { return extents * 2.0f; }
  Vec3 Min() const { return center - extents; }
  Vec3 Max() const { return center + extents; }

  // Inclusive of the faces.
  bool Contains(const Vec3& point) const;
  bool Intersects(const Bounds& other) const;
  // Grows the size by `amount` on every axis (the extents by half of it); negative shrinks.
  void Expand(float amount);
  // Smallest box holding this one and `point`.
  void Encapsulate(const Vec3& point);
  // The point of the box closest to `point` (the point itself when inside).
  Vec3 ClosestPoint(const Vec3& point) const;
  // Distance along a unit direction at which the ray enters the box; false when it misses.
  // A ray starting inside gives 0.
  bool IntersectRay(const Vec3& origin, const Vec3& direction, float& distance) const;
};

}  // namespace engine
