// Rays, shape casts and overlaps. Rays are exact tests on the colliders' own shapes, with
// Bullet's broadphase finding the candidates; casts and overlaps use Bullet's narrow phase.
#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/PhysicsWorldImpl.h"

namespace engine {

using detail::ColliderEntry;
using detail::QueryFilter;
using detail::QueryHit;

// The single gate that ray, cast and overlap code pass colliders through, so a rule added here
// applies to all of them. The cheap trigger test comes first. The layer is read from the owner at
// query time, so a layer change counts in the next query without any cached mask to refresh. A
// collider whose destruction is pending is refused although it still has an entry.
bool detail::QueryFilter::Accepts(const ColliderEntry& entry) const {
  if (entry.isTrigger && !hitTriggers) return false;
  if ((LayerBit(entry.collider->Owner().Layer()) & layerMask) == 0) return false;
  return !entry.collider->IsDestroyPending();
}

namespace {

// The colliders whose broadphase box the ray crosses.
struct RayCandidates : btBroadphaseRayCallback {
  // Fills the base-class fields that Bullet's broadphase reads while walking its tree; they must
  // be set before rayTest runs. For a ray from (0,0,0) to (0,0,10), dir is (0,0,1), the inverse is
  // (BT_LARGE_FLOAT, BT_LARGE_FLOAT, 1), all signs are 0 and the length limit is 10. The two
  // points must differ, because the direction is normalised.
  RayCandidates(const btVector3& from, const btVector3& to, std::vector<ColliderEntry*>& out) : out(out) {
    const btVector3 dir = (to - from).normalized();
    for (int axis = 0; axis < 3; ++axis) {
      m_rayDirectionInverse[axis] = dir[axis] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[axis];
      m_signs[axis] = m_rayDirectionInverse[axis] < 0.0;
    }
    // With dir of unit length this dot product is the length of the segment, which stops the walk
    // at the end point.
    m_lambda_max = dir.dot(to - from);
  }
  // Boxes arrive in no order of distance, so each one is collected and nothing ends the walk
  // early. GatherRay does the filtering and the exact test afterwards.
  bool process(const btBroadphaseProxy* proxy) override {
    if (ColliderEntry* e = detail::ProxyEntry(static_cast<const btCollisionObject*>(proxy->m_clientObject))) {
      out.push_back(e);
    }
    return true;
  }
  std::vector<ColliderEntry*>& out;
};

// Every collider touching a probe shape, once each.
struct TouchingColliders : btCollisionWorld::ContactResultCallback {
  TouchingColliders(const QueryFilter& filter, const btCollisionObject& probe, std::uint64_t stamp,
                    std::vector<ColliderEntry*>& out)
      : filter(filter), probe(probe), stamp(stamp), out(out) {
    // Makes Bullet report pairs that are apart by up to the tolerance, so shapes resting exactly
    // against each other are not lost to rounding.
    m_closestDistanceThreshold = PhysicsWorld::ContactTolerance;
  }
  // Replaces Bullet's own group and mask check, so only the query's filter decides. Objects
  // without an entry are turned away here, which is what makes dereferencing e valid.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ColliderEntry* e = detail::ProxyEntry(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return e && filter.Accepts(*e);
  }
  // Called once per contact point, so one collider can turn up several times, for example a box
  // face touching at four corners. The stamp lets only the first of them through.
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                           const btCollisionObjectWrapper* wrap1, int, int) override {
    // Distance is negative when the shapes penetrate and positive when there is a gap, so this
    // keeps overlaps and gaps within the tolerance.
    if (point.getDistance() > PhysicsWorld::ContactTolerance) return 0;
    // Bullet may hand over the pair in either order, so the probe has to be recognised by address
    // to find the other side.
    const btCollisionObject* other =
        wrap0->getCollisionObject() == &probe ? wrap1->getCollisionObject() : wrap0->getCollisionObject();
    ColliderEntry* e = detail::ProxyEntry(other);
    if (e && e->stamp != stamp) {
      // The mark stays on the entry after the test. GatherCast relies on that: its sweep reads the
      // same stamp to skip what was found here.
      e->stamp = stamp;
      out.push_back(e);
    }
    return 0;
  }
  const QueryFilter& filter;
  const btCollisionObject& probe;
  std::uint64_t stamp;
  std::vector<ColliderEntry*>& out;
};

// Every collider the swept shape meets, except those already touching at the start.
struct SweepHits : btCollisionWorld::ConvexResultCallback {
  // startStamp must be the stamp of the contact test just made for the same start pose. direction
  // must be a unit vector and maxDistance the full sweep length, since fractions are scaled by it.
  SweepHits(const QueryFilter& filter, std::uint64_t startStamp, const Vec3& direction, float maxDistance,
            std::vector<QueryHit>& out)
      : filter(filter), startStamp(startStamp), direction(direction), maxDistance(maxDistance), out(out) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ColliderEntry* e = detail::ProxyEntry(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    // A collider touching at the start was already reported at distance 0; without the stamp check
    // it could appear a second time.
    return e && e->stamp != startStamp && filter.Accepts(*e);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    ColliderEntry* e = detail::ProxyEntry(result.m_hitCollisionObject);
    if (!e) return m_closestHitFraction;
    btVector3 n = result.m_hitNormalLocal;
    // Bullet may give the normal in the hit object's own frame, in which case the object's
    // rotation brings it into world space.
    if (!normalInWorldSpace) n = result.m_hitCollisionObject->getWorldTransform().getBasis() * n;
    Vec3 normal = SafeNormalize(detail::ToVec3(n));
    // Guarantees a normal that faces back against the sweep. With direction (1,0,0), a normal of
    // (0.6,0.8,0) has dot product 0.6 and becomes (-0.6,-0.8,0).
    if (glm::dot(normal, direction) > 0.0f) normal = -normal;
    // The fraction runs from 0 to 1 along the sweep: 0.25 of a 40 unit sweep is a distance of 10.
    out.push_back({e, result.m_hitFraction * maxDistance, detail::ToVec3(result.m_hitPointLocal), normal});
    return m_closestHitFraction;  // left at 1, so every collider on the way is reported
  }
  const QueryFilter& filter;
  std::uint64_t startStamp;
  Vec3 direction;
  float maxDistance;
  std::vector<QueryHit>& out;
};

// Returns false for a non-finite direction and for one that SafeNormalize reduces to zero. Callers
// may use unit only after true, as it can have been overwritten with zero on failure.
bool UnitDirection(const Vec3& direction, Vec3& unit) {
  if (!IsFinite(direction)) return false;
  unit = SafeNormalize(direction);
  return SqrMagnitude(unit) > 0.0f;
}

bool ValidDistance(float maxDistance) { return maxDistance >= 0.0f; }  // false for NaN too

// Has to be applied before the distance enters any end point: infinity times a zero direction
// component would be NaN.
float CutDistance(float maxDistance) { return std::min(maxDistance, PhysicsWorld::MaximumQueryDistance); }

// Zero is accepted on purpose and later raised by UsableRadius; negative, infinite and NaN radii
// are refused.
bool ValidRadius(float radius) { return std::isfinite(radius) && radius >= 0.0f; }

// Bullet and the ColliderShape must both be built from this value, not from the raw radius, so
// that they describe the same volume.
float UsableRadius(float radius) { return std::max(radius, ColliderShape::MinimumSize); }

// The id decides ties because std::sort does not keep equal elements in order. This matters most
// for casts, where all the colliders touching at the start share distance 0.
void SortHits(std::vector<QueryHit>& hits) {
  std::sort(hits.begin(), hits.end(), [](const QueryHit& a, const QueryHit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.entry->id < b.entry->id;
  });
}

RayHit ToHit(const QueryHit& h) { return RayHit{h.entry->collider, h.point, h.normal, h.distance}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Impl

QueryFilter PhysicsWorld::Impl::Filter(std::uint32_t layerMask, QueryTriggerInteraction triggers) const {
  QueryFilter filter;
  filter.layerMask = layerMask;
  // UseGlobal is resolved here, once per query, from the owner's current setting. Any value other
  // than Collide or UseGlobal leaves triggers out.
  filter.hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                       (triggers == QueryTriggerInteraction::UseGlobal && owner.queriesHitTriggers_);
  return filter;
}

// Leaves the sorted result in hits, using candidates as scratch space. direction must already be
// normalised and maxDistance finite, since hit points are computed as origin plus direction times
// distance.
void PhysicsWorld::Impl::GatherRay(const Vec3& origin, const Vec3& direction, float maxDistance,
                                   const QueryFilter& filter) {
  hits.clear();
  candidates.clear();
  const btVector3 from = detail::ToBt(origin);
  // A maxDistance of 0 is allowed, but would make both end points equal and leave RayCandidates no
  // direction to normalise. Only the broadphase segment is lengthened; the exact test below still
  // gets the real maxDistance.
  const btVector3 to = detail::ToBt(origin + direction * std::max(maxDistance, 0.001f));
  RayCandidates found(from, to, candidates);
  queryBroadphase->rayTest(from, to, found);
  for (ColliderEntry* e : candidates) {
    if (!filter.Accepts(*e)) continue;
    float distance = 0.0f;
    Vec3 normal(0.0f);
    // The broadphase only proves that the ray crosses a bounding box. The collider's own shape
    // decides whether it is a hit, and supplies distance and normal.
    if (e->world.Raycast(origin, direction, maxDistance, distance, normal)) {
      hits.push_back({e, distance, origin + direction * distance, normal});
    }
  }
  SortHits(hits);
}

// Leaves the touching colliders in candidates, once each and in id order, and leaves hits alone so
// that GatherCast can combine the two.
void PhysicsWorld::Impl::ContactTest(btCollisionObject& probe, const QueryFilter& filter) {
  candidates.clear();
  // A new stamp makes the marks of earlier queries stale without visiting the entries. If an entry
  // carries 7 and this query uses 8, its first contact is stored and marked 8, and its second is
  // skipped.
  TouchingColliders touching(filter, probe, ++queryStamp, candidates);
  queries->contactTest(&probe, touching);
  std::sort(candidates.begin(), candidates.end(),
            [](const ColliderEntry* a, const ColliderEntry* b) { return a->id < b->id; });
}

// shape and start must describe the same volume: Bullet sweeps shape, while start supplies the
// pose and the centre used for closest points. Start contacts and sweep hits both go into hits and
// are then sorted together.
void PhysicsWorld::Impl::GatherCast(const btConvexShape& shape, const ColliderShape& start, const Vec3& direction,
                                    float maxDistance, const QueryFilter& filter) {
  hits.clear();
  const btTransform from = detail::ShapePose(start);
  btCollisionObject probe;
  // setCollisionShape wants a non-const pointer. The probe is a local object that is never added
  // to a world, so the shape only has to outlive this call.
  probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
  probe.setWorldTransform(from);
  // Bullet's sweep misses what already touches the start: a contact test finds those.
  ContactTest(probe, filter);
  // A shape that already overlaps has no first point of contact, so the point and normal are
  // defined by convention here.
  for (ColliderEntry* e : candidates) hits.push_back({e, 0.0f, e->world.ClosestPoint(start.center), -direction});
  // With a distance of 0 there is nothing to sweep, and the cast amounts to an overlap test with
  // hits at distance 0.
  if (maxDistance > 0.0f) {
    btTransform to = from;
    to.setOrigin(from.getOrigin() + detail::ToBt(direction * maxDistance));
    // Passes on the stamp that ContactTest has just set. Another contact test between the two
    // would change it and let start contacts be reported twice.
    SweepHits sweep(filter, queryStamp, direction, maxDistance, hits);
    queries->convexSweepTest(&shape, from, to, sweep, 0);
  }
  SortHits(hits);
}

// The result stays in candidates for EmitColliders or the vector forms to read; hits is not
// touched.
void PhysicsWorld::Impl::GatherOverlap(const btConvexShape& shape, const btTransform& pose, const QueryFilter& filter) {
  btCollisionObject probe;
  probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
  probe.setWorldTransform(pose);
  ContactTest(probe, filter);
}

// With 5 hits and room for 3, stores the 3 nearest, returns 3 and sets found to 5. An empty span
// stores nothing, but hits stays filled for the vector forms.
int PhysicsWorld::Impl::EmitHits(std::span<RayHit> results, int* found) {
  const std::size_t count = std::min(results.size(), hits.size());
  for (std::size_t i = 0; i < count; ++i) results[i] = ToHit(hits[i]);
  if (found) *found = static_cast<int>(hits.size());
  return static_cast<int>(count);
}

// Candidates are in id order, so a buffer that is too small keeps those with the lowest ids, not
// the nearest ones.
int PhysicsWorld::Impl::EmitColliders(std::span<Collider*> results, int* found) {
  const std::size_t count = std::min(results.size(), candidates.size());
  for (std::size_t i = 0; i < count; ++i) results[i] = candidates[i]->collider;
  if (found) *found = static_cast<int>(candidates.size());
  return static_cast<int>(count);
}

// ---------------------------------------------------------------------------------------------
// Rays

int PhysicsWorld::RayHits(const Vec3& origin, const Vec3& direction, float maxDistance,
                             std::span<RayHit> results, std::uint32_t layerMask,
                             QueryTriggerInteraction triggers, int* found) {
  // Both results are reset before the arguments are checked. A rejected query thus reports 0
  // found, and the vector form, which reads hits afterwards, does not return the previous query's
  // hits.
  if (found) *found = 0;
  impl_->hits.clear();
  Vec3 dir;
  if (!IsFinite(origin) || !UnitDirection(direction, dir) || !ValidDistance(maxDistance)) return 0;
  // Must come before the gathering, which would otherwise test against poses from before the
  // latest transform changes.
  impl_->SyncForQuery();
  impl_->GatherRay(origin, dir, CutDistance(maxDistance), impl_->Filter(layerMask, triggers));
  return impl_->EmitHits(results, found);
}

// Asks for a buffer of one, which receives the nearest hit because hits are sorted before they are
// copied. All hits are still gathered, so this saves no work over RayHits. hit is left unchanged
// on a miss.
bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RayHit& hit,
                           std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  RayHit first;
  if (RayHits(origin, direction, maxDistance, std::span<RayHit>(&first, 1), layerMask, triggers) == 0) {
    return false;
  }
  hit = first;
  return true;
}

std::vector<RayHit> PhysicsWorld::RayHits(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  // The empty span selects the buffer overload, which stores nothing but fills impl_->hits. The
  // copy has to be made before another query reuses that list.
  RayHits(origin, direction, maxDistance, {}, layerMask, triggers);
  std::vector<RayHit> out;
  out.reserve(impl_->hits.size());
  for (const QueryHit& h : impl_->hits) out.push_back(ToHit(h));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Sphere casts

int PhysicsWorld::SphereSweepHits(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                                std::span<RayHit> results, std::uint32_t layerMask,
                                QueryTriggerInteraction triggers, int* found) {
  if (found) *found = 0;
  // Cleared ahead of the checks for the sake of the vector form, as in RayHits.
  impl_->hits.clear();
  Vec3 dir;
  if (!IsFinite(origin) || !ValidRadius(radius) || !UnitDirection(direction, dir) || !ValidDistance(maxDistance)) {
    return 0;
  }
  impl_->SyncForQuery();
  // One clamped radius feeds both the Bullet shape and the ColliderShape, which GatherCast needs
  // to agree.
  const float r = UsableRadius(radius);
  const btSphereShape shape(r);
  impl_->GatherCast(shape, ColliderShape::Sphere(origin, r), dir, CutDistance(maxDistance),
                    impl_->Filter(layerMask, triggers));
  return impl_->EmitHits(results, found);
}

// The one-element buffer gets the nearest hit, so a collider already touching the sphere at the
// start wins with distance 0. hit is written only on success.
bool PhysicsWorld::SphereSweep(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                              RayHit& hit, std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  RayHit first;
  if (SphereSweepHits(origin, radius, direction, maxDistance, std::span<RayHit>(&first, 1), layerMask, triggers) ==
      0) {
    return false;
  }
  hit = first;
  return true;
}

std::vector<RayHit> PhysicsWorld::SphereSweepHits(const Vec3& origin, float radius, const Vec3& direction,
                                                    float maxDistance, std::uint32_t layerMask,
                                                    QueryTriggerInteraction triggers) {
  // Runs the buffer form for its side effect on impl_->hits; rejected arguments leave that list
  // empty, and so the returned vector.
  SphereSweepHits(origin, radius, direction, maxDistance, {}, layerMask, triggers);
  std::vector<RayHit> out;
  out.reserve(impl_->hits.size());
  for (const QueryHit& h : impl_->hits) out.push_back(ToHit(h));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Capsule casts

int PhysicsWorld::CapsuleSweepHits(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                                 float maxDistance, std::span<RayHit> results, std::uint32_t layerMask,
                                 QueryTriggerInteraction triggers, int* found) {
  if (found) *found = 0;
  impl_->hits.clear();
  Vec3 dir;
  if (!IsFinite(point1) || !IsFinite(point2) || !ValidRadius(radius) || !UnitDirection(direction, dir) ||
      !ValidDistance(maxDistance)) {
    return 0;
  }
  impl_->SyncForQuery();
  const ColliderShape start = ColliderShape::Capsule(point1, point2, UsableRadius(radius));
  // Bullet takes the full distance between the sphere centres: a halfSegment of 2 gives a height
  // of 4, caps not included. Its capsule stands along its local Y axis, so the tilt comes only
  // from the pose that GatherCast derives from start.
  const btCapsuleShape shape(start.radius, 2.0f * start.halfSegment);
  impl_->GatherCast(shape, start, dir, CutDistance(maxDistance), impl_->Filter(layerMask, triggers));
  return impl_->EmitHits(results, found);
}

// Same pattern as SphereSweep: a buffer of one takes the nearest hit, and hit keeps its old value
// when nothing is found.
bool PhysicsWorld::CapsuleSweep(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                               float maxDistance, RayHit& hit, std::uint32_t layerMask,
                               QueryTriggerInteraction triggers) {
  RayHit first;
  if (CapsuleSweepHits(point1, point2, radius, direction, maxDistance, std::span<RayHit>(&first, 1), layerMask,
                     triggers) == 0) {
    return false;
  }
  hit = first;
  return true;
}

std::vector<RayHit> PhysicsWorld::CapsuleSweepHits(const Vec3& point1, const Vec3& point2, float radius,
                                                     const Vec3& direction, float maxDistance,
                                                     std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  // Nothing is stored through the empty span; the complete sorted list is read from impl_->hits
  // below.
  CapsuleSweepHits(point1, point2, radius, direction, maxDistance, {}, layerMask, triggers);
  std::vector<RayHit> out;
  out.reserve(impl_->hits.size());
  for (const QueryHit& h : impl_->hits) out.push_back(ToHit(h));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Overlaps

int PhysicsWorld::SphereOverlaps(const Vec3& center, float radius, std::span<Collider*> results,
                                std::uint32_t layerMask, QueryTriggerInteraction triggers, int* found) {
  if (found) *found = 0;
  // Overlaps deliver through candidates rather than hits, so this is the list to empty before an
  // early return.
  impl_->candidates.clear();
  if (!IsFinite(center) || !ValidRadius(radius)) return 0;
  impl_->SyncForQuery();
  const btSphereShape shape(UsableRadius(radius));
  impl_->GatherOverlap(shape, detail::ToBt(center, IdentityRotation()), impl_->Filter(layerMask, triggers));
  return impl_->EmitColliders(results, found);
}

std::vector<Collider*> PhysicsWorld::SphereOverlaps(const Vec3& center, float radius, std::uint32_t layerMask,
                                                   QueryTriggerInteraction triggers) {
  // The empty span stores nothing, but candidates then holds every overlap, already in id order
  // and free of duplicates.
  SphereOverlaps(center, radius, {}, layerMask, triggers);
  std::vector<Collider*> out;
  for (ColliderEntry* e : impl_->candidates) out.push_back(e->collider);
  return out;
}

int PhysicsWorld::BoxOverlaps(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                             std::span<Collider*> results, std::uint32_t layerMask, QueryTriggerInteraction triggers,
                             int* found) {
  if (found) *found = 0;
  impl_->candidates.clear();
  // A quaternion of almost zero length describes no rotation, and normalising it below would
  // divide by nearly zero. Other lengths are accepted and normalised.
  if (!IsFinite(center) || !IsFinite(halfExtents) || !IsFinite(rotation) || glm::length(rotation) < 1e-6f) return 0;
  impl_->SyncForQuery();
  // Negative extents count by their size and flat ones get the minimum thickness: (-2, 0, 1)
  // becomes (2, MinimumSize, 1).
  const Vec3 half = glm::max(glm::abs(halfExtents), Vec3(ColliderShape::MinimumSize));
  btBoxShape shape(detail::ToBt(half));
  // The margin is chosen from the box's own size. Bullet keeps the outer dimensions when a box's
  // margin changes, so this does not make the tested box larger.
  shape.setMargin(detail::BoxMargin(half));
  impl_->GatherOverlap(shape, detail::ToBt(center, glm::normalize(rotation)), impl_->Filter(layerMask, triggers));
  return impl_->EmitColliders(results, found);
}

std::vector<Collider*> PhysicsWorld::BoxOverlaps(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                                                std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  // Leaves the complete result in candidates, or an empty list when the arguments were rejected.
  BoxOverlaps(center, halfExtents, rotation, {}, layerMask, triggers);
  std::vector<Collider*> out;
  for (ColliderEntry* e : impl_->candidates) out.push_back(e->collider);
  return out;
}

int PhysicsWorld::CapsuleOverlaps(const Vec3& point1, const Vec3& point2, float radius, std::span<Collider*> results,
                                 std::uint32_t layerMask, QueryTriggerInteraction triggers, int* found) {
  if (found) *found = 0;
  impl_->candidates.clear();
  if (!IsFinite(point1) || !IsFinite(point2) || !ValidRadius(radius)) return 0;
  impl_->SyncForQuery();
  // Turns the two points into the centre, orientation and halfSegment form; the Bullet shape and
  // its pose below must both come from this one object.
  const ColliderShape capsule = ColliderShape::Capsule(point1, point2, UsableRadius(radius));
  const btCapsuleShape shape(capsule.radius, 2.0f * capsule.halfSegment);
  impl_->GatherOverlap(shape, detail::ShapePose(capsule), impl_->Filter(layerMask, triggers));
  return impl_->EmitColliders(results, found);
}

std::vector<Collider*> PhysicsWorld::CapsuleOverlaps(const Vec3& point1, const Vec3& point2, float radius,
                                                    std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  // As in the other overlap forms, the uncapped list is read from candidates and must be copied
  // before the next query overwrites it.
  CapsuleOverlaps(point1, point2, radius, {}, layerMask, triggers);
  std::vector<Collider*> out;
  for (ColliderEntry* e : impl_->candidates) out.push_back(e->collider);
  return out;
}

}  // namespace engine
