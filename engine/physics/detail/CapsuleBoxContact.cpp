/*
 * Finds contacts between a capsule and a box by treating the capsule as a segment with a radius.
 * The create function builds one algorithm per pair, which moves the segment into box space, finds
 * its closest point to the box and adds at most one contact per call from that. When the segment
 * itself touches or enters the box there is no direction to push along, so a general algorithm
 * takes over, writing to the same manifold.
 */
#include "engine/physics/detail/CapsuleBoxContact.h"

#include <algorithm>
#include <new>

namespace engine::detail {
namespace {

// Per axis, only the part of p beyond the half extent counts, so a point inside or on the box
// gives 0. With half extents of 1, p = (3, 0, 2) gives 4 + 0 + 1 = 5.
btScalar SquaredDistanceToBox(const btVector3& p, const btVector3& half) {
  btScalar sum = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const btScalar outside = std::max(btFabs(p[axis]) - half[axis], btScalar(0));
    sum += outside * outside;
  }
  return sum;
}

class CapsuleBoxAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0Wrap,
                      const btCollisionObjectWrapper* body1Wrap, btCollisionAlgorithmCreateFunc* general,
                      bool capsuleFirst)
      : btActivatingCollisionAlgorithm(info, body0Wrap, body1Wrap),
        manifold_(info.m_manifold),
        general_(general),
        capsuleFirst_(capsuleFirst) {
    // A manifold passed in through info belongs to the caller. One is requested here only when
    // none came and the dispatcher lets the pair collide; otherwise manifold_ stays null and
    // processCollision does nothing.
    if (!manifold_ &&
        m_dispatcher->needsCollision(body0Wrap->getCollisionObject(), body1Wrap->getCollisionObject())) {
      manifold_ = m_dispatcher->getNewManifold(body0Wrap->getCollisionObject(), body1Wrap->getCollisionObject());
      ownManifold_ = true;
    }
  }

  ~CapsuleBoxAlgorithm() override {
    // The fallback's memory came from the dispatcher, so it is destroyed by hand and then given
    // back, not deleted. It goes before the manifold, which it borrows.
    if (fallback_) {
      fallback_->~btCollisionAlgorithm();
      m_dispatcher->freeCollisionAlgorithm(fallback_);
    }
    if (ownManifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
  }

  void processCollision(const btCollisionObjectWrapper* body0Wrap, const btCollisionObjectWrapper* body1Wrap,
                        const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) override {
    if (!manifold_) return;
    resultOut->setPersistentManifold(manifold_);
    const btCollisionObjectWrapper* capsuleWrap = capsuleFirst_ ? body0Wrap : body1Wrap;
    const btCollisionObjectWrapper* boxWrap = capsuleFirst_ ? body1Wrap : body0Wrap;
    const auto* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());

    const btTransform& capsulePose = capsuleWrap->getWorldTransform();
    const btTransform& boxPose = boxWrap->getWorldTransform();
    btVector3 axis(0, 0, 0);
    // The half height leaves out the round caps, so the segment runs between the two cap centres.
    axis[capsule->getUpAxis()] = capsule->getHalfHeight();
    const btVector3 a = boxPose.invXform(capsulePose * axis);
    const btVector3 b = boxPose.invXform(capsulePose * -axis);
    const btVector3 half = box->getHalfExtentsWithMargin();

    btScalar squared = 0;
    const btScalar t = ClosestSegmentParameterToBox(a, b, half, squared);
    // Past this check the distance is above zero, which the division for the outward normal relies
    // on.
    if (squared <= SIMD_EPSILON) {
      // The segment reaches the box: the general test finds the way out.
      if (!fallback_) {
        btCollisionAlgorithmConstructionInfo info(m_dispatcher, 0);
        // Sharing the manifold keeps both paths' contacts in one place, and the fallback is kept
        // for later calls.
        info.m_manifold = manifold_;
        fallback_ = general_->CreateCollisionAlgorithm(info, body0Wrap, body1Wrap);
      }
      fallback_->processCollision(body0Wrap, body1Wrap, dispatchInfo, resultOut);
      if (ownManifold_) resultOut->refreshContactPoints();
      return;
    }
    const btVector3 p = a + (b - a) * t;
    const btVector3 q(btClamped(p.x(), -half.x(), half.x()), btClamped(p.y(), -half.y(), half.y()),
                      btClamped(p.z(), -half.z(), half.z()));
    const btScalar distance = btSqrt(squared);
    const btVector3 outward = boxPose.getBasis() * ((p - q) / distance);  // from the box to the capsule
    const btScalar depth = distance - capsule->getRadius();
    // Negative depth means overlap: radius 0.5 at distance 0.4 gives -0.1. Small positive gaps are
    // also kept, up to the breaking threshold.
    if (depth < manifold_->getContactBreakingThreshold()) {
      const btVector3 onBox = boxPose * q;
      // Bullet wants the contact point on the second body and the normal pointing from it to the
      // first, so both change when the box comes first.
      if (capsuleFirst_) {
        resultOut->addContactPoint(outward, onBox, depth);
      } else {
        const btVector3 onCapsule = boxPose * p - outward * capsule->getRadius();
        resultOut->addContactPoint(-outward, onCapsule, depth);
      }
    }
    if (ownManifold_) resultOut->refreshContactPoints();
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    // A fraction of 1 reports no earlier impact, leaving the whole motion allowed.
    return btScalar(1);
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    // A borrowed manifold is left out, as it is its owner's to report.
    if (manifold_ && ownManifold_) manifolds.push_back(manifold_);
  }

 private:
  btPersistentManifold* manifold_ = nullptr;
  bool ownManifold_ = false;
  btCollisionAlgorithmCreateFunc* general_;
  btCollisionAlgorithm* fallback_ = nullptr;
  bool capsuleFirst_;
};

}  // namespace

btScalar ClosestSegmentParameterToBox(const btVector3& a, const btVector3& b, const btVector3& half,
                                      btScalar& squaredDistance) {
  // The squared distance along the segment is a sum of one convex piecewise quadratic per axis,
  // which changes form only where the segment crosses a face plane (at most six places). On
  // each stretch between them it is one quadratic, minimised in closed form; the least of the
  // stretch minima is the answer, the earliest one on a tie.
  const btVector3 d = b - a;
  // Room for both ends plus two face planes on each of three axes.
  btScalar cuts[8];
  int count = 0;
  cuts[count++] = 0;
  for (int axis = 0; axis < 3; ++axis) {
    // A segment parallel to these faces never crosses them, and dividing by d would fail.
    if (d[axis] == btScalar(0)) continue;
    for (const btScalar plane : {-half[axis], half[axis]}) {
      const btScalar t = (plane - a[axis]) / d[axis];
      if (t > 0 && t < 1) cuts[count++] = t;
    }
  }
  cuts[count++] = 1;
  std::sort(cuts, cuts + count);

  btScalar best = 0;
  btScalar bestValue = SquaredDistanceToBox(a, half);
  for (int i = 0; i + 1 < count; ++i) {
    const btScalar lo = cuts[i];
    const btScalar hi = cuts[i + 1];
    // Which side of each slab the stretch lies on, seen from its middle.
    const btScalar middle = (lo + hi) * btScalar(0.5);
    btScalar quadratic = 0;
    btScalar linear = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const btScalar p = a[axis] + d[axis] * middle;
      // Outside a slab, the axis adds (offset + d * t) squared to the distance; inside it adds
      // nothing.
      btScalar offset = 0;
      if (p > half[axis]) {
        offset = a[axis] - half[axis];
      } else if (p < -half[axis]) {
        offset = a[axis] + half[axis];
      } else {
        continue;
      }
      quadratic += d[axis] * d[axis];
      linear += d[axis] * offset;
    }
    // The minimum lies where quadratic * t + linear is 0. With half extents of 1, a = (3, 0, 0)
    // and b = (2, 0, 0), offset is 2, quadratic 1 and linear -2, so t = 2 is clamped to 1 and the
    // squared distance is 1. A zero quadratic means the distance is constant over the stretch, so
    // its start will do.
    const btScalar t = quadratic > 0 ? btClamped(-linear / quadratic, lo, hi) : lo;
    for (const btScalar candidate : {t, hi}) {
      const btScalar value = SquaredDistanceToBox(a + d * candidate, half);
      if (value < bestValue) {
        best = candidate;
        bestValue = value;
      }
    }
  }
  squaredDistance = bestValue;
  return best;
}

btCollisionAlgorithm* CapsuleBoxCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                     const btCollisionObjectWrapper* body0Wrap,
                                                                     const btCollisionObjectWrapper* body1Wrap) {
  // Placement new into dispatcher memory means whoever frees the algorithm must call its
  // destructor first, as is done for the fallback above.
  void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
  return new (memory) CapsuleBoxAlgorithm(info, body0Wrap, body1Wrap, general_, capsuleFirst_);
}

}  // namespace engine::detail
