/*
 * Forwards each static call to the physics of whichever world is current at that moment, passing
 * arguments and results through unchanged. Nothing is cached between calls, so after a switch of
 * the current world the next call already reaches the other one. PhysicsWorld::Current() attaches
 * the physics to its world on first use, so even a plain getter can trigger that. Checks on the
 * settings' input happen on the far side of the call.
 */
#include "engine/physics/Physics.h"

namespace engine {

// A non-finite vector is dropped there and the old gravity stays.
void Physics::SetGravity(const Vec3& gravity) { PhysicsWorld::Current().SetGravity(gravity); }
Vec3 Physics::Gravity() { return PhysicsWorld::Current().Gravity(); }
// Sets both directions of the pair; a layer outside 0 to 31 makes the call do nothing.
void Physics::SetLayerCollision(int layerA, int layerB, bool collide) {
  PhysicsWorld::Current().SetLayerCollision(layerA, layerB, collide);
}
// Symmetric, and without effect when a and b are the same collider. The setting lives in the
// colliders' own lists, not in the world.
void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  PhysicsWorld::Current().IgnoreCollision(a, b, ignore);
}
// Runs the full sync unconditionally, for code that moved transforms and wants the physics to
// follow before the next step.
void Physics::SyncTransforms() { PhysicsWorld::Current().SyncTransforms(); }

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RayHit& hit,
                      std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().Raycast(origin, direction, maxDistance, hit, layerMask, triggers);
}
// Storage belongs to the caller here; found goes through as it is, null included.
int Physics::RayHits(const Vec3& origin, const Vec3& direction, float maxDistance, std::span<RayHit> results,
                        std::uint32_t layerMask, QueryTriggerInteraction triggers, int* found) {
  return PhysicsWorld::Current().RayHits(origin, direction, maxDistance, results, layerMask, triggers, found);
}
// The world's vector is returned by value, so the caller has no capacity to choose.
std::vector<RayHit> Physics::RayHits(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().RayHits(origin, direction, maxDistance, layerMask, triggers);
}
bool Physics::SphereSweep(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, RayHit& hit,
                         std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().SphereSweep(origin, radius, direction, maxDistance, hit, layerMask, triggers);
}
int Physics::SphereSweepHits(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                           std::span<RayHit> results, std::uint32_t layerMask, QueryTriggerInteraction triggers,
                           int* found) {
  return PhysicsWorld::Current().SphereSweepHits(origin, radius, direction, maxDistance, results, layerMask, triggers,
                                               found);
}
bool Physics::CapsuleSweep(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                          float maxDistance, RayHit& hit, std::uint32_t layerMask,
                          QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().CapsuleSweep(point1, point2, radius, direction, maxDistance, hit, layerMask, triggers);
}
int Physics::CapsuleSweepHits(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                            float maxDistance, std::span<RayHit> results, std::uint32_t layerMask,
                            QueryTriggerInteraction triggers, int* found) {
  return PhysicsWorld::Current().CapsuleSweepHits(point1, point2, radius, direction, maxDistance, results, layerMask,
                                                triggers, found);
}
int Physics::SphereOverlaps(const Vec3& center, float radius, std::span<Collider*> results, std::uint32_t layerMask,
                           QueryTriggerInteraction triggers, int* found) {
  return PhysicsWorld::Current().SphereOverlaps(center, radius, results, layerMask, triggers, found);
}
// Chosen when the third argument is a layer mask instead of a span.
std::vector<Collider*> Physics::SphereOverlaps(const Vec3& center, float radius, std::uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().SphereOverlaps(center, radius, layerMask, triggers);
}
// The half extents come before the rotation here, whereas ColliderShape::Box takes the rotation
// first.
int Physics::BoxOverlaps(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                        std::span<Collider*> results, std::uint32_t layerMask, QueryTriggerInteraction triggers,
                        int* found) {
  return PhysicsWorld::Current().BoxOverlaps(center, halfExtents, rotation, results, layerMask, triggers, found);
}
int Physics::CapsuleOverlaps(const Vec3& point1, const Vec3& point2, float radius, std::span<Collider*> results,
                            std::uint32_t layerMask, QueryTriggerInteraction triggers, int* found) {
  return PhysicsWorld::Current().CapsuleOverlaps(point1, point2, radius, results, layerMask, triggers, found);
}

}  // namespace engine
