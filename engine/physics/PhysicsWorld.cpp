// Lifecycle, registration, settings and the step: keeping Bullet in line with the scene.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/detail/PhysicsWorldImpl.h"

namespace engine {
namespace detail {
namespace {

// Stands in for the contact algorithm of a pair that must not touch.
class NullAlgorithm : public btCollisionAlgorithm {
 public:
  explicit NullAlgorithm(const btCollisionAlgorithmConstructionInfo& info) : btCollisionAlgorithm(info) {}
  void processCollision(const btCollisionObjectWrapper*, const btCollisionObjectWrapper*, const btDispatcherInfo&,
                        btManifoldResult*) override {}
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    // 1 means the whole motion is free of impact.
    return btScalar(1);
  }
  // Reporting no manifold keeps the pair out of the solver.
  void getAllContactManifolds(btManifoldArray&) override {}
};

// Bullet's default filter asks both sides: each one's mask must contain the other's group.
// Kinematic and static masks hold only the dynamic group, so a pair needs at least one dynamic
// side; the remaining groups get 0 and pair with nothing.
int MaskFor(int group) {
  switch (group) {
    case GroupDynamic:
      return GroupDynamic | GroupKinematic | GroupStaticSolid;
    case GroupKinematic:
    case GroupStaticSolid:
      return GroupDynamic;
    default:
      return 0;
  }
}

bool NearlyEqual(const btTransform& a, const btTransform& b) {
  constexpr btScalar kEpsilon = btScalar(1e-5);
  if ((a.getOrigin() - b.getOrigin()).length2() > kEpsilon * kEpsilon) return false;
  const btQuaternion qa = a.getRotation();
  const btQuaternion qb = b.getRotation();
  // q and -q are the same rotation, hence the inner fabs. The bound applies to the cosine of the
  // half angle, so about 0.009 rad still passes as equal.
  return std::fabs(std::fabs(qa.dot(qb)) - btScalar(1)) < kEpsilon;
}

// Pose is left out because moving a collider needs no new Bullet shape, while a change of size
// does.
bool SameDimensions(const ColliderShape& a, const ColliderShape& b) {
  return a.kind == b.kind && a.halfExtents == b.halfExtents && a.radius == b.radius && a.halfSegment == b.halfSegment;
}

// Bullet multiplies the two sides' values; square roots make that the geometric mean.
btScalar Combined(float value) { return btSqrt(std::max(0.0f, std::isfinite(value) ? value : 0.0f)); }

// Bullet's damping d scales velocity by (1 − d)^dt; ours by 1 / (1 + damping × dt) per step.
btScalar SolverDamping(float damping, float dt) {
  // Written as !(x > 0) so that NaN also ends here.
  if (!(damping > 0.0f) || !std::isfinite(damping)) return 0;
  // d = 1 - (1 + damping × dt)^(-1/dt) makes Bullet's (1 - d)^dt come out as 1 / (1 + damping ×
  // dt). With damping 1 and dt 0.02: 1.02^-50 ≈ 0.3715, d ≈ 0.6285, and one step scales by
  // 0.3715^0.02 ≈ 0.9804 = 1 / 1.02.
  const double factor = std::pow(1.0 + static_cast<double>(damping) * dt, -1.0 / dt);
  return static_cast<btScalar>(std::clamp(1.0 - factor, 0.0, 1.0));
}

// Used for bodies without a solid collider. Bullet takes zero inertia to mean that a body cannot
// turn, so they need some value.
btVector3 PlaceholderInertia(float mass) { return btVector3(0.1f, 0.1f, 0.1f) * mass; }

}  // namespace

// The role has to be checked before the cast, since bodies keep a BodyEntry behind the same
// untyped pointer. Obstacles point to a ColliderEntry too but carry another role, so they give
// null.
ColliderEntry* ProxyEntry(const btCollisionObject* object) {
  if (!object || object->getUserIndex() != RoleColliderProxy) return nullptr;
  return static_cast<ColliderEntry*>(object->getUserPointer());
}

// At most a tenth of the thinnest half extent: 0.5 on all axes gives min(0.04, 0.05) = 0.04, while
// a plate with one half extent of 0.05 gets 0.005.
float BoxMargin(const Vec3& halfExtents) {
  return std::min(0.04f, 0.1f * std::min({halfExtents.x, halfExtents.y, halfExtents.z}));
}

bool IsFinite(const ColliderShape& s) {
  return engine::IsFinite(s.center) && engine::IsFinite(s.rotation) && engine::IsFinite(s.halfExtents) &&
         std::isfinite(s.radius) && std::isfinite(s.halfSegment);
}

std::unique_ptr<btConvexShape> MakeBulletShape(const ColliderShape& shape) {
  switch (shape.kind) {
    case ColliderShape::Kind::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(shape.halfExtents));
      box->setMargin(BoxMargin(shape.halfExtents));
      return box;
    }
    case ColliderShape::Kind::Sphere:
      return std::make_unique<btSphereShape>(shape.radius);
    case ColliderShape::Kind::Capsule:
      // Bullet's capsule also lies along local y, and its height is the distance between the
      // sphere centres: radius 0.5 and halfSegment 0.5 pass 1 for a capsule 2 tall overall.
      return std::make_unique<btCapsuleShape>(shape.radius, 2.0f * shape.halfSegment);
  }
  return std::make_unique<btSphereShape>(shape.radius);
}

btTransform ShapePose(const ColliderShape& shape) { return ToBt(shape.center, shape.rotation); }

// Decides about a pair when Bullet first needs an algorithm for it. The choice then stays with the
// pair, so a change in the rules takes effect only after the pair has been cleaned, as
// CleanContactsOf does.
btCollisionAlgorithm* FilteringDispatcher::findAlgorithm(const btCollisionObjectWrapper* body0Wrap,
                                                         const btCollisionObjectWrapper* body1Wrap,
                                                         btPersistentManifold* sharedManifold,
                                                         ebtDispatcherQueryType queryType) {
  // Leaf shapes of colliders carry their entry; compounds and query shapes carry nothing.
  const auto* a = static_cast<const ColliderEntry*>(body0Wrap->getCollisionShape()->getUserPointer());
  const auto* b = static_cast<const ColliderEntry*>(body1Wrap->getCollisionShape()->getUserPointer());
  // A compound has no entry and takes the normal path; its algorithm asks again here for each
  // child, and the filter applies then.
  if (a && b && !impl_.PairAllowed(*a, *b)) {
    btCollisionAlgorithmConstructionInfo info;
    info.m_dispatcher1 = this;
    info.m_manifold = sharedManifold;
    // The dispatcher frees algorithms through its own allocator, so the memory must come from
    // there.
    void* memory = allocateCollisionAlgorithm(sizeof(NullAlgorithm));
    return new (memory) NullAlgorithm(info);
  }
  return btCollisionDispatcher::findAlgorithm(body0Wrap, body1Wrap, sharedManifold, queryType);
}

}  // namespace detail

using detail::BodyEntry;
using detail::ColliderEntry;

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(*this)) {}

// The world may point to another physics by now, and that one must stay registered.
PhysicsWorld::~PhysicsWorld() {
  if (world_ && world_->Physics() == this) world_->SetPhysics(nullptr);
}

// world_ doubles as the mark of an attached instance; the first access fills it in.
PhysicsWorld& PhysicsWorld::Of(World& world) {
  PhysicsWorld& physics = world.Slot<PhysicsWorld>();
  if (!physics.world_) physics.Attach(world);
  return physics;
}

// Unlike Of, this attaches nothing and gives null for an instance that has no world yet.
PhysicsWorld* PhysicsWorld::Find(World& world) {
  PhysicsWorld* physics = world.FindSlot<PhysicsWorld>();
  return physics && physics->world_ ? physics : nullptr;
}

PhysicsWorld& PhysicsWorld::Current() { return Of(World::Current()); }

void PhysicsWorld::Attach(World& world) {
  world_ = &world;
  world.SetPhysics(this);
}

Vec3 PhysicsWorld::Gravity() const { return detail::ToVec3(impl_->dynamics->getGravity()); }

// Bullet hands the new value on to active bodies that lack BT_DISABLE_WORLD_GRAVITY, the flag
// ApplyBodySettings keeps in line with useGravity.
void PhysicsWorld::SetGravity(const Vec3& gravity) {
  if (!IsFinite(gravity)) return;
  impl_->dynamics->setGravity(detail::ToBt(gravity));
}

// Writes both rows so that the matrix stays symmetric and LayersCollide may read just one.
// Switching off 3 and 5 clears bit 5 of row 3 and bit 3 of row 5.
void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return;
  const bool before = LayersCollide(layerA, layerB);
  if (collide) {
    impl_->layerMatrix[layerA] |= LayerBit(layerB);
    impl_->layerMatrix[layerB] |= LayerBit(layerA);
  } else {
    impl_->layerMatrix[layerA] &= ~LayerBit(layerB);
    impl_->layerMatrix[layerB] &= ~LayerBit(layerA);
  }
  // Existing pairs hold an algorithm picked under the old matrix.
  if (before != collide) impl_->CleanAllContacts();
}

bool PhysicsWorld::LayersCollide(int layerA, int layerB) const {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
  return (impl_->layerMatrix[layerA] & LayerBit(layerB)) != 0;
}

std::uint32_t PhysicsWorld::LayerCollisionMask(int layer) const {
  return layer >= 0 && layer <= 31 ? impl_->layerMatrix[layer] : 0u;
}

// The two colliders list each other, which lets IsCollisionIgnored search one list only. Empty
// references are pruned on the way so that they do not pile up.
void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  if (&a == &b) return;
  auto prune = [](std::vector<Ref<Collider>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Collider>& r) { return !r; }), list.end());
  };
  prune(a.ignored_);
  prune(b.ignored_);
  const bool present = IsCollisionIgnored(a, b);
  if (ignore == present) return;
  if (ignore) {
    a.ignored_.emplace_back(&b);
    b.ignored_.emplace_back(&a);
  } else {
    std::erase_if(a.ignored_, [&](const Ref<Collider>& r) { return r.Get() == &b; });
    std::erase_if(b.ignored_, [&](const Ref<Collider>& r) { return r.Get() == &a; });
  }
  // A collider without an entry has no contacts to drop; its list counts once it is registered.
  if (a.entry_) impl_->CleanContactsOf(*a.entry_);
  if (b.entry_) impl_->CleanContactsOf(*b.entry_);
}

bool PhysicsWorld::IsCollisionIgnored(const Collider& a, const Collider& b) const {
  return std::any_of(a.ignored_.begin(), a.ignored_.end(), [&](const Ref<Collider>& r) { return r.Get() == &b; });
}

void PhysicsWorld::Simulate(float dt) {
  // Rejects zero, negative, NaN and infinite steps; SolverDamping divides by dt.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  impl_->Step(dt);
}

void PhysicsWorld::DispatchCallbacks() { impl_->Dispatch(); }

void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

int PhysicsWorld::ColliderCount() const { return static_cast<int>(impl_->colliders.size()); }
int PhysicsWorld::BodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsWorld::TriggerPairCount() const { return static_cast<int>(impl_->overlaps.size()); }

void PhysicsWorld::Register(Collider& collider) { impl_->AddCollider(collider); }

// entry_ is already null if Sync has dropped a dying collider, and the later call then does
// nothing.
void PhysicsWorld::Unregister(Collider& collider) {
  if (collider.entry_) impl_->RemoveCollider(*collider.entry_);
}

void PhysicsWorld::Register(Rigidbody& body) { impl_->AddBody(body); }

void PhysicsWorld::Unregister(Rigidbody& body) {
  if (body.entry_) impl_->RemoveBody(*body.entry_);
}

// ---------------------------------------------------------------------------------------------
// Impl: construction

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o) {
  // Built from the bottom up, because the worlds keep raw pointers to the configuration,
  // dispatchers, broadphases and solver.
  configuration = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<detail::FilteringDispatcher>(configuration.get(), *this);
  capsuleBox = std::make_unique<detail::CapsuleBoxCreateFunc>(
      configuration->getCollisionAlgorithmCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE), true);
  boxCapsule = std::make_unique<detail::CapsuleBoxCreateFunc>(
      configuration->getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE), false);
  // Bullet looks algorithms up by the ordered pair of shape types, so both orders are registered.
  // The query dispatcher below keeps the configuration's stock functions.
  dispatcher->registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, capsuleBox.get());
  dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, boxCapsule.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                       configuration.get());
  dynamics->setGravity(btVector3(0.0f, -9.81f, 0.0f));
  dynamics->setForceUpdateAllAabbs(false);  // the step updates the bounds of active bodies only
  // Queries get a world of their own with one proxy per collider, triggers included; the dynamics
  // world holds only what the solver needs.
  queryDispatcher = std::make_unique<detail::FilteringDispatcher>(configuration.get(), *this);
  queryBroadphase = std::make_unique<btDbvtBroadphase>();
  queryBroadphase->m_deferedcollide = true;  // pairs are looked for only when stepped: never
  queries = std::make_unique<btCollisionWorld>(queryDispatcher.get(), queryBroadphase.get(), configuration.get());
  // Shape of bodies that have no solid collider.
  placeholderShape = std::make_unique<btSphereShape>(0.01f);
  std::fill(std::begin(layerMatrix), std::end(layerMatrix), AllLayers);
}

// Takes the Bullet objects out of their worlds before freeing them, and frees the worlds before
// the parts they point to. entry_ is cleared so that a component outliving this object can
// unregister without touching a freed entry.
PhysicsWorld::Impl::~Impl() {
  for (auto& body : bodies) {
    if (body->inDynamics) dynamics->removeRigidBody(body->body.get());
    body->rigidbody->entry_ = nullptr;
  }
  for (auto& entry : colliders) {
    queries->removeCollisionObject(entry->object.get());
    if (entry->obstacle) dynamics->removeCollisionObject(entry->obstacle.get());
    entry->collider->entry_ = nullptr;
  }
  bodies.clear();
  colliders.clear();
  retiredShapes.clear();
  queries.reset();
  queryBroadphase.reset();
  queryDispatcher.reset();
  dynamics.reset();
  solver.reset();
  broadphase.reset();
  dispatcher.reset();
  configuration.reset();
}

// ---------------------------------------------------------------------------------------------
// Impl: colliders

void PhysicsWorld::Impl::AddCollider(Collider& collider) {
  if (collider.entry_ || collider.IsDestroyPending()) return;
  auto owned = std::make_unique<ColliderEntry>();
  ColliderEntry& e = *owned;
  e.id = nextId++;
  e.collider = &collider;
  e.world = collider.WorldShape();
  // A non-finite pose starts out as a tiny sphere at the origin; a later change of transform or
  // size brings the real shape in.
  if (!NotePoseFinite(detail::IsFinite(e.world))) e.world = ColliderShape::Sphere(Vec3(0.0f), 0.0f);
  e.shape = detail::MakeBulletShape(e.world);
  // Lets findAlgorithm recognise the collider even as a child of a compound.
  e.shape->setUserPointer(&e);
  e.object = std::make_unique<btCollisionObject>();
  e.object->setCollisionShape(e.shape.get());
  e.object->setUserPointer(&e);
  e.object->setUserIndex(detail::RoleColliderProxy);
  e.seenVersion = collider.GetTransform().Version();
  e.center = collider.center;
  e.parameters = collider.ShapeParameters();
  e.isTrigger = collider.isTrigger;
  e.friction = collider.friction;
  e.restitution = collider.restitution;
  e.layer = collider.Owner().Layer();
  const btTransform pose = detail::ShapePose(e.world);
  e.object->setWorldTransform(pose);
  e.object->setInterpolationWorldTransform(pose);
  // Mask 0 keeps the proxies from pairing with each other in the query world.
  queries->addCollisionObject(e.object.get(), btBroadphaseProxy::DefaultFilter, 0);
  collider.entry_ = &e;
  colliders.push_back(std::move(owned));
  // Comes last because it reads the world shape and, for a new obstacle, the proxy's pose. The
  // entry's address stays good: the vector moves the pointer, not the entry.
  Attach(e, FindBody(collider));
}

// Frees e, so the reference is dead on return and Sync does not advance its index after a removal.
void PhysicsWorld::Impl::RemoveCollider(ColliderEntry& e) {
  ForgetPairsOf(e.id);
  if (BodyEntry* body = e.body) {
    std::erase(body->colliders, &e);
    e.body = nullptr;
    RebuildBody(*body);  // the compound must let go of the shape before it is freed
  }
  queries->removeCollisionObject(e.object.get());
  if (e.obstacle) dynamics->removeCollisionObject(e.obstacle.get());
  e.collider->entry_ = nullptr;
  std::erase_if(colliders, [&](const std::unique_ptr<ColliderEntry>& p) { return p.get() == &e; });
}

// Moves e to another body, or to none if body is null. The bodies concerned are only marked dirty
// here; the rebuild follows in Sync.
void PhysicsWorld::Impl::Attach(ColliderEntry& e, BodyEntry* body) {
  if (e.body != body) {
    if (e.body) {
      std::erase(e.body->colliders, &e);
      e.body->compositionDirty = true;
    }
    e.body = body;
    if (body) {
      // Kept sorted by id, so compound children follow the order of registration, not of
      // attachment: id 5 goes between 3 and 7.
      auto at = std::lower_bound(body->colliders.begin(), body->colliders.end(), e.id,
                                 [](const ColliderEntry* c, std::uint64_t id) { return c->id < id; });
      body->colliders.insert(at, &e);
      body->compositionDirty = true;
      e.localToBody = BodyPose(*body).inverse() * detail::ShapePose(e.world);
    }
  }
  UpdateGroup(e);
}

// A solid collider without a body must be seen by the solver on its own, so it gets an obstacle.
// Solid colliders of a body act through the body's shape instead, and triggers stay in the query
// world.
void PhysicsWorld::Impl::UpdateGroup(ColliderEntry& e) {
  const int group = (e.isTrigger || e.body) ? detail::GroupQueryOnly : detail::GroupStaticSolid;
  if (group == e.group) return;
  e.group = group;
  if (group != detail::GroupStaticSolid) {
    if (e.obstacle) dynamics->removeCollisionObject(e.obstacle.get());
    e.obstacle.reset();
    return;
  }
  // A Bullet object holds a single broadphase handle, so the second world needs a second object;
  // the shape is shared.
  e.obstacle = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *e.obstacle;
  o.setCollisionShape(e.shape.get());
  o.setUserPointer(&e);
  o.setUserIndex(detail::RoleObstacle);
  o.setFriction(detail::Combined(e.friction));
  o.setRestitution(detail::Combined(e.restitution));
  o.setWorldTransform(e.object->getWorldTransform());
  o.setInterpolationWorldTransform(e.object->getWorldTransform());
  o.forceActivationState(ISLAND_SLEEPING);  // bounds updated only when placed
  dynamics->addCollisionObject(&o, group, detail::MaskFor(group));
}

void PhysicsWorld::Impl::PlaceProxy(ColliderEntry& e) {
  const btTransform pose = detail::ShapePose(e.world);
  e.object->setWorldTransform(pose);
  e.object->setInterpolationWorldTransform(pose);
  // Bounds are refreshed by hand: the query world is not stepped, and the step passes over
  // sleeping obstacles.
  queries->updateSingleAabb(e.object.get());
  if (e.obstacle) {
    e.obstacle->setWorldTransform(pose);
    e.obstacle->setInterpolationWorldTransform(pose);
    dynamics->updateSingleAabb(e.obstacle.get());
  }
}

// Compares the live collider with the copies in its entry and does just the work the difference
// asks for. Changes to a body's shape are flagged, not carried out.
void PhysicsWorld::Impl::SyncCollider(ColliderEntry& e, bool force) {
  Collider& c = *e.collider;
  const std::uint64_t version = c.GetTransform().Version();
  const bool moved = force || version != e.seenVersion;
  const Vec3 parameters = c.ShapeParameters();
  const bool reshaped = c.center != e.center || parameters != e.parameters;

  const int layer = c.Owner().Layer();
  if (layer != e.layer) {
    e.layer = layer;
    CleanContactsOf(e);
  }
  // The climb up the hierarchy is repeated only when the transform changed or a body came or went.
  if (moved || attachmentsDirty) Attach(e, FindBody(c));
  if (c.isTrigger != e.isTrigger) {
    e.isTrigger = c.isTrigger;
    // Must precede UpdateGroup, which may delete the obstacle whose broadphase handle is needed
    // here.
    CleanContactsOf(e);
    UpdateGroup(e);
    if (e.body) e.body->compositionDirty = true;
  }
  if (c.friction != e.friction || c.restitution != e.restitution) {
    e.friction = c.friction;
    e.restitution = c.restitution;
    if (e.obstacle) {
      e.obstacle->setFriction(detail::Combined(e.friction));
      e.obstacle->setRestitution(detail::Combined(e.restitution));
    }
    if (e.body) e.body->compositionDirty = true;
  }
  if (moved || reshaped) {
    const ColliderShape shape = c.WorldShape();
    // A refused shape leaves e.world and the proxy as they were, yet version, centre and
    // parameters are still recorded, so the next attempt waits for another change.
    if (NotePoseFinite(detail::IsFinite(shape))) {
      if (!detail::SameDimensions(shape, e.world)) {
        auto fresh = detail::MakeBulletShape(shape);
        fresh->setUserPointer(&e);
        e.object->setCollisionShape(fresh.get());
        if (e.obstacle) e.obstacle->setCollisionShape(fresh.get());
        retiredShapes.push_back(std::move(e.shape));  // a compound may still hold it until rebuilt
        e.shape = std::move(fresh);
        CleanContactsOf(e);
        if (e.body) e.body->compositionDirty = true;
      }
      e.world = shape;
      if (e.body) {
        // When body and collider move together the local pose stays the same and no rebuild
        // follows: from x = 0 and 1 to x = 5 and 6 the offset is still 1. The tolerance absorbs
        // rounding.
        const btTransform local = BodyPose(*e.body).inverse() * detail::ShapePose(shape);
        if (!detail::NearlyEqual(local, e.localToBody)) {
          e.localToBody = local;
          e.body->compositionDirty = true;
        }
      }
      PlaceProxy(e);
    }
    e.center = c.center;
    e.parameters = parameters;
  }
  e.seenVersion = version;
}

BodyEntry* PhysicsWorld::Impl::FindBody(const Collider& collider) const {
  // The nearest registered Rigidbody wins, starting at the collider's own object; one without an
  // entry is passed over and the climb goes on.
  for (const Transform* t = &collider.GetTransform(); t; t = t->Parent()) {
    for (const auto& component : t->Owner().Components()) {
      if (auto* rb = dynamic_cast<Rigidbody*>(component.get()); rb && rb->entry_) return rb->entry_;
    }
  }
  return nullptr;
}

bool PhysicsWorld::Impl::PairAllowed(const ColliderEntry& a, const ColliderEntry& b) const {
  if (&a == &b) return false;
  // The null test matters: two colliders without a body would otherwise count as parts of the same
  // one.
  if (a.body && a.body == b.body) return false;
  if ((a.body && !a.body->detectCollisions) || (b.body && !b.body->detectCollisions)) return false;
  // Layers are read live, not from the entry, and index the matrix directly, so they have to lie
  // in 0 to 31.
  const int la = a.collider->Owner().Layer();
  const int lb = b.collider->Owner().Layer();
  if ((layerMatrix[la] & LayerBit(lb)) == 0) return false;
  return !owner.IsCollisionIgnored(*a.collider, *b.collider);
}

// Cleaning frees a pair's algorithm and contacts but keeps the pair, so findAlgorithm is asked
// anew. With a body, the contacts are those of the whole body; a lone trigger has no proxy in the
// dynamics world and needs nothing.
void PhysicsWorld::Impl::CleanContactsOf(ColliderEntry& e) {
  btBroadphaseProxy* proxy = nullptr;
  if (e.body) {
    if (e.body->inDynamics) proxy = e.body->body->getBroadphaseHandle();
  } else if (e.obstacle) {
    proxy = e.obstacle->getBroadphaseHandle();
  }
  if (proxy) broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher.get());
}

// Going through the bodies is enough, as MaskFor allows no pair without a dynamic one.
void PhysicsWorld::Impl::CleanAllContacts() {
  for (auto& body : bodies) {
    if (body->inDynamics) {
      broadphase->getOverlappingPairCache()->cleanProxyFromPairs(body->body->getBroadphaseHandle(), dispatcher.get());
    }
  }
}

// Returns its argument so that it can sit inside a condition; the flag keeps the warning from
// repeating at every step.
bool PhysicsWorld::Impl::NotePoseFinite(bool finite) {
  if (!finite && !warnedNonFinite) {
    warnedNonFinite = true;
    Log::Warning("Physics ignored a non-finite pose or size; the collider keeps its last valid place.");
  }
  return finite;
}

// ---------------------------------------------------------------------------------------------
// Impl: bodies

btTransform PhysicsWorld::Impl::BodyPose(const BodyEntry& entry) const {
  // Taken from the Transform, not from Bullet, so offsets computed during a sync follow what code
  // last set.
  const Transform& t = entry.rigidbody->GetTransform();
  return detail::ToBt(t.Position(), t.Rotation());
}

void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
  if (rb.entry_ || rb.IsDestroyPending()) return;
  auto owned = std::make_unique<BodyEntry>();
  BodyEntry& b = *owned;
  b.id = nextId++;
  b.rigidbody = &rb;
  b.detectCollisions = rb.detectCollisions;
  const float mass = rb.EffectiveMass();
  // There is no motion state: SyncBody and WriteBack copy the poses themselves.
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, placeholderShape.get(), detail::PlaceholderInertia(mass));
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserPointer(&b);
  b.body->setUserIndex(detail::RoleBody);
  btTransform pose = BodyPose(b);
  if (!NotePoseFinite(engine::IsFinite(rb.Position()) && engine::IsFinite(rb.Rotation()))) pose.setIdentity();
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.seenVersion = rb.GetTransform().Version();
  rb.entry_ = &b;
  // Makes the next sync hand over a velocity that was set before registration.
  rb.velocityDirty_ = true;
  bodies.push_back(std::move(owned));
  // Colliders already registered below this object must look for their body again.
  attachmentsDirty = true;
  // Forced to fill the cached settings, and done before adding, which needs to know whether the
  // body is kinematic.
  ApplyBodySettings(b, true);
  AddBodyToDynamics(b);
}

void PhysicsWorld::Impl::RemoveBody(BodyEntry& b) {
  // Its colliders turn static until the next sync finds them another body.
  std::vector<ColliderEntry*> attached;
  // Detached first, so that UpdateGroup sees no body and gives the solid ones an obstacle of their
  // own.
  attached.swap(b.colliders);
  for (ColliderEntry* e : attached) {
    e->body = nullptr;
    UpdateGroup(*e);
  }
  RemoveBodyFromDynamics(b);
  b.rigidbody->entry_ = nullptr;
  attachmentsDirty = true;
  std::erase_if(bodies, [&](const std::unique_ptr<BodyEntry>& p) { return p.get() == &b; });
}

void PhysicsWorld::Impl::AddBodyToDynamics(BodyEntry& b) {
  if (b.inWorld) return;
  // inWorld says that the body takes part, inDynamics that Bullet really holds it.
  b.inWorld = true;
  // A kinematic body without a solid collider touches nothing the solver sees: it stays out of
  // the dynamics world, its pose simply the one code gives it.
  b.inDynamics = !(b.kinematic && b.solidCount == 0);
  if (!b.inDynamics) return;
  // A dynamic body without solid colliders still moves under gravity but, with mask 0, touches
  // nothing.
  const int group =
      b.solidCount == 0 ? detail::GroupQueryOnly : (b.kinematic ? detail::GroupKinematic : detail::GroupDynamic);
  dynamics->addRigidBody(b.body.get(), group, detail::MaskFor(group));
  // Keeps the body from falling asleep, so a new velocity or a lost support acts without waking
  // it.
  b.body->forceActivationState(DISABLE_DEACTIVATION);
  // Adding resets the gravity of bodies that follow the world's.
  b.body->setGravity(b.gravity && !b.kinematic ? dynamics->getGravity() : btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::RemoveBodyFromDynamics(BodyEntry& b) {
  if (!b.inWorld) return;
  if (b.inDynamics) dynamics->removeRigidBody(b.body.get());
  b.inWorld = false;
  b.inDynamics = false;
}

void PhysicsWorld::Impl::ApplyBodySettings(BodyEntry& b, bool force) {
  Rigidbody& rb = *b.rigidbody;
  const float mass = rb.EffectiveMass();
  const Vec3 angularFactor(rb.freezeRotationX ? 0.0f : 1.0f, rb.freezeRotationY ? 0.0f : 1.0f,
                           rb.freezeRotationZ ? 0.0f : 1.0f);
  if (!force && mass == b.mass && rb.isKinematic == b.kinematic && rb.useGravity == b.gravity &&
      angularFactor == b.angularFactor) {
    return;
  }
  // The filter group is fixed when a body is added, so it has to leave and come back. When
  // RebuildBody calls, inWorld is already false and RebuildBody adds the body again itself.
  const bool wasInWorld = b.inWorld;
  RemoveBodyFromDynamics(b);
  b.mass = mass;
  b.kinematic = rb.isKinematic;
  b.gravity = rb.useGravity;
  b.angularFactor = angularFactor;
  btRigidBody& body = *b.body;

  int collisionFlags = body.getCollisionFlags();
  if (b.kinematic) {
    collisionFlags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    collisionFlags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
  }
  body.setCollisionFlags(collisionFlags);
  // Mass 0 makes the body immovable to the solver. The component's velocities are cleared too, so
  // an old one does not return when the body turns dynamic.
  if (b.kinematic) {
    body.setMassProps(0.0f, btVector3(0, 0, 0));
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    rb.linearVelocity_ = Vec3(0.0f);
    rb.angularVelocity_ = Vec3(0.0f);
  } else {
    btVector3 inertia = detail::PlaceholderInertia(mass);
    if (b.solidCount > 0 && b.compound) b.compound->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
  }
  // setMassProps stores the local inertia; this derives the world one for the current rotation.
  body.updateInertiaTensor();
  int flags = body.getFlags();
  if (b.gravity && !b.kinematic) {
    flags &= ~BT_DISABLE_WORLD_GRAVITY;
  } else {
    flags |= BT_DISABLE_WORLD_GRAVITY;
  }
  body.setFlags(flags);
  body.setAngularFactor(detail::ToBt(angularFactor));
  b.dampingStep = 0.0f;  // recomputed at the next step
  // A body turning dynamic starts from the velocity last read or set here.
  if (!b.kinematic) b.rigidbody->velocityDirty_ = true;
  if (wasInWorld) AddBodyToDynamics(b);
}

// Builds one shape from the body's solid colliders and reapplies what depends on it: friction,
// restitution, inertia and filter group.
void PhysicsWorld::Impl::RebuildBody(BodyEntry& b) {
  int solids = 0;
  for (const ColliderEntry* e : b.colliders) solids += e->isTrigger ? 0 : 1;
  auto compound = std::make_unique<btCompoundShape>(false, std::max(1, solids));
  float friction = 0.0f;
  float restitution = 0.0f;
  for (ColliderEntry* e : b.colliders) {
    if (e->isTrigger) continue;
    // Bullet takes a body's origin as its centre of mass, so with offsets relative to the
    // Transform the mass centres on the Transform's position.
    compound->addChildShape(e->localToBody, e->shape.get());
    friction += e->friction;
    restitution += e->restitution;
  }
  // One solid collider at the body's own pose needs no compound around it.
  ColliderEntry* only = nullptr;
  if (solids == 1) {
    for (ColliderEntry* e : b.colliders) {
      if (!e->isTrigger) only = e;
    }
    if (!detail::NearlyEqual(only->localToBody, btTransform::getIdentity())) only = nullptr;
  }
  // The bare shape sits exactly at the body's pose, and WriteBack places the proxy from this
  // value, so the small rest of the offset is dropped.
  if (only) only->localToBody = btTransform::getIdentity();
  const bool wasInWorld = b.inWorld;
  RemoveBodyFromDynamics(b);  // drops cached contacts that point into the old shape
  btCollisionShape* shape = placeholderShape.get();
  if (only) {
    shape = only->shape.get();
  } else if (solids > 0) {
    shape = compound.get();
  }
  // Has to come before b.compound is replaced, which frees the shape the body may still point to.
  b.body->setCollisionShape(shape);
  b.compound = std::move(compound);  // gives the inertia either way
  b.solidCount = solids;
  // Averaged over the solids: 0.2 and 0.6 give 0.4, stored as √0.4 ≈ 0.632, and against an equal
  // surface Bullet's product is 0.4 again.
  b.body->setFriction(detail::Combined(solids > 0 ? friction / solids : 0.4f));
  b.body->setRestitution(detail::Combined(solids > 0 ? restitution / solids : 0.0f));
  // Forced because the inertia follows from solidCount and compound, both set just above.
  ApplyBodySettings(b, true);
  if (wasInWorld) AddBodyToDynamics(b);
  b.compositionDirty = false;
}

void PhysicsWorld::Impl::SyncBody(BodyEntry& b) {
  Rigidbody& rb = *b.rigidbody;
  ApplyBodySettings(b, false);
  if (rb.detectCollisions != b.detectCollisions) {
    b.detectCollisions = rb.detectCollisions;
    // Pairs keep the contact algorithm they were made with: drop them so they are made again.
    if (b.inDynamics) broadphase->getOverlappingPairCache()->cleanProxyFromPairs(b.body->getBroadphaseHandle(), dispatcher.get());
  }
  btRigidBody& body = *b.body;

  const std::uint64_t version = rb.GetTransform().Version();
  if (version != b.seenVersion) {
    // Moved by code: teleport, velocity kept.
    const Vec3 p = rb.Position();
    const Quat q = rb.Rotation();
    if (NotePoseFinite(engine::IsFinite(p) && engine::IsFinite(q))) {
      const btTransform pose = detail::ToBt(p, q);
      // Both poses are set, so the jump is not read as motion.
      body.setWorldTransform(pose);
      body.setInterpolationWorldTransform(pose);
    }
    // Recorded even when the pose was refused, so the same one is not examined again.
    b.seenVersion = version;
  }
  if (rb.pendingPosition_ || rb.pendingRotation_) {
    // Starts from the current pose, so a request for position alone keeps the rotation and the
    // other way round. Coming after the teleport, a request wins over it.
    btTransform target = body.getWorldTransform();
    if (rb.pendingPosition_) target.setOrigin(detail::ToBt(*rb.pendingPosition_));
    if (rb.pendingRotation_) target.setRotation(detail::ToBt(*rb.pendingRotation_));
    body.setWorldTransform(target);
    // A kinematic body keeps its previous pose as the start of the move, so it sweeps along
    // and pushes; a dynamic one is simply placed.
    if (!b.kinematic) body.setInterpolationWorldTransform(target);
    rb.pendingPosition_.reset();
    rb.pendingRotation_.reset();
    // Tells WriteBack to carry a kinematic body's new pose to its Transform.
    b.moved = true;
  }
  if (rb.velocityDirty_) {
    if (!b.kinematic) {
      body.setLinearVelocity(detail::ToBt(rb.linearVelocity_));
      // The factor is 0 on frozen axes, which removes any spin about them.
      body.setAngularVelocity(detail::ToBt(rb.angularVelocity_ * b.angularFactor));
    }
    rb.velocityDirty_ = false;
  }
}

// ---------------------------------------------------------------------------------------------
// Impl: sync and step

void PhysicsWorld::Impl::Sync() {
  // Objects being destroyed leave now; their OnDisabled comes only at the end of the frame.
  for (std::size_t i = 0; i < colliders.size();) {
    if (colliders[i]->collider->IsDestroyPending()) {
      RemoveCollider(*colliders[i]);
    } else {
      ++i;
    }
  }
  for (std::size_t i = 0; i < bodies.size();) {
    if (bodies[i]->rigidbody->IsDestroyPending()) {
      RemoveBody(*bodies[i]);
    } else {
      ++i;
    }
  }
  for (auto& body : bodies) SyncBody(*body);
  for (auto& entry : colliders) SyncCollider(*entry, false);
  // Cleared only after the loop, since SyncCollider reads it to decide whether to search for a
  // body again.
  attachmentsDirty = false;
  // Waits until all colliders are through, so a body is rebuilt once however many of them changed.
  for (auto& body : bodies) {
    if (body->compositionDirty) RebuildBody(*body);
  }
  // No compound holds the replaced shapes any more.
  retiredShapes.clear();
  // True if any body has a Rigidbody above it, registered or not; WriteBack uses it to decide
  // whether its results may count as synced.
  nestedBodies = false;
  for (auto& body : bodies) {
    for (const Transform* t = body->rigidbody->GetTransform().Parent(); t && !nestedBodies; t = t->Parent()) {
      for (const auto& component : t->Owner().Components()) {
        if (dynamic_cast<const Rigidbody*>(component.get())) nestedBodies = true;
      }
    }
  }
  NoteSynced();
}

void PhysicsWorld::Impl::NoteSynced() {
  // Without a world there is no edit counter to compare, so SyncForQuery syncs in full.
  syncedEditsValid = owner.world_ != nullptr;
  if (syncedEditsValid) syncedTransformEdits = owner.world_->GetScene().TransformEdits();
}

// Lets repeated queries on an unchanged scene get by with comparisons instead of a full sync.
void PhysicsWorld::Impl::SyncForQuery() {
  if (!syncedEditsValid || attachmentsDirty || !owner.world_ ||
      owner.world_->GetScene().TransformEdits() != syncedTransformEdits) {
    Sync();
    return;
  }
  // No transform moved; the collider fields that decide what a query finds are compared here.
  for (const auto& entry : colliders) {
    const Collider& c = *entry->collider;
    if (c.isTrigger != entry->isTrigger || c.center != entry->center || c.ShapeParameters() != entry->parameters) {
      Sync();
      return;
    }
  }
}

void PhysicsWorld::Impl::Step(float dt) {
  Sync();
  for (auto& b : bodies) {
    const Rigidbody& rb = *b->rigidbody;
    // Solver damping depends on the step length, so it is set here and not with the other
    // settings. ApplyBodySettings resets dampingStep to 0, which no accepted dt equals.
    if (b->dampingStep != dt || b->linearDamping != rb.linearDamping || b->angularDamping != rb.angularDamping) {
      b->dampingStep = dt;
      b->linearDamping = rb.linearDamping;
      b->angularDamping = rb.angularDamping;
      b->body->setDamping(detail::SolverDamping(rb.linearDamping, dt), detail::SolverDamping(rb.angularDamping, dt));
    }
  }
  // maxSubSteps 0: exactly one solver step of dt, no interpolation.
  dynamics->stepSimulation(dt, 0, dt);
  WriteBack();
  // Runs after the write-back, when the proxies stand at their new poses.
  FindTriggerOverlaps();
}

void PhysicsWorld::Impl::WriteBack() {
  for (auto& owned : bodies) {
    BodyEntry& b = *owned;
    if (!b.inWorld) continue;
    // A kinematic body that was not moved has nothing of the solver's to write back; its
    // transform may have been carried by a parent written back before it, which the next
    // sync picks up like any move by code.
    if (b.kinematic && !b.moved) continue;
    Rigidbody& rb = *b.rigidbody;
    const btTransform pose = b.body->getWorldTransform();
    if (!b.kinematic || b.moved) {
      const Vec3 p = detail::ToVec3(pose.getOrigin());
      const Quat q = glm::normalize(detail::ToQuat(pose.getRotation()));
      if (NotePoseFinite(engine::IsFinite(p) && engine::IsFinite(q))) rb.GetTransform().SetPositionAndRotation(p, q);
    }
    b.moved = false;
    if (!b.kinematic) {
      rb.linearVelocity_ = detail::ToVec3(b.body->getLinearVelocity());
      rb.angularVelocity_ = detail::ToVec3(b.body->getAngularVelocity());
    }
    // Takes note of the write above; otherwise the next SyncBody would take it for a teleport by
    // code.
    b.seenVersion = rb.GetTransform().Version();
    for (ColliderEntry* e : b.colliders) {
      // Colliders follow their body here without SyncCollider; the pose changes and the dimensions
      // stay.
      const btTransform world = pose * e->localToBody;
      e->world.center = detail::ToVec3(world.getOrigin());
      e->world.rotation = glm::normalize(detail::ToQuat(world.getRotation()));
      PlaceProxy(*e);
      e->seenVersion = e->collider->GetTransform().Version();
    }
  }
  // The poses written here are known to the proxies, unless they also moved a nested body.
  if (nestedBodies) {
    // A parent written after its child moves the child's Transform again, so the next query has to
    // sync.
    syncedEditsValid = false;
  } else if (syncedEditsValid) {
    // Counts this write-back's own edits as known, or they would cause a needless sync at the next
    // query.
    NoteSynced();
  }
}

}  // namespace engine
