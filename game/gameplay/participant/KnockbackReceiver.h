#pragma once
// Turns an authoritative knockback into an impulse on the participant's body and locks its
// steering for a moment so the push plays out.
#include "engine/core/Component.h"
#include "game/contracts/IKnockbackReceiver.h"

namespace engine {
class Rigidbody;
}

namespace game {

class PlayerMovement;
class KnockbackFeedback;

class KnockbackReceiver : public engine::Component, public IKnockbackReceiver {
 public:
  float movementControlLockDuration = 0.35f;
  float upwardLift = 0.2f;
  engine::Ref<engine::Rigidbody> targetRigidbody;
  engine::Ref<PlayerMovement> playerMovement;
  engine::Ref<KnockbackFeedback> knockbackFeedback;

  void OnWake() override { FindMissing(); }
  // Ignored for force ≤ 0 or a direction without a planar part.
  void ApplyAuthoritativeKnockback(const engine::Vec3& direction, float force) override;

 private:
  void FindMissing();
};

}  // namespace game
