#include "engine/physics/Physics.h"

namespace engine {

void Physics::SetGravity(const Vec3& gravity) { PhysicsWorld::Current().SetGravity(gravity); }
Vec3 Physics::Gravity() { return PhysicsWorld::Current().Gravity(); }
void Physics::SetLayerCollision(int layerA, int layerB, bool collide) {
  PhysicsWorld::Current().SetLayerCollision(layerA, layerB, collide);
}
void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  PhysicsWorld::Current().IgnoreCollision(a, b, ignore);
}
void Physics::SyncTransforms() { PhysicsWorld::Current().SyncTransforms(); }

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                      std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().Raycast(origin, direction, maxDistance, hit, layerMask, triggers);
}
int Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, std::span<RaycastHit> results,
                        std::uint32_t layerMask, QueryTriggerInteraction triggers, int* found) {
  return PhysicsWorld::Current().RaycastAll(origin, direction, maxDistance, results, layerMask, triggers, found);
}
std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().RaycastAll(origin, direction, maxDistance, layerMask, triggers);
}
bool Physics::SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, RaycastHit& hit,
                         std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().SphereCast(origin, radius, direction, maxDistance, hit, layerMask, triggers);
}
int Physics::SphereCastAll(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                           std::span<RaycastHit> results, std::uint32_t layerMask, QueryTriggerInteraction triggers,
                           int* found) {
  return PhysicsWorld::Current().SphereCastAll(origin, radius, direction, maxDistance, results, layerMask, triggers,
                                               found);
}
bool Physics::CapsuleCast(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                          float maxDistance, RaycastHit& hit, std::uint32_t layerMask,
                          QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().CapsuleCast(point1, point2, radius, direction, maxDistance, hit, layerMask, triggers);
}
int Physics::CapsuleCastAll(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                            float maxDistance, std::span<RaycastHit> results, std::uint32_t layerMask,
                            QueryTriggerInteraction triggers, int* found) {
  return PhysicsWorld::Current().CapsuleCastAll(point1, point2, radius, direction, maxDistance, results, layerMask,
                                                triggers, found);
}
int Physics::OverlapSphere(const Vec3& center, float radius, std::span<Collider*> results, std::uint32_t layerMask,
                           QueryTriggerInteraction triggers, int* found) {
  return PhysicsWorld::Current().OverlapSphere(center, radius, results, layerMask, triggers, found);
}
std::vector<Collider*> Physics::OverlapSphere(const Vec3& center, float radius, std::uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().OverlapSphere(center, radius, layerMask, triggers);
}
int Physics::OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                        std::span<Collider*> results, std::uint32_t layerMask, QueryTriggerInteraction triggers,
                        int* found) {
  return PhysicsWorld::Current().OverlapBox(center, halfExtents, rotation, results, layerMask, triggers, found);
}
int Physics::OverlapCapsule(const Vec3& point1, const Vec3& point2, float radius, std::span<Collider*> results,
                            std::uint32_t layerMask, QueryTriggerInteraction triggers, int* found) {
  return PhysicsWorld::Current().OverlapCapsule(point1, point2, radius, results, layerMask, triggers, found);
}

}  // namespace engine
