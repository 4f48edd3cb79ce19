#pragma once
// Private to the physics layer: the Bullet side of PhysicsWorld.
//
// Layout in Bullet: every collider has one collision object of its own (its proxy), placed at
// the collider's world pose in a collision world of its own that is never stepped, so that its
// broadphase never looks for pairs; rays, casts, overlaps and trigger tests look only there.
// The dynamics world holds the bodies and, for each static solid collider, an obstacle object
// sharing the collider's shape. A Rigidbody is a btRigidBody whose compound shape holds the
// solid colliders attached to it (sharing their shapes); a body with one solid collider sitting
// exactly at the body's pose (no centre offset, no turn) uses that collider's shape itself,
// sparing the compound's work on every pair. Broadphase groups keep bodies without a solid
// collider out of contact solving.
//
// Obstacles sleep as far as Bullet is concerned: it never recomputes their bounds on its own (a
// static one then settles in the broadphase's tree of still objects); the physics world updates
// the bounds of a proxy and of its obstacle whenever it places them (PlaceProxy). Only bodies
// stay active.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderShape.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/CapsuleBoxContact.h"

namespace engine::detail {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 ToVec3(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vec3& position, const Quat& rotation) {
  return btTransform(ToBt(rotation), ToBt(position));
}

// Broadphase groups: bodies and static solids pair for contacts, the rest only answer queries.
enum BroadphaseGroup : int {
  GroupDynamic = 1,
  GroupKinematic = 2,
  GroupStaticSolid = 4,
  GroupQueryOnly = 8,  // bodies without a solid shape
};

// Collision objects carry what they stand for in their user index.
enum ObjectRole : int { RoleColliderProxy = 1, RoleBody = 2, RoleObstacle = 3 };

struct BodyEntry;

struct ColliderEntry {
  std::uint64_t id = 0;  // order of entry into the world
  Collider* collider = nullptr;
  BodyEntry* body = nullptr;
  std::unique_ptr<btConvexShape> shape;
  std::unique_ptr<btCollisionObject> object;    // the proxy, in the query world
  std::unique_ptr<btCollisionObject> obstacle;  // in the dynamics world while a static solid
  ColliderShape world;  // world-space shape as last synced
  btTransform localToBody = btTransform::getIdentity();
  int group = 0;
  // Last values seen, to notice edits.
  std::uint64_t seenVersion = 0;
  Vec3 center{0.0f};
  Vec3 parameters{0.0f};
  bool isTrigger = false;
  float friction = 0.0f;
  float restitution = 0.0f;
  int layer = 0;
  std::uint64_t stamp = 0;  // query bookkeeping
};

struct BodyEntry {
  std::uint64_t id = 0;
  Rigidbody* rigidbody = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderEntry*> colliders;  // attached, in entry order
  int solidCount = 0;
  bool compositionDirty = true;
  bool inWorld = false;
  bool inDynamics = false;  // in the dynamics world (not a kinematic body without solids)
  bool moved = false;  // MoveTo/TurnTo applied for this step
  std::uint64_t seenVersion = 0;
  // Settings as applied to the solver.
  bool kinematic = false;
  bool gravity = true;
  bool detectCollisions = true;
  float mass = 1.0f;
  Vec3 angularFactor{1.0f};
  float linearDamping = -1.0f;
  float angularDamping = -1.0f;
  float dampingStep = 0.0f;
};

// Skips contacts between collider pairs that the layer matrix or an ignore rule forbids; it sees
// every pair of leaf shapes, also inside compound bodies.
class FilteringDispatcher : public btCollisionDispatcher {
 public:
  FilteringDispatcher(btCollisionConfiguration* configuration, PhysicsWorld::Impl& impl)
      : btCollisionDispatcher(configuration), impl_(impl) {}
  btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* body0Wrap,
                                      const btCollisionObjectWrapper* body1Wrap, btPersistentManifold* sharedManifold,
                                      ebtDispatcherQueryType queryType) override;

 private:
  PhysicsWorld::Impl& impl_;
};

struct TriggerPair {
  std::uint64_t a = 0;  // a < b
  std::uint64_t b = 0;
  Ref<Collider> first;
  Ref<Collider> second;
};

struct TriggerEvent {
  bool enter = true;
  Ref<Collider> first;
  Ref<Collider> second;
};

struct QueryFilter {
  std::uint32_t layerMask = AllLayers;
  bool hitTriggers = true;
  bool Accepts(const ColliderEntry& entry) const;
};

struct PairCandidate {
  std::uint64_t a = 0;  // a < b
  std::uint64_t b = 0;
  ColliderEntry* first = nullptr;
  ColliderEntry* second = nullptr;
};

struct QueryHit {
  ColliderEntry* entry = nullptr;
  float distance = 0.0f;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
};

ColliderEntry* ProxyEntry(const btCollisionObject* object);
std::unique_ptr<btConvexShape> MakeBulletShape(const ColliderShape& shape);
btTransform ShapePose(const ColliderShape& shape);
// Bullet rounds box edges by the margin; keep it small against the box so faces stay exact.
float BoxMargin(const Vec3& halfExtents);
bool IsFinite(const ColliderShape& shape);

}  // namespace engine::detail

namespace engine {

struct PhysicsWorld::Impl {
  explicit Impl(PhysicsWorld& owner);
  ~Impl();

  PhysicsWorld& owner;
  std::unique_ptr<btDefaultCollisionConfiguration> configuration;
  std::unique_ptr<detail::FilteringDispatcher> dispatcher;
  // Capsule against box in the dynamics world (queries keep the general test).
  std::unique_ptr<detail::CapsuleBoxCreateFunc> capsuleBox;
  std::unique_ptr<detail::CapsuleBoxCreateFunc> boxCapsule;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
  // The proxies: queries and trigger tests only.
  std::unique_ptr<detail::FilteringDispatcher> queryDispatcher;
  std::unique_ptr<btDbvtBroadphase> queryBroadphase;
  std::unique_ptr<btCollisionWorld> queries;
  std::unique_ptr<btSphereShape> placeholderShape;  // bodies without a solid collider

  std::vector<std::unique_ptr<detail::ColliderEntry>> colliders;  // entry order
  std::vector<std::unique_ptr<detail::BodyEntry>> bodies;         // entry order
  std::uint64_t nextId = 1;
  std::uint64_t queryStamp = 0;
  bool attachmentsDirty = false;
  // The scene's transform edit count when the proxies last matched the transforms; a query
  // that finds it unchanged skips the sync (syncedEditsValid false: the next query syncs).
  std::uint64_t syncedTransformEdits = 0;
  bool syncedEditsValid = false;
  bool nestedBodies = false;  // a body below another body's object: write-back moves it too
  bool warnedNonFinite = false;
  std::uint32_t layerMatrix[32];

  std::vector<detail::TriggerPair> overlaps;  // sorted by (a, b)
  std::vector<detail::TriggerEvent> pendingEvents;
  std::vector<detail::TriggerEvent> spareEvents;      // buffers Dispatch() reuses
  std::vector<Ref<Component>> spareRecipients;

  // Scratch reused by queries and trigger tests.
  std::vector<detail::ColliderEntry*> candidates;
  std::vector<detail::QueryHit> hits;
  std::vector<detail::PairCandidate> pairScratch;
  std::vector<detail::TriggerPair> overlapScratch;  // the next step's overlaps, swapped in
  std::vector<detail::TriggerEvent> enterScratch;
  std::vector<std::unique_ptr<btConvexShape>> retiredShapes;  // freed once no compound uses them

  // Registration and sync (PhysicsWorld.cpp).
  void AddCollider(Collider& collider);
  void RemoveCollider(detail::ColliderEntry& entry);
  void AddBody(Rigidbody& body);
  void RemoveBody(detail::BodyEntry& entry);
  void Sync();
  // Before a query: syncs only when a transform or a field that queries see has changed.
  void SyncForQuery();
  void NoteSynced();
  void SyncBody(detail::BodyEntry& entry);
  void SyncCollider(detail::ColliderEntry& entry, bool force);
  void Attach(detail::ColliderEntry& entry, detail::BodyEntry* body);
  void UpdateGroup(detail::ColliderEntry& entry);
  void PlaceProxy(detail::ColliderEntry& entry);
  void RebuildBody(detail::BodyEntry& entry);
  void ApplyBodySettings(detail::BodyEntry& entry, bool force);
  void AddBodyToDynamics(detail::BodyEntry& entry);
  void RemoveBodyFromDynamics(detail::BodyEntry& entry);
  void Step(float dt);
  void WriteBack();
  void CleanContactsOf(detail::ColliderEntry& entry);
  void CleanAllContacts();
  detail::BodyEntry* FindBody(const Collider& collider) const;
  btTransform BodyPose(const detail::BodyEntry& entry) const;
  bool PairAllowed(const detail::ColliderEntry& a, const detail::ColliderEntry& b) const;
  bool NotePoseFinite(bool finite);

  // Triggers (PhysicsWorldTriggers.cpp).
  void FindTriggerOverlaps();
  void ForgetPairsOf(std::uint64_t id);
  void Dispatch();

  // Queries (PhysicsWorldQueries.cpp).
  detail::QueryFilter Filter(std::uint32_t layerMask, QueryTriggerInteraction triggers) const;
  void GatherRay(const Vec3& origin, const Vec3& direction, float maxDistance, const detail::QueryFilter& filter);
  void GatherCast(const btConvexShape& shape, const ColliderShape& start, const Vec3& direction, float maxDistance,
                  const detail::QueryFilter& filter);
  void GatherOverlap(const btConvexShape& shape, const btTransform& pose, const detail::QueryFilter& filter);
  // Colliders touching `probe`, each once, into `candidates` (entry order).
  void ContactTest(btCollisionObject& probe, const detail::QueryFilter& filter);
  int EmitHits(std::span<RayHit> results, int* found);
  int EmitColliders(std::span<Collider*> results, int* found);
};

}  // namespace engine
