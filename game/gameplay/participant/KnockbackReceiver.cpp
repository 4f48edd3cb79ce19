/*
 * Checks a knockback, then passes it to up to three components in turn: the steering lock, the
 * body impulse and the cue. One that cannot be found is skipped.
 */
#include "game/gameplay/participant/KnockbackReceiver.h"

#include "engine/core/Entity.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/participant/KnockbackFeedback.h"
#include "game/gameplay/participant/PlayerMovement.h"

namespace game {

void KnockbackReceiver::FindMissing() {
  if (!targetRigidbody) targetRigidbody = Find<engine::Rigidbody>();
  if (!playerMovement) playerMovement = Find<PlayerMovement>();
  if (!knockbackFeedback) knockbackFeedback = Find<KnockbackFeedback>();
}

void KnockbackReceiver::ApplyAuthoritativeKnockback(const engine::Vec3& direction, float force) {
  const engine::Vec3 flat = engine::Flatten(direction);
  // The negated test also rejects a NaN force.
  if (!(force > 0.0f) || !engine::IsFinite(flat) || engine::SqrMagnitude(flat) < 0.0001f) return;
  FindMissing();
  const engine::Vec3 d = engine::SafeNormalize(flat);
  if (auto* movement = playerMovement.Get()) movement->SuspendMovementControl(movementControlLockDuration);
  // Lift joins the unit direction before scaling: with lift 0.2, a force of 10 pushes 10 along the
  // ground and 2 upward.
  if (auto* body = targetRigidbody.Get()) body->AddImpulse((d + engine::Up * upwardLift) * force);
  if (auto* feedback = knockbackFeedback.Get()) feedback->Play(d, force);
}

}  // namespace game
