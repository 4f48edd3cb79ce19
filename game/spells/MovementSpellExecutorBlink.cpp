// The blink routine of MovementSpellExecutor: the destination clamped to safe ground, the path
// swept with the wizard's own capsule so it stops short of pillars and walls, the end point
// tested for room, and the Void state refreshed at once.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/GameRules.h"
#include "game/contracts/IGameplayAuthority.h"
#include "game/spells/ISpellAuthority.h"
#include "game/spells/MovementSpellExecutor.h"
#include "game/spells/PlanarAim.h"
#include "game/spells/RuntimeSpellState.h"

namespace game {
namespace {

// Moves a wizard along its aim in one jump, or predicts where that jump would end. TryBlink and
// TryPreviewBlink take the same path: a clamped target is computed, checked against the rules of
// the moment, shortened by a sweep, then checked again for validity and for room. The sweep and
// the overlap test measure from the body's present position, so nothing may move until the last
// check has passed. Both callers share the result buffers, whose entries are emptied as they are
// read so that no collider pointer outlives its query.
constexpr float MinimumCapsuleRadius = 0.05f;
constexpr float CapsuleRadiusScale = 0.8f;
// Ground and ledges no higher than this above the feet are stepped over.
constexpr float StepAllowance = 0.05f;
// The wizard stops this short of what it meets.
constexpr float StopShort = 0.05f;
// A blink shortened below this counts as blocked, so a wizard standing against a wall does not
// spend a cast on a tiny hop.
constexpr float MinimumBlinkLength = 0.05f;
// Below this the offset is too short to be divided by its own length for a sweep direction.
constexpr float MinimumSweepLength = 0.0001f;
// Added to the squared range, not to the range: a range of 6 accepts squared offsets up to 36.001,
// which absorbs float rounding at full reach.
constexpr float RangeTolerance = 0.001f;
constexpr float ArenaClearance = 1.0f;

float Top(const engine::Collider& collider) {
  const engine::Bounds bounds = collider.Bounds();
  return bounds.center.y + bounds.extents.y;
}

// Walks up from the object to the top of its hierarchy, so colliders on the caster's child objects
// count as the caster. A null root matches nothing.
bool IsPartOf(const engine::Entity& object, const engine::Entity* root) {
  if (!root) return false;
  for (const engine::Transform* t = &object.GetTransform(); t; t = t->Parent()) {
    if (&t->Owner() == root) return true;
  }
  return false;
}

// The planar offset lies within the range and points forward along the aim.
bool IsForwardWithinRange(const engine::Vec3& origin, const engine::Vec3& destination, const engine::Vec3& aim,
                          float range) {
  const engine::Vec3 offset = engine::Flatten(destination - origin);
  const engine::Vec3 flatAim = engine::Flatten(aim);
  // The dot product must be strictly positive, so a destination clamped back onto the origin, or
  // pushed behind it, is refused.
  return engine::SqrMagnitude(offset) <= range * range + RangeTolerance && glm::dot(offset, flatAim) > 0.0f;
}

}  // namespace

void MovementSpellExecutor::OnWake() { FindReferences(); }

// Fills in just the references that are empty, so it can run again at each cast and pick up an
// authority that was not in the scene at wake.
void MovementSpellExecutor::FindReferences() {
  if (!body_) body_ = Find<engine::Rigidbody>();
  if (!bodyCollider_) bodyCollider_ = Find<engine::Collider>();
  if (!ground_) ground_ = GetScene().FindFirstRef<ISpellAuthority>();
}

// The authority that came with the cast takes precedence; the one found in the scene serves when
// the context holds none that implements ISpellAuthority. The result may be null, and callers must
// allow for that.
ISpellAuthority* MovementSpellExecutor::Ground(const SpellCastContext& context) {
  if (auto* authority = dynamic_cast<ISpellAuthority*>(context.Authority.Get())) return authority;
  FindReferences();
  return ground_.Get();
}

engine::Vec3 MovementSpellExecutor::CalculateDestination(const engine::Vec3& origin, const engine::Vec3& direction,
                                                         float distance, const engine::Vec3& configuredArenaCenter,
                                                         float configuredSafeArenaExtent) {
  engine::Vec3 unit;
  // Without a usable aim the origin comes back unclamped, and the later length or forward test
  // turns the blink down.
  if (!TryNormalizePlanar(direction, unit)) return origin;
  const float reach = std::max(0.0f, distance);
  // A negative extent becomes 0, which keeps the lower bound of the clamps below from exceeding
  // the upper one, as std::clamp requires.
  const float extent = std::max(0.0f, configuredSafeArenaExtent);
  const float x = origin.x + reach * unit.x;
  const float z = origin.z + reach * unit.z;
  // Each axis is clamped separately. With the centre at 0 and an extent of 10, a blink of 6 along
  // +x from x = 8 aims at 14 and ends at 10. A diagonal blink over one edge therefore changes
  // direction, and the height stays that of the origin.
  return engine::Vec3(std::clamp(x, configuredArenaCenter.x - extent, configuredArenaCenter.x + extent), origin.y,
                      std::clamp(z, configuredArenaCenter.z - extent, configuredArenaCenter.z + extent));
}

bool MovementSpellExecutor::IsRecoveryDestinationInRange(const engine::Vec3& origin, const engine::Vec3& destination,
                                                         const engine::Vec3& aim, float range) {
  // Range and direction matter just for a wizard that starts outside; from inside, this test
  // accepts any destination.
  if (!GameRules::IsOutside(origin, false)) return true;
  return IsForwardWithinRange(origin, destination, aim, range) && !GameRules::IsOutside(destination, true);
}

// While the authority reports a collapsing extent, that value replaces the configured
// safeArenaExtent, so the clamp follows the shrinking ground.
float MovementSpellExecutor::CurrentSafeExtent(const ISpellAuthority* ground) const {
  float extent = 0.0f;
  if (ground && ground->TryGetCollapsingBlinkExtent(extent)) return extent;
  return safeArenaExtent;
}

bool MovementSpellExecutor::IsCurrentDestinationValid(const ISpellAuthority* ground, const engine::Vec3& origin,
                                                      const engine::Vec3& destination, const engine::Vec3& aim,
                                                      float range) const {
  // During a collapse this branch decides alone: the health rule below is not consulted, and the
  // forward and range test applies even to a wizard that starts inside.
  float extent = 0.0f;
  if (ground && ground->TryGetCollapsingBlinkExtent(extent)) {
    return IsForwardWithinRange(origin, destination, aim, range) &&
           ground->IsOnCollapsingSafeGround(destination, ArenaClearance);
  }
  // Without health (SuddenSkorrun) a blink may end anywhere the sweep allows.
  const bool healthEnabled = !ground || ground->IsHealthEnabled(Owner());
  return !healthEnabled || IsRecoveryDestinationInRange(origin, destination, aim, range);
}

MovementSpellExecutor::BodyCapsule MovementSpellExecutor::Capsule() const {
  const engine::Bounds bounds = bodyCollider_->Bounds();
  const float radius =
      std::max(MinimumCapsuleRadius, CapsuleRadiusScale * std::min(bounds.extents.x, bounds.extents.z));
  const float half = std::max(0.0f, bounds.extents.y - radius);
  return BodyCapsule{bounds.center + engine::Up * half, bounds.center - engine::Up * half, radius,
                     bounds.center.y - bounds.extents.y};
}

bool MovementSpellExecutor::TryResolveCollisionSafeDestination(const engine::Vec3& requested,
                                                               const engine::Entity* casterRoot,
                                                               engine::Vec3& resolved) {
  const engine::Vec3 current = body_->Position();
  // Set before any early return, because TryPreviewBlink shows this point when the way is blocked.
  resolved = current;
  const engine::Vec3 offset = engine::Flatten(requested - current);
  float length = engine::Magnitude(offset);
  // Written as a negated comparison so that a NaN length is refused too.
  if (!(length >= MinimumSweepLength)) return false;
  const engine::Vec3 direction = offset / length;
  const BodyCapsule capsule = Capsule();
  const int hits = engine::Physics::CapsuleSweepHits(capsule.point1, capsule.point2, capsule.radius, direction, length,
                                                   std::span<engine::RayHit>(castResults_), collisionLayers,
                                                   engine::QueryTriggerInteraction::Ignore);
  for (int i = 0; i < hits; ++i) {
    engine::RayHit& hit = castResults_[static_cast<std::size_t>(i)];
    // The entry is emptied before any of the skips below, so the shared buffer keeps no pointer
    // even for ignored hits.
    const engine::Collider* collider = std::exchange(hit.collider, nullptr);
    if (!collider || IsPartOf(collider->Owner(), casterRoot)) continue;
    if (Top(*collider) <= capsule.bottom + StepAllowance) continue;
    // Taking the minimum makes the order of hits irrelevant. A hit at 3.0 on a blink of 5 leaves
    // 2.95; a hit at 0.03 leaves 0, which the length test after the loop rejects.
    length = std::min(length, std::max(0.0f, hit.distance - StopShort));
  }
  if (length < MinimumBlinkLength) return false;
  resolved = current + direction * length;
  resolved.y = current.y;
  return true;
}

bool MovementSpellExecutor::IsDestinationClear(const engine::Vec3& destination, const engine::Entity* casterRoot) {
  const BodyCapsule capsule = Capsule();
  // The capsule is built where the body stands now and shifted to the destination, so this must
  // run before the body is moved.
  const engine::Vec3 shift = destination - body_->Position();
  const float bottom = capsule.bottom + shift.y;
  const int count = engine::Physics::CapsuleOverlaps(capsule.point1 + shift, capsule.point2 + shift, capsule.radius,
                                                    std::span<engine::Collider*>(overlapResults_), collisionLayers,
                                                    engine::QueryTriggerInteraction::Ignore);
  bool clear = true;
  for (int i = 0; i < count; ++i) {
    const engine::Collider* collider = std::exchange(overlapResults_[static_cast<std::size_t>(i)], nullptr);
    if (!collider || IsPartOf(collider->Owner(), casterRoot)) continue;
    // The loop goes on after a blocker is found, so that the remaining buffer entries are emptied
    // as well.
    if (Top(*collider) > bottom + StepAllowance) clear = false;
  }
  return clear;
}

bool MovementSpellExecutor::TryBlink(const RuntimeSpellState& spell, const SpellCastContext& context) {
  FindReferences();
  engine::Entity* caster = context.Caster.Get();
  engine::Rigidbody* body = body_.Get();
  if (!caster || !body || !bodyCollider_) return false;
  ISpellAuthority* ground = Ground(context);
  const float distance = spell.BlinkDistance();
  const engine::Vec3 origin = body->Position();
  const engine::Vec3 destination = CalculateDestination(caster->GetTransform().Position(), context.AimDirection,
                                                        distance, arenaCenter, CurrentSafeExtent(ground));
  if (!IsCurrentDestinationValid(ground, origin, destination, context.AimDirection, distance)) return false;
  engine::Vec3 resolved;
  if (!TryResolveCollisionSafeDestination(destination, caster, resolved)) return false;
  if (!IsDestinationClear(resolved, caster)) return false;
  // The shortened blink must still end on safe ground, forward.
  if (!IsCurrentDestinationValid(ground, origin, resolved, context.AimDirection, distance)) return false;

  body->SetPosition(resolved);
  // When the body sits on another object, the caster's transform must follow, because
  // CalculateDestination starts from that transform.
  if (&body->Owner() != caster) caster->GetTransform().SetPosition(resolved);
  // This goes to the authority of the cast itself, not to the scene fallback that Ground may have
  // returned.
  if (auto* authority = dynamic_cast<ISpellAuthority*>(context.Authority.Get())) {
    authority->RefreshRecovery(context.CasterParticipantId);
  }
  RememberBlink(origin, resolved);
  CombatFeedback::Blink(origin, resolved, caster);
  return true;
}

// Runs the checks of TryBlink without moving anything or telling the authority. It differs in one
// result: a blink blocked at once returns true here but false there. The destination is also
// written when a later check returns false, so the return value must be read first.
bool MovementSpellExecutor::TryPreviewBlink(const RuntimeSpellState& spell, const SpellCastContext& context,
                                            engine::Vec3& destination) {
  FindReferences();
  engine::Entity* caster = context.Caster.Get();
  if (!caster || !body_ || !bodyCollider_) return false;
  ISpellAuthority* ground = Ground(context);
  const float distance = spell.BlinkDistance();
  const engine::Vec3 origin = body_->Position();
  destination = CalculateDestination(caster->GetTransform().Position(), context.AimDirection, distance, arenaCenter,
                                     CurrentSafeExtent(ground));
  if (!IsCurrentDestinationValid(ground, origin, destination, context.AimDirection, distance)) return false;
  engine::Vec3 resolved;
  if (!TryResolveCollisionSafeDestination(destination, caster, resolved)) {
    // Blocked at once: the preview shows the wizard staying where it stands.
    destination = resolved;
    return true;
  }
  destination = resolved;
  return IsCurrentDestinationValid(ground, origin, resolved, context.AimDirection, distance) &&
         IsDestinationClear(resolved, caster);
}

}  // namespace game
