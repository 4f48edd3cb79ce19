/*
 * Declares a front door to physics settings and queries that holds no data, so callers need not
 * look a world up or keep a reference to it. The settings come first, then the queries in families
 * of ray, moving sphere, moving capsule and overlap. Rays and sweeps have a form for a single hit
 * and a form that takes a caller's span; the overlaps work on spans of colliders. Optional
 * arguments run from the layer mask through the trigger choice to found, so giving a later one
 * means spelling out those before it.
 */
#pragma once
// Static shorthands for the queries and settings of the current world's physics
// (PhysicsWorld::Current()); the contract is written in PhysicsWorld.h.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace engine {

// Members are all static, so no instance is needed.
class Physics {
 public:
  static void SetGravity(const Vec3& gravity);
  static Vec3 Gravity();
  static void SetLayerCollision(int layerA, int layerB, bool collide);
  // Pass false to let the pair touch again.
  static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  static void SyncTransforms();

  // Defaults are written in this header alone; the definitions do not repeat them, so a change
  // here reaches callers once they are recompiled.
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RayHit& hit,
                      std::uint32_t layerMask = AllLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // results is a view: its memory must stay valid during the call, and its size is fixed by the
  // caller. Leave found null if that number is not wanted.
  static int RayHits(const Vec3& origin, const Vec3& direction, float maxDistance, std::span<RayHit> results,
                        std::uint32_t layerMask = AllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal, int* found = nullptr);
  // Told apart from the span form by the fourth argument.
  static std::vector<RayHit> RayHits(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            std::uint32_t layerMask = AllLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool SphereSweep(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                         RayHit& hit, std::uint32_t layerMask = AllLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static int SphereSweepHits(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                           std::span<RayHit> results, std::uint32_t layerMask = AllLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                           int* found = nullptr);
  static bool CapsuleSweep(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                          float maxDistance, RayHit& hit, std::uint32_t layerMask = AllLayers,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static int CapsuleSweepHits(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                            float maxDistance, std::span<RayHit> results, std::uint32_t layerMask = AllLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                            int* found = nullptr);
  static int SphereOverlaps(const Vec3& center, float radius, std::span<Collider*> results,
                           std::uint32_t layerMask = AllLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                           int* found = nullptr);
  static std::vector<Collider*> SphereOverlaps(const Vec3& center, float radius, std::uint32_t layerMask = AllLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // rotation has no default, so an axis-aligned box needs an explicit identity quaternion.
  static int BoxOverlaps(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                        std::span<Collider*> results, std::uint32_t layerMask = AllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal, int* found = nullptr);
  static int CapsuleOverlaps(const Vec3& point1, const Vec3& point2, float radius, std::span<Collider*> results,
                            std::uint32_t layerMask = AllLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                            int* found = nullptr);
};

}  // namespace engine
