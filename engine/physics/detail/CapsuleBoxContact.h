#pragma once
// Private to the physics layer: contacts between a capsule and a box in the dynamics world,
// computed directly (closest points of the capsule's segment and the box) instead of by the
// general convex test, which spends most of a step's collision time on these pairs. When the
// segment itself reaches into the box the general test takes over for that pair.
#include <btBulletDynamicsCommon.h>

namespace engine::detail {

class CapsuleBoxCreateFunc : public btCollisionAlgorithmCreateFunc {
 public:
  // `general` makes the fallback algorithm (the configuration's own for the pair).
  CapsuleBoxCreateFunc(btCollisionAlgorithmCreateFunc* general, bool capsuleFirst)
      : general_(general), capsuleFirst_(capsuleFirst) {}
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                 const btCollisionObjectWrapper* body0Wrap,
                                                 const btCollisionObjectWrapper* body1Wrap) override;

 private:
  btCollisionAlgorithmCreateFunc* general_;
  bool capsuleFirst_;
};

// The closest point parameter t in [0, 1] of the segment a + t (b − a) to the solid box of
// half extents `half` centred at the origin, and the squared distance there (0 when inside).
btScalar ClosestSegmentParameterToBox(const btVector3& a, const btVector3& b, const btVector3& half,
                                      btScalar& squaredDistance);

}  // namespace engine::detail
