#pragma once
// The physics of one engine::World, on Bullet. It lives in a world slot and installs itself as
// the world's physics simulation when first reached through Of(world) (colliders and bodies do
// that when they are enabled): the loop then calls Simulate(dt) and DispatchCallbacks() in
// every fixed step, after OnPhysicsStep.
//
// Simulate(dt), in order: push what code changed (transforms compared by Transform::Version(),
// collider and body fields, MoveTo/TurnTo, velocities) to the solver; run exactly one
// solver step of dt (single-threaded, deterministic: the same inputs give the same poses); write
// the poses of the bodies back to their transforms; find the trigger overlaps that began or
// ended. DispatchCallbacks() then calls OnOverlapEnd (first) and OnOverlapBegin on the
// components; no callback ever runs inside the solver.
//
// Triggers: a pair overlaps when at least one collider is a trigger and at least one side has a
// Rigidbody (kinematic counts); two triggers count too; two static colliders never. Enter and
// exit go to every awake component of both colliders' objects, and of the attached body's
// object when that is another object; each gets the other collider. A collider that is disabled,
// deactivated or destroyed simply leaves: its pairs are forgotten without an exit. Colliders of
// one Rigidbody never pair with each other. A throwing callback is logged; the others still run.
//
// Filtering: the layer matrix (Entity::Layer() 0–31, every pair colliding by default) and the
// per-pair ignore apply to contacts and triggers alike; queries use their own layer mask.
//
// Queries (all also reachable as static functions of engine::Physics for the current world):
// - Every query first picks up transform changes made by code (SyncTransforms), so it sees the
//   scene as it is now; when no transform in the scene and no collider's trigger flag, centre
//   or size has changed since the last sync, that costs a glance, not a sync. Colliders that are disabled, on inactive objects or being destroyed are
//   never hit. `layerMask` selects the colliders' object layers; `triggers` decides whether
//   trigger colliders count (UseGlobal: QueriesHitTriggers(), true by default).
// - Directions are normalised; a zero or non-finite direction, origin or size finds nothing. A
//   negative maxDistance finds nothing; an infinite one is cut at MaximumQueryDistance.
// - Rays are exact. A ray that starts inside a collider does not hit that collider.
// - Sphere and capsule casts report the colliders that already touch or overlap the shape at
//   the start at distance 0, with point = the collider's point closest to the start centre and
//   normal = -direction; the others where the swept shape first touches them (normal pointing
//   back against the sweep).
// - The "All" forms fill a caller buffer with the nearest hits, sorted by distance (ties by the
//   order in which colliders entered the world), and return how many they stored; `found`
//   receives how many there were in all, so that a full buffer can be told from saturation.
//   Vector forms return every hit.
// - Overlaps return the colliders touching or overlapping the shape, in the order in which they
//   entered the world, capped at the buffer size; `found` as above.
// - Hit pointers (RayHit::collider, Collider*) are non-owning and valid until the end of the
//   frame.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/PhysicsHooks.h"
#include "engine/physics/RayHit.h"

namespace engine {

class World;
class Collider;
class Rigidbody;

class PhysicsWorld final : public IPhysicsSimulation {
 public:
  static constexpr float MaximumQueryDistance = 100000.0f;
  // Shapes closer than this count as touching.
  static constexpr float ContactTolerance = 0.0001f;

  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The physics of `world`, created and installed on first use.
  static PhysicsWorld& Of(World& world);
  // Null while `world` has none yet.
  static PhysicsWorld* Find(World& world);
  // The physics of World::Current().
  static PhysicsWorld& Current();

  World* GetWorld() const { return world_; }

  Vec3 Gravity() const;
  // Ignored when not finite.
  void SetGravity(const Vec3& gravity);
  bool QueriesHitTriggers() const { return queriesHitTriggers_; }
  void SetQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }

  // Layer matrix, symmetric; layers outside 0–31 are ignored.
  void SetLayerCollision(int layerA, int layerB, bool collide);
  bool LayersCollide(int layerA, int layerB) const;
  // The layers that `layer` collides with.
  std::uint32_t LayerCollisionMask(int layer) const;
  // Contacts and trigger overlaps between these two colliders are skipped while ignored. Kept
  // while either collider is disabled; forgotten when one is destroyed.
  void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool IsCollisionIgnored(const Collider& a, const Collider& b) const;

  void Simulate(float dt) override;
  void DispatchCallbacks() override;
  // Pushes transform and field changes made by code to the solver now (steps and queries do it).
  void SyncTransforms();

  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RayHit& hit,
               std::uint32_t layerMask = AllLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  int RayHits(const Vec3& origin, const Vec3& direction, float maxDistance, std::span<RayHit> results,
                 std::uint32_t layerMask = AllLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal, int* found = nullptr);
  std::vector<RayHit> RayHits(const Vec3& origin, const Vec3& direction, float maxDistance,
                                     std::uint32_t layerMask = AllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  bool SphereSweep(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, RayHit& hit,
                  std::uint32_t layerMask = AllLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  int SphereSweepHits(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                    std::span<RayHit> results, std::uint32_t layerMask = AllLayers,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal, int* found = nullptr);
  std::vector<RayHit> SphereSweepHits(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                                        std::uint32_t layerMask = AllLayers,
                                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // A capsule through the sphere centres point1 and point2.
  bool CapsuleSweep(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction, float maxDistance,
                   RayHit& hit, std::uint32_t layerMask = AllLayers,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  int CapsuleSweepHits(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction, float maxDistance,
                     std::span<RayHit> results, std::uint32_t layerMask = AllLayers,
                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal, int* found = nullptr);
  std::vector<RayHit> CapsuleSweepHits(const Vec3& point1, const Vec3& point2, float radius,
                                         const Vec3& direction, float maxDistance,
                                         std::uint32_t layerMask = AllLayers,
                                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  int SphereOverlaps(const Vec3& center, float radius, std::span<Collider*> results,
                    std::uint32_t layerMask = AllLayers,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal, int* found = nullptr);
  std::vector<Collider*> SphereOverlaps(const Vec3& center, float radius, std::uint32_t layerMask = AllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  int BoxOverlaps(const Vec3& center, const Vec3& halfExtents, const Quat& rotation, std::span<Collider*> results,
                 std::uint32_t layerMask = AllLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal, int* found = nullptr);
  std::vector<Collider*> BoxOverlaps(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                                    std::uint32_t layerMask = AllLayers,
                                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  int CapsuleOverlaps(const Vec3& point1, const Vec3& point2, float radius, std::span<Collider*> results,
                     std::uint32_t layerMask = AllLayers,
                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal, int* found = nullptr);
  std::vector<Collider*> CapsuleOverlaps(const Vec3& point1, const Vec3& point2, float radius,
                                        std::uint32_t layerMask = AllLayers,
                                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // What is in the world now (tests, debugging).
  int ColliderCount() const;
  int BodyCount() const;
  int TriggerPairCount() const;

  // Called by Collider and Rigidbody as they are enabled and disabled; idempotent.
  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void Register(Rigidbody& body);
  void Unregister(Rigidbody& body);

  struct Impl;

 private:
  void Attach(World& world);

  std::unique_ptr<Impl> impl_;
  World* world_ = nullptr;
  bool queriesHitTriggers_ = true;
};

}  // namespace engine
