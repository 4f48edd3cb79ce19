#pragma once
// A collider's shape placed in world space: a box, a sphere or a capsule (along its local y).
// Plain geometry, exact: the physics world uses it for rays, closest points and bounds, so
// those never depend on the solver's collision margins.
#include "engine/core/Math.h"
#include "engine/physics/Bounds.h"

namespace engine {

struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule };

  Kind kind = Kind::Sphere;
  Vec3 center{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 halfExtents{0.0f};   // box
  float radius = 0.0f;      // sphere and capsule
  float halfSegment = 0.0f;  // capsule: half the distance between its two sphere centres

  // Smallest dimension any shape gets, so that no shape is degenerate.
  static constexpr float MinimumSize = 0.0001f;

  static ColliderShape Box(const Vec3& center, const Quat& rotation, const Vec3& halfExtents);
  static ColliderShape Sphere(const Vec3& center, float radius);
  // A capsule through two sphere centres (point1 == point2 gives a sphere).
  static ColliderShape Capsule(const Vec3& point1, const Vec3& point2, float radius);

  // The two sphere centres of a capsule (both the centre for other shapes).
  Vec3 SegmentStart() const;
  Vec3 SegmentEnd() const;

  Bounds WorldBounds() const;
  // The point of the shape closest to `point`; the point itself when it is inside.
  Vec3 ClosestPoint(const Vec3& point) const;
  // Inside or on the surface.
  bool Contains(const Vec3& point) const;
  // Where a ray with a unit direction enters the shape within [0, maxDistance]. A ray that
  // starts inside the shape does not hit it (the ground probe starts inside its own body).
  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, float& distance, Vec3& normal) const;
};

}  // namespace engine
